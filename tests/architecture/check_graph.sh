#!/usr/bin/env bash
# The library table of docs/architecture.md against the graph CMake wrote
# (library-graph.txt in the build tree). Prints both on a difference.
set -euo pipefail
doc=$1
graph=$2
documented=$(grep -E '^\| `vekora_' "$doc" | awk -F'|' '{
    gsub(/[` ]/, "", $2); gsub(/[` ]/, "", $3); sub(/\/$/, "", $3); gsub(/[` ]/, "", $4);
    links = $5; gsub(/[` ]/, "", links); gsub(/—/, "", links);
    n = split(links, l, ","); out = "";
    for (i = 1; i <= n; i++) if (l[i] != "") out = out (out == "" ? "" : " ") l[i];
    print $2 " " $3 " " $4 ": " out }' | sort)
built=$(sort "$graph" | sed 's/ *$//')
documented=$(echo "$documented" | sed 's/ *$//')
if [ "$documented" != "$built" ]; then
    echo "docs/architecture.md and the CMake graph differ (< documented, > built):"
    diff <(echo "$documented") <(echo "$built") || true
    exit 1
fi
echo "The library graph matches docs/architecture.md."
