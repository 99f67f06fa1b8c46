#!/usr/bin/env bash
# Times the whole image job as a user runs it: `vekora-cli consensus` on a
# generated study (decode, superimpose, unwarp, average, write the unwarped
# images and the average), with its peak memory from /usr/bin/time.
#
# Usage: bench/image_job.sh path/to/vekora-cli path/to/make_study
# Environment:
#   RUNS=N            runs of each case (default 3); medians are reported
#   BASELINE_CLI=F    also run another vekora-cli on every case, run for run
#                     alternately with the first (same load), and print the
#                     ratios baseline / this
#   LARGE=1           add the study of 1,000 photographs of 2048 x 1536
#                     (peak memory; about 2 GB of photographs are decoded)
#   CASES="a b"       run only these cases (names as printed)
#
# Targets: png-100x800 at least 3 times faster than before the pipeline;
# bmp-100x800 at least 1.7 times faster with --threads 2 than with 1; peak
# memory of png-100x2048 under 400 MB, and within 10 % of it for
# png-1000x2048.
set -euo pipefail
cli="$1"
make_study="$2"
runs="${RUNS:-3}"
baseline="${BASELINE_CLI:-}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name count width height type threads
cases=(
    "png-100x800 100 800 600 png 0"
    "png-20x4000 20 4000 3000 png 0"
    "bmp-100x800-t1 100 800 600 bmp 1"
    "bmp-100x800-t2 100 800 600 bmp 2"
    "png-100x2048 100 2048 1536 png 0"
)
if [ "${LARGE:-0}" = 1 ]; then
    cases+=("png-1000x2048 1000 2048 1536 png 0")
fi

study() { # count width height: the study's folder, made once
    local dir="$tmp/study-$1x$2x$3"
    if [ ! -d "$dir" ]; then
        mkdir -p "$dir"
        "$make_study" "$dir" "$1" "$2" "$3" >/dev/null
    fi
    echo "$dir"
}

# One run: prints "wall cpu peakMB".
run() { # cli study type threads
    local threads=()
    [ "$4" != 0 ] && threads=(--threads "$4")
    rm -rf "$tmp/out"
    /usr/bin/time -f '%e %U %S %M' -o "$tmp/time" \
        "$1" -q "${threads[@]}" --image-type "$3" consensus "$2/study.vek" -o "$tmp/out" >/dev/null
    [ -s "$tmp/out/average.$3" ] || { echo "no average image written" >&2; exit 1; }
    awk '{ printf "%.3f %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' "$tmp/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A walls
printf '%-16s %9s %9s %9s' case wall_s cpu_s peak_MB
[ -n "$baseline" ] && printf ' | %9s %9s %9s %7s %7s' base_wall base_cpu base_MB wall_x mem_x
printf '\n'
for c in "${cases[@]}"; do
    read -r name count width height type threads <<<"$c"
    if [ -n "${CASES:-}" ] && [[ " $CASES " != *" $name "* ]]; then continue; fi
    dir=$(study "$count" "$width" "$height")
    : >"$tmp/this"
    : >"$tmp/base"
    for r in $(seq "$runs"); do
        run "$cli" "$dir" "$type" "$threads" >>"$tmp/this"
        [ -n "$baseline" ] && run "$baseline" "$dir" "$type" "$threads" >>"$tmp/base"
    done
    wall=$(cut -d' ' -f1 "$tmp/this" | median)
    cpu=$(cut -d' ' -f2 "$tmp/this" | median)
    mem=$(cut -d' ' -f3 "$tmp/this" | median)
    walls[$name]=$wall
    printf '%-16s %9.2f %9.2f %9.0f' "$name" "$wall" "$cpu" "$mem"
    if [ -n "$baseline" ]; then
        bwall=$(cut -d' ' -f1 "$tmp/base" | median)
        bcpu=$(cut -d' ' -f2 "$tmp/base" | median)
        bmem=$(cut -d' ' -f3 "$tmp/base" | median)
        printf ' | %9.2f %9.2f %9.0f %7.2f %7.2f' "$bwall" "$bcpu" "$bmem" \
            "$(awk -v a="$bwall" -v b="$wall" 'BEGIN { print a / b }')" \
            "$(awk -v a="$bmem" -v b="$mem" 'BEGIN { print a / b }')"
    fi
    printf '   (%d runs: %s)\n' "$runs" "$(cut -d' ' -f1 "$tmp/this" | tr '\n' ' ')"
done
if [ -n "${walls[bmp-100x800-t1]:-}" ] && [ -n "${walls[bmp-100x800-t2]:-}" ]; then
    printf 'bmp-100x800: --threads 1 / --threads 2 = %.2f (target >= 1.7)\n' \
        "$(awk -v a="${walls[bmp-100x800-t1]}" -v b="${walls[bmp-100x800-t2]}" 'BEGIN { print a / b }')"
fi
