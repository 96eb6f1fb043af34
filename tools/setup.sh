#!/usr/bin/env bash
# Installs what ferrovane needs on Debian 12, builds it, and runs it or its tests.
#   bash tools/setup.sh run [ferrovane options...]   build in Release and run the main job
#   bash tools/setup.sh test                          build and run every test through CTest
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
packages=(g++ cmake ninja-build pkg-config libsqlite3-dev libspdlog-dev libfmt-dev libpugixml-dev
          zlib1g-dev libminizip-dev libssl-dev qt6-base-dev fonts-wqy-microhei libsystemd-dev
          libgtest-dev libbenchmark-dev)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

build() {  # build DIR TYPE [cmake options...]
    local dir=$1 type=$2
    shift 2
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
    run)
        install_missing
        build "$root/build/release" Release
        exec "$root/tools/run-main.sh" "$root/build/release" "$@"
        ;;
    test)
        install_missing
        build "$root/build/test" RelWithDebInfo
        cd "$root/build/test"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
        ;;
    *)
        echo "usage: bash tools/setup.sh run [ferrovane options...] | test" >&2
        exit 2
        ;;
esac
