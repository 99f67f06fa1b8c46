#!/usr/bin/env bash
# Times `vekora-cli consensus --no-images` on a generated study of 10,000
# specimens of 20 landmarks, files included. Target: under 1 s here.
# Usage: bench/cli_consensus.sh path/to/vekora-cli
set -euo pipefail
cli="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

awk 'BEGIN {
    srand(7);
    for (k = 0; k < 10000; k++) {
        a = (rand() - 0.5) * 0.4; s = 0.8 + rand() * 0.4; dx = rand() * 50; dy = rand() * 50;
        print "LM=20";
        for (i = 0; i < 20; i++) {
            x = 100 * cos(i * 0.3141593) + (rand() - 0.5) * 4;
            y = 60 * sin(i * 0.3141593) + (rand() - 0.5) * 4;
            printf "%.4f %.4f\n", 400 + dx + s * (cos(a) * x - sin(a) * y), 300 + dy + s * (sin(a) * x + cos(a) * y);
        }
    }
}' >"$tmp/study.vek"

runs=5
best=""
for r in $(seq $runs); do
    rm -rf "$tmp/out"
    start=$(date +%s.%N)
    "$cli" -q --no-images consensus "$tmp/study.vek" -o "$tmp/out"
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
done
for f in report.txt consensus.vek aligned.vek aligned.qmx; do
    [ -s "$tmp/out/$f" ] || { echo "missing $f"; exit 1; }
done
printf 'cli consensus --no-images, 10000 specimens x 20 landmarks: best of %d runs %.3f s (target < 1 s)\n' "$runs" "$best"
