#!/usr/bin/env bash
# The files the Debian package installs beside the programs, checked as they
# are in the source, without building the package: one ctest entry per case.
# A case whose tool is missing is skipped (exit 77); scripts/setup installs
# them all.
#   check_files.sh --list
#   check_files.sh SOURCE-FOLDER VERSION CASE
set -uo pipefail

cases=(versions desktop mime appstream man completion options)
if [ "${1:-}" = "--list" ]; then
    printf '%s\n' "${cases[@]}"
    exit 0
fi

root=$(cd "$1" && pwd)
version=$2
case=$3
pkg=$root/packaging
id=org.vekora.Vekora
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

needs() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
}

# The MIME types a file names, sorted, one a line.
desktopTypes() { sed -n 's/^MimeType=//p' "$pkg/$id.desktop" | tr ';' '\n' | sed '/^$/d' | sort; }
mimeTypes() { grep -o '<mime-type type="[^"]*"' "$pkg/vekora-mime.xml" | cut -d'"' -f2 | sort; }
metainfoTypes() { grep -o '<mediatype>[^<]*' "$pkg/$id.metainfo.xml" | cut -d'>' -f2 | sort; }

case $case in
versions)
    bash "$root/tests/packaging/check_versions.sh" "$root" "$version" || fail "the versions differ"
    ;;

desktop)
    needs desktop-file-validate
    # Hints (such as two main categories, which the menu entry means) are
    # not errors; errors and warnings are.
    out=$(desktop-file-validate "$pkg/$id.desktop") || fail "desktop-file-validate: $out"
    if grep -v ': hint: ' <<<"$out" | grep -q .; then
        fail "desktop-file-validate: $out"
    fi
    grep -qx 'Exec=vekora %f' "$pkg/$id.desktop" || fail "the menu entry does not start vekora with a file (%f)"
    grep -qx "Icon=$id" "$pkg/$id.desktop" || fail "the menu entry names another icon than $id"
    # The types it opens are the types the package defines.
    [ "$(desktopTypes)" = "$(mimeTypes)" ] || fail "MimeType= is not the types of vekora-mime.xml"
    ;;

mime)
    needs xmllint update-mime-database
    xmllint --noout "$pkg/vekora-mime.xml" || fail "vekora-mime.xml is not well-formed"
    # The file types as the desktop's MIME database builds them from it.
    mkdir -p "$tmp/mime/packages"
    cp "$pkg/vekora-mime.xml" "$tmp/mime/packages/vekora.xml"
    XDG_DATA_HOME=$tmp update-mime-database "$tmp/mime" 2>"$tmp/errors" || fail "update-mime-database: $(cat "$tmp/errors")"
    [ ! -s "$tmp/errors" ] || fail "update-mime-database: $(cat "$tmp/errors")"
    # Matched in any letter case: no case-sensitive flag on the globs.
    for glob in application/x-vekora-vek:\*.vek application/x-vekora-qmx:\*.qmx; do
        line=$(grep -F ":$glob" "$tmp/mime/globs2") || fail "no glob $glob in the MIME database"
        case $line in *:cs*) fail "the glob $glob is case-sensitive" ;; esac
    done
    for type in $(mimeTypes); do
        grep -q '<comment>' "$tmp/mime/${type}.xml" || fail "$type has no comment"
    done
    ;;

appstream)
    needs appstreamcli
    appstreamcli validate --no-net "$pkg/$id.metainfo.xml" || fail "appstreamcli validate"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$pkg/$id.metainfo.xml" ||
        fail "the AppStream data do not launch $id.desktop"
    [ "$(metainfoTypes)" = "$(mimeTypes)" ] || fail "the media types provided are not those of vekora-mime.xml"
    ;;

man)
    needs man groff
    for page in vekora.1 vekora-cli.1; do
        # Any warning of groff's, any line man cannot set, fails.
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$pkg/man/$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$page: $warnings"
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
            grep -qx "\.SH \"\{0,1\}$section\"\{0,1\}" "$pkg/man/$page" || fail "$page has no section $section"
        done
    done
    ;;

completion)
    needs bash
    mkdir -p "$tmp/study/sub"
    touch "$tmp/study/"{a.vek,B.VEK,c.Qmx,d.txt,e.vkp}
    # Each line: the words of the command line, the last one being
    # completed; what the completion offers, sorted.
    cd "$tmp/study" && bash -c '
        source "$1" || exit 1
        complete -p vekora-cli >/dev/null || { echo "vekora-cli has no completion"; exit 1; }
        status=0
        expect() {
            local want=$1; shift
            COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
            _vekora_cli
            local got; got=$(printf "%s\n" "${COMPREPLY[@]}" | sed "/^$/d" | sort | tr "\n" " ")
            if [ "$got" != "$want" ]; then
                echo "[$*]: offers \"$got\", not \"$want\""
                status=1
            fi
        }
        expect "consensus " vekora-cli con
        expect "check consensus info merge pca target targets " vekora-cli ""
        expect "--image-type " vekora-cli -q --im
        expect "pbm pcx pgm pix png ppm pxm " vekora-cli --image-type p
        expect "B.VEK a.vek c.Qmx sub " vekora-cli --threads 2 consensus ""
        expect "B.VEK a.vek c.Qmx sub " vekora-cli target a.vek ""
        expect "" vekora-cli target a.vek B.VEK ""
        expect "sub " vekora-cli consensus a.vek -o ""
        expect "e.vkp sub " vekora-cli merge -o out ""
        expect ", . " vekora-cli --decimal ""
        exit $status
    ' _ "$pkg/vekora-cli.bash" || fail "the completion of vekora-cli"
    ;;

options)
    # Every option of vekora-cli --help is in its manual page and its
    # completion, and so is every command.
    usage=$(sed -n '/kCliUsage = /,/;$/p' "$root/cli/cliargs.cpp")
    [ -n "$usage" ] || fail "no usage text in cli/cliargs.cpp"
    for option in $(grep -oE '(^|[ "])--?[a-z][a-z-]*' <<<"$usage" | tr -d ' "' | sort -u); do
        grep -qF -- "${option//-/\\-}" "$pkg/man/vekora-cli.1" || fail "vekora-cli.1 does not describe $option"
        grep -qE -- "(^|[ '|])$option([ '|)]|$)" "$pkg/vekora-cli.bash" || fail "vekora-cli.bash does not offer $option"
    done
    for command in $(grep -oE 'vekora-cli \[OPTIONS\] [a-z]+' <<<"$usage" | awk '{print $3}'); do
        grep -q "^\.BI\{0,1\} $command\b" "$pkg/man/vekora-cli.1" || fail "vekora-cli.1 does not describe $command"
        grep -qE "commands='[^']*\b$command\b" "$pkg/vekora-cli.bash" || fail "vekora-cli.bash does not offer $command"
    done
    ;;

*)
    fail "no case $case"
    ;;
esac
echo "passed: $case"
