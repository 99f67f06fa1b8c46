#!/usr/bin/env bash
# Every file that names the version names the project's: the newest entry of
# CHANGELOG.md, of the Debian changelog and of the AppStream releases.
#   check_versions.sh SOURCE-FOLDER VERSION
set -uo pipefail
root=$1
version=$2
status=0

differs() {
    echo "$1: the newest release is '$2', the project's version (CMakeLists.txt) is '$version'" >&2
    status=1
}

v=$(sed -n 's/^## \([^ ]*\).*/\1/p' "$root/CHANGELOG.md" | head -n 1)
[ "$v" = "$version" ] || differs CHANGELOG.md "$v"
v=$(sed -n '1s/^vekora (\([^)]*\)).*/\1/p' "$root/packaging/changelog")
[ "$v" = "$version" ] || differs packaging/changelog "$v"
v=$(grep -o '<release version="[^"]*"' "$root/packaging/org.vekora.Vekora.metainfo.xml" | head -n 1 | cut -d'"' -f2)
[ "$v" = "$version" ] || differs packaging/org.vekora.Vekora.metainfo.xml "$v"
exit $status
