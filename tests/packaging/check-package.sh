#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack and checks it as an administrator
# meets it: every file in place, control fields, a binary that runs from an unpacked copy
# and converts the sample installation, lintian without errors, a valid desktop entry and
# manual pages that render without warnings and name every option of --help.
#   check-package.sh BUILD_DIR CPACK
set -uo pipefail
build=$1
cpack=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ferrovane-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

if ! (cd "$build" && "$cpack" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
deb=$(ls "$work"/out/ferrovane_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no ferrovane_*.deb in $work/out" >&2; exit 1; }
echo "package: $(basename "$deb")"

# Files.
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in ./usr/bin/ferrovane ./usr/bin/ferrovane-sample \
         ./usr/share/icons/hicolor/16x16/apps/ferrovane.png ./usr/share/icons/hicolor/32x32/apps/ferrovane.png \
         ./usr/share/icons/hicolor/48x48/apps/ferrovane.png ./usr/share/icons/hicolor/256x256/apps/ferrovane.png \
         ./usr/share/applications/ferrovane.desktop ./usr/share/polkit-1/actions/com.ferrovane.wizard.policy \
         ./usr/share/man/man1/ferrovane.1.gz ./usr/share/man/man1/ferrovane-sample.1.gz \
         ./usr/share/doc/ferrovane/README.md ./usr/share/doc/ferrovane/copyright \
         ./usr/share/doc/ferrovane/changelog.gz; do
    grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done

# Control fields: the version of the project, the libraries the programs link, the fonts.
version=$(sed -n 's/^project(ferrovane VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version $(dpkg-deb -f "$deb" Version), not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for p in fonts-wqy-microhei libqt6widgets6 libsqlite3-0 libsystemd0 pkexec; do
    grep -q "\b$p\b" <<<"$depends" || fail "Depends lacks $p: $depends"
done
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer"

# The programs, unpacked into a root of their own: usage, and the sample converted from there.
root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/ferrovane" --help >"$work/help.txt" 2>&1 || fail "ferrovane --help exits $?"
grep -q "^usage: ferrovane" "$work/help.txt" || fail "ferrovane --help prints no usage: $(cat "$work/help.txt")"
if ! "$root/usr/bin/ferrovane-sample" "$work/sample" --clean >"$work/sample.txt" 2>&1; then
    fail "ferrovane-sample failed: $(cat "$work/sample.txt")"
fi
"$root/usr/bin/ferrovane" -unattended -source="$work/sample/tarvolt15/config/game15.db" \
    -services="$work/sample/services.ini" -drive="K:$work/sample/drive-k" >"$work/run.txt" 2>&1
code=$?
[ $code -eq 0 ] || fail "the unpacked ferrovane converted the sample with exit $code: $(cat "$work/run.txt")"
grep -q "^转换成功" "$work/run.txt" || fail "no success line: $(cat "$work/run.txt")"
# Unpacked outside /usr into a folder that can be written: the log goes beside the program.
ls "$root"/usr/bin/ferrovane-*.log >/dev/null 2>&1 || fail "no run log beside the unpacked program"
ls "$root"/usr/bin/ferrovane-*.json >/dev/null 2>&1 || fail "no run report beside the unpacked program"

# The desktop entry and the manual pages.
desktop-file-validate "$root/usr/share/applications/ferrovane.desktop" >"$work/desktop.txt" 2>&1 ||
    fail "desktop-file-validate: $(cat "$work/desktop.txt")"
grep -q '^Exec=pkexec /usr/bin/ferrovane$' "$root/usr/share/applications/ferrovane.desktop" ||
    fail "the desktop entry does not start the wizard through pkexec"
grep -q 'org.freedesktop.policykit.exec.allow_gui">true<' "$root/usr/share/polkit-1/actions/com.ferrovane.wizard.policy" ||
    fail "the polkit action does not allow the GUI"
for page in ferrovane ferrovane-sample; do
    file="$root/usr/share/man/man1/$page.1.gz"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page warns: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^NAME" || fail "man $page renders nothing"
done
# Every option that --help names is in the manual page.
page=$(zcat "$root/usr/share/man/man1/ferrovane.1.gz" | sed 's/\\-/-/g; s/\\fB//g; s/\\fR//g; s/\\fI//g; s/\\c//g')
for option in $(grep -oE '(^|[ [])-[a-z]+=?' "$work/help.txt" | tr -d ' [' | sort -u); do
    grep -qF -- "$option" <<<"$page" || fail "the manual page does not describe $option (ferrovane --help names it)"
done

# lintian: no error. Its warnings are listed in README.md with the reason they stay.
lintian --allow-root --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
    fail "lintian reports errors"
cat "$work/lintian.txt"

[ $failed -eq 0 ] && echo "package checked"
exit $failed
