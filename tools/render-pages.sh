#!/usr/bin/env bash
# Renders the wizard's pages (start, progress during a run, success, halted run, failure)
# on the offscreen platform into docs/wizard-*.png. BUILD_DIR defaults to build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target test_wizard
QT_QPA_PLATFORM=offscreen FERROVANE_RENDER_DIR="$root/docs" \
  "$build/test_wizard" --gtest_filter='RenderPages.*'
ls -l "$root"/docs/wizard-*.png
