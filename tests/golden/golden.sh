#!/usr/bin/env bash
# The golden run: the example study end to end through vekora-cli, with one
# worker thread and with two, compared with the files kept in the repository.
#
#   golden.sh [--regenerate] MODE CLI IMAGEPIXELS EXAMPLES GOLDEN_DIR
#
# MODE is "consensus" (data study.vek) or "target" (data study.vek, target
# target.vek). What is compared, after the date/time of the report and the
# paths of the run are masked:
#   report.txt, consensus.vek, aligned.vek, aligned.qmx  as the program wrote them
#   average.pixels  size and SHA-256 of the average image's decoded RGB pixels
#
# When a change of the results is intended, regenerate the golden files and
# review their diff before committing it:
#   VEKORA_REGENERATE_GOLDEN=1 ctest -R golden          (from the build folder)
# or run this script with --regenerate.
set -u
regenerate=${VEKORA_REGENERATE_GOLDEN:-0}
if [ "${1:-}" = "--regenerate" ]; then
    regenerate=1
    shift
fi
if [ $# -ne 5 ]; then
    echo "usage: golden.sh [--regenerate] MODE CLI IMAGEPIXELS EXAMPLES GOLDEN_DIR" >&2
    exit 2
fi
mode=$1
cli=$(realpath "$2")
pixels=$(realpath "$3")
examples=$(realpath "$4")
golden=$5
files=(report.txt consensus.vek aligned.vek aligned.qmx average.pixels)

case $mode in
consensus) args=(consensus "$examples/study.vek") ;;
target) args=(target "$examples/study.vek" "$examples/target.vek") ;;
*)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The report's date follows the locale; the rest must not.
export LC_ALL=C LANG=C

# Masks what changes from run to run: the date and time in the report, the
# folders of the examples and of the output (the consensus names its own file
# in upper case).
normalise() { # file, output folder
    OUT=$2 OUT_UPPER=${2^^} EXAMPLES=$examples perl -pe '
        s/\Q$ENV{OUT_UPPER}\E/<OUT>/g; s/\Q$ENV{OUT}\E/<out>/g; s/\Q$ENV{EXAMPLES}\E/<examples>/g;
        s/(Date\/time: ).*/$1<date>/; s/^((?:Begin|Completed) \S+ at:\s*).*/$1<date>/;' "$1"
}

run() { # threads
    local out=$tmp/run$1 result=$tmp/result$1
    mkdir -p "$result"
    if ! "$cli" -q --threads "$1" "${args[@]}" -o "$out" 2>"$tmp/err$1"; then
        echo "FAILED: vekora-cli ${args[*]} --threads $1 exited non-zero:"
        cat "$tmp/err$1"
        return 1
    fi
    for f in report.txt consensus.vek aligned.vek aligned.qmx; do
        if [ ! -f "$out/$f" ]; then
            echo "FAILED: vekora-cli wrote no $f"
            return 1
        fi
        normalise "$out/$f" "$out" >"$result/$f"
    done
    "$pixels" "$out/average.png" >"$result/average.pixels" || return 1
}

run 1 || exit 1
run 2 || exit 1

status=0
for f in "${files[@]}"; do
    if ! cmp -s "$tmp/result1/$f" "$tmp/result2/$f"; then
        echo "FAILED: $f differs between one worker thread and two:"
        diff -u "$tmp/result1/$f" "$tmp/result2/$f" | head -n 40
        status=1
    fi
done
[ $status = 0 ] || exit 1

if [ "$regenerate" = 1 ]; then
    mkdir -p "$golden"
    cp "${files[@]/#/$tmp/result1/}" "$golden/"
    echo "Regenerated the golden files of the $mode run in $golden; review their diff before committing."
    exit 0
fi

for f in "${files[@]}"; do
    if [ ! -f "$golden/$f" ]; then
        echo "FAILED: no golden file $golden/$f"
        status=1
    elif ! cmp -s "$golden/$f" "$tmp/result1/$f"; then
        echo "FAILED: $f of the $mode run differs from the golden file (- golden, + this run):"
        diff -u "$golden/$f" "$tmp/result1/$f" | head -n 60
        status=1
    fi
done
if [ $status != 0 ]; then
    echo
    echo "If the change is intended, regenerate the golden files and review their diff:"
    echo "  VEKORA_REGENERATE_GOLDEN=1 ctest -R golden    (in the build folder)"
fi
exit $status
