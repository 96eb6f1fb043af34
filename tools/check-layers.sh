#!/usr/bin/env bash
# Checks the floors of the house: a folder includes only the folders listed for it here,
# all of them on lower floors (or, for images, its neighbour datapaths). docs/ARCHITECTURE.md
# draws the same table; CMakeLists.txt links the same libraries. Run by CTest as "layers".
#   bash tools/check-layers.sh [ROOT]        exit 0 when every include keeps to its floor
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"

declare -A allowed=(
    [text]=""
    [log]="text"
    [sqlite]=""
    [platform]="text"
    [datapaths]="text log platform"
    [migration]="text log sqlite platform"
    [images]="text log sqlite platform datapaths"
    [services]="text log platform"
    [plan]="text log sqlite platform datapaths migration images"
    [verify]="text log sqlite platform datapaths migration images plan"
    [app]="text log platform services resources"
    [app/progress]="text log sqlite platform datapaths migration images services plan app"
    [app/console]="text log sqlite platform datapaths migration images services plan verify app app/progress"
    [app/wizard]="text log sqlite platform datapaths migration images services plan app app/progress resources"
    [tools/sample]="text sqlite platform"
)
# Start-up itself chooses between the console and the wizard.
allowed_main="${allowed[app]} app/console app/wizard"

bad=0
for folder in "${!allowed[@]}"; do
    for file in "$folder"/*.cpp "$folder"/*.h; do
        [ -f "$file" ] || continue
        permitted=" $folder ${allowed[$folder]} "
        [ "$file" = app/main.cpp ] && permitted=" app $allowed_main "
        while IFS= read -r included; do
            target=$(dirname "$included")
            # Includes of the system and of packages name no folder of ours.
            [ -n "${allowed[$target]+x}" ] || [ "$target" = resources ] || continue
            case "$permitted" in
                *" $target "*) ;;
                *) echo "$file includes \"$included\": $folder may not use $target"; bad=1 ;;
            esac
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done
done
if [ "$bad" -eq 0 ]; then echo "every include keeps to its floor"; fi
exit "$bad"
