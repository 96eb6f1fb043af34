#!/usr/bin/env bash
# Installs what ferrovane needs on Debian 12, builds it, and runs it or its tests.
#   bash tools/setup.sh run [ferrovane options...]   build in Release and run the main job
#   bash tools/setup.sh test                          build and run every test through CTest, then
#                                                     the tests under ASan/UBSan and short fuzz runs
#   FUZZ_SECONDS=N bash tools/setup.sh fuzz            build the fuzz targets and run each N s (600)
#   bash tools/setup.sh package                       build in Release and make the Debian package
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
packages=(g++ cmake ninja-build pkg-config libsqlite3-dev libspdlog-dev libfmt-dev libpugixml-dev
          zlib1g-dev libminizip-dev libssl-dev qt6-base-dev fonts-wqy-microhei libsystemd-dev
          libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
          # the systemd tests: a private system bus with a systemd manager on it
          dbus-daemon python3-dbusmock
          # the Debian package: CPack's shlibdeps (dpkg-dev, file) and the package's checks
          dpkg-dev file lintian desktop-file-utils man-db groff-base)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        # The package lists of a fresh machine may be empty: fetch them once, only then.
        apt-cache show "${missing[@]}" >/dev/null 2>&1 || $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

build() {  # build DIR TYPE [cmake options...]
    local dir=$1 type=$2
    shift 2
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)" ${targets:+--target $targets}
}

# The tests of the sanitizer build: every test folder but the wizard's, whose Qt Widgets
# code would double the build time under the sanitizers for little gain (its logic below
# the windows is tested by the other folders).
sanitizer_tests() {
    local t
    for t in "$root"/tests/*/; do
        t=$(basename "$t")
        case "$t" in support | wizard) ;; *) ls "$root/tests/$t"/*.cpp >/dev/null 2>&1 && echo "test_$t" ;; esac
    done
}

run_ctest() {  # run_ctest DIR [ctest options...]
    local dir=$1
    shift
    (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@")
}

# Builds the libFuzzer targets with clang and runs each for SECONDS on a copy of its seeds.
fuzz() {  # fuzz SECONDS
    local seconds=$1 dir="$root/build/fuzz" target name corpus failed=0
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERROVANE_FUZZ=ON >/dev/null ||
        return 1
    # A target that does not build is a failure, not a target less to run.
    cmake --build "$dir" -j "$(nproc)" --target fuzz_targets || return 1
    for target in "$dir"/fuzz/fuzz_*; do
        [ -f "$target" ] && [ -x "$target" ] || continue
        name=$(basename "$target")
        name=${name#fuzz_}
        corpus="$dir/corpus/$name"
        mkdir -p "$corpus"
        echo "fuzz $name for ${seconds}s"
        if ! (cd "$dir" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
                  "$corpus" "$root/fuzz/corpus/$name" >"$dir/$name.out" 2>&1); then
            tail -n 40 "$dir/$name.out"
            failed=1
        fi
    done
    return $failed
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
    run)
        install_missing
        # The main job runs the program and the sample generator: nothing else is built.
        targets="ferrovane ferrovane-sample" build "$root/build/release" Release
        exec "$root/tools/run-main.sh" "$root/build/release" "$@"
        ;;
    package)
        install_missing
        targets="ferrovane ferrovane-sample" build "$root/build/release" Release
        (cd "$root/build/release" && cpack -G DEB)
        ;;
    test)
        install_missing
        status=0
        # Line tables only (-g1): full debug info costs a quarter of the build time, and CI
        # needs no more than file and line in a backtrace.
        build "$root/build/test" RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
        run_ctest "$root/build/test" || status=1

        echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
        # -O0 halves the instrumented build against -O1; the tests spend their time waiting on
        # files and timers, so the slower code costs them little.
        cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFERROVANE_SANITIZE=ON \
            -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" >/dev/null
        # shellcheck disable=SC2046
        cmake --build "$root/build/asan" -j "$(nproc)" --target $(sanitizer_tests)
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
            run_ctest "$root/build/asan" -E '_NOT_BUILT' || status=1

        echo "== short fuzz runs"
        fuzz "${FUZZ_SECONDS:-5}" || status=1
        exit $status
        ;;
    fuzz)
        install_missing
        fuzz "${FUZZ_SECONDS:-600}"
        ;;
    *)
        echo "usage: bash tools/setup.sh run [ferrovane options...] | test | fuzz | package" >&2
        exit 2
        ;;
esac
