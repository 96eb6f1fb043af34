#!/usr/bin/env bash
# The main job. With no options: writes the project's sample installation (old data, 2018
# installation, image drive, service table) into a fresh temporary folder and converts it
# unattended. With options: runs `ferrovane -unattended` with them, for a real installation,
# e.g.  -source=/srv/tarvolt15/config/game15.db -drive=D:/mnt/d
# (services through systemd; -services=FILE for a service table instead).
set -uo pipefail
build=$1
shift

if [ $# -gt 0 ]; then
    "$build/ferrovane" -unattended "$@"
    exit $?
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ferrovane-sample-XXXXXX")
"$build/ferrovane-sample" "$work" --clean || exit $?
echo "sample installation: $work"
echo
"$build/ferrovane" -unattended \
    -source="$work/tarvolt15/config/game15.db" \
    -services="$work/services.ini" \
    -drive="K:$work/drive-k"
code=$?
echo
echo "converted databases: $work/tarvolt18/server/config"
for archive in "$work"/tarvolt18/server/config/*-backup*.zip; do
    [ -e "$archive" ] && echo "backup archive:      $archive"
done
echo "services afterwards: $work/services.ini"
exit $code
