#!/usr/bin/env bash
# The main job: runs the built program. BUILD_DIR is the build folder; the rest are
# ferrovane's own options.
set -euo pipefail
build=$1
shift
"$build/ferrovane" "$@"
