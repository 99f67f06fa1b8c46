#!/usr/bin/env bash
# The Debian package end to end: built by `make package` from a clean clone
# of the commit checked out, installed with apt-get, run, its files checked,
# lintian on it, then purged, leaving nothing of it behind.
#   test_package.sh WORK-FOLDER [JOBS]
# Needs root or sudo (apt-get). Refuses to run while vekora is installed, so
# that it never removes an installation that was there before.
set -euo pipefail

work=$1
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/../.." && pwd)
id=org.vekora.Vekora
sudo=
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "=== $*"; }

if dpkg-query -W -f='${Status}' vekora 2>/dev/null | grep -q 'installed'; then
    fail "vekora is installed; remove it first (apt-get purge vekora)"
fi

step "A clean clone of $(git -C "$root" rev-parse --short HEAD)"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
git clone --quiet --no-checkout "$root" "$work/vekora"
git -C "$work/vekora" checkout --quiet "$(git -C "$root" rev-parse HEAD)"
version=$(sed -n 's/^project(Vekora VERSION \([^ ]*\) .*/\1/p' "$work/vekora/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
deb=vekora_${version}_amd64.deb

step "make package"
make -C "$work/vekora" package JOBS="$jobs"
[ -f "$work/vekora/$deb" ] || fail "make package made no $deb"
dpkg-deb --info "$work/vekora/$deb"
dpkg-deb --contents "$work/vekora/$deb"

if command -v lintian >/dev/null; then
    step "lintian"
    lintian --display-info "$work/vekora/$deb" | tee "$work/lintian.txt" || true
    ! grep -q '^E: ' "$work/lintian.txt" || fail "lintian reports errors"
fi

step "apt-get install ./$deb"
purged=0
purge() {
    if [ $purged -eq 0 ]; then
        purged=1
        $sudo apt-get purge -y -qq vekora >/dev/null || true
    fi
}
trap purge EXIT
(cd "$work/vekora" && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb")
dpkg-query -W -f='${Status} ${Version}\n' vekora | grep -qx "install ok installed $version" ||
    fail "vekora $version is not installed"
dpkg-query -L vekora | sort >"$work/files.txt"

step "vekora-cli consensus on the example study"
[ "$(/usr/bin/vekora-cli --version)" = "Vekora ver. $version" ] || fail "vekora-cli --version: $(/usr/bin/vekora-cli --version)"
/usr/bin/vekora-cli -q consensus /usr/share/doc/vekora/examples/study.vek -o "$work/demo"
for f in report.txt consensus.vek aligned.vek aligned.qmx average.png; do
    [ -s "$work/demo/$f" ] || fail "vekora-cli consensus wrote no $f"
done

step "vekora opens a landmark file given on its command line"
# Loading it as "Data ..." does puts it at the head of the recent files in
# the settings, which live in the documents folder of this home.
home=$work/home
mkdir -p "$home"
HOME=$home XDG_CONFIG_HOME=$home/.config QT_QPA_PLATFORM=offscreen \
    /usr/bin/vekora /usr/share/doc/vekora/examples/study.vek >"$work/vekora.log" 2>&1 &
program=$!
settings=$home/Documents/vek/Vekora.ini
for _ in $(seq 60); do
    if grep -qi 'examples/study.vek' "$settings" 2>/dev/null; then
        break
    fi
    sleep 0.5
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
grep -qi 'examples/study.vek' "$settings" 2>/dev/null || fail "vekora did not load the file it was given: $(cat "$work/vekora.log")"

step "The desktop files"
desktop-file-validate /usr/share/applications/$id.desktop
xmllint --noout /usr/share/mime/packages/vekora.xml
grep -q '^application/x-vekora-vek:' /usr/share/mime/globs || fail "the MIME database does not know .vek files"
grep -q '^application/x-vekora-qmx:' /usr/share/mime/globs || fail "the MIME database does not know .qmx files"
appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml
grep -q "/usr/share/icons/hicolor/scalable/apps/$id.svg" "$work/files.txt" || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -s "$icon" ] || fail "no icon $icon"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon: $(file "$icon")"
done

step "Manual pages and completion"
man -w vekora-cli
man -w vekora
bash -c 'source /usr/share/bash-completion/completions/vekora-cli && complete -p vekora-cli'

step "apt-get purge vekora"
purge
trap - EXIT
if dpkg-query -W -f='${Status}' vekora 2>/dev/null | grep -q 'installed\|config-files'; then
    fail "vekora is still known to dpkg after the purge"
fi
left=0
while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then
        echo "left behind: $path" >&2
        left=1
    fi
done <"$work/files.txt"
[ ! -e /usr/share/doc/vekora ] || fail "/usr/share/doc/vekora is left behind"
[ $left -eq 0 ] || fail "the purge left files of the package behind"
grep -q 'vekora' /usr/share/mime/globs && fail "the MIME database still knows the landmark files"
echo "passed: the package builds, installs, runs and purges"
