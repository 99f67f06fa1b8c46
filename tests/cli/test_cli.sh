#!/usr/bin/env bash
# End-to-end tests of vekora-cli: exit statuses, report on standard output,
# messages on standard error.
set -u
cli="$1"
examples="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0
failed=0

check() { # name, condition
    if eval "$2"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $1"
        echo "  stdout: $(head -c 400 "$tmp/out")"
        echo "  stderr: $(head -c 400 "$tmp/err")"
    fi
}
run() { "$cli" "$@" >"$tmp/out" 2>"$tmp/err"; echo $?; }

rc=$(run info "$examples/study.vek")
check "info exits 0" '[ "$rc" = 0 ]'
check "info prints the report" 'grep -qx "There are 12 specimens" "$tmp/out"'
check "info prints the load lines first" '[ "$(head -n 1 "$tmp/out")" = "Load data file: $examples/study.vek" ]'
check "info writes nothing on stderr" '[ ! -s "$tmp/err" ]'

rc=$(run -q info "$examples/study.vek")
check "quiet prints nothing" '[ "$rc" = 0 ] && [ ! -s "$tmp/out" ]'

rc=$(run info "$tmp/missing.vek")
check "a missing file exits 1 with a message" '[ "$rc" = 1 ] && grep -q "^Cannot open file" "$tmp/err"'

printf 'LM=3\n1 2\n3 4\n5 6\n' >"$tmp/one.vek"
rc=$(run info "$tmp/one.vek")
check "one specimen exits 1" '[ "$rc" = 1 ] && grep -qx "Need at least two specimens" "$tmp/err"'

rc=$(run --decimal , info "$examples/study.vek")
check "comma decimal on a period file" '[ "$rc" = 1 ] && grep -qx "Bad decimal character in coordinates?" "$tmp/err"'

sed 's/\./,/g' "$examples/study.vek" >"$tmp/comma.vek"
rc=$(run --decimal , info "$tmp/comma.vek")
check "comma decimal file" '[ "$rc" = 0 ] && grep -qx "There are 12 specimens" "$tmp/out"'

cp "$examples/study.vek" "$tmp/UPPER.VEK"
rc=$(run info "$tmp/UPPER.VEK")
check "upper-case extension" '[ "$rc" = 0 ]'

rc=$(run info)
check "missing operand is a usage error" '[ "$rc" = 2 ] && grep -q "Try" "$tmp/err"'
rc=$(run --bogus info "$examples/study.vek")
check "unknown option is a usage error" '[ "$rc" = 2 ]'
rc=$(run --decimal x info "$examples/study.vek")
check "bad decimal is a usage error" '[ "$rc" = 2 ]'
rc=$(run --version)
check "version" '[ "$rc" = 0 ] && grep -qx "Vekora ver. 2.06" "$tmp/out"'
rc=$(run --help)
check "help" '[ "$rc" = 0 ] && grep -q "vekora-cli \[OPTIONS\] info DATA" "$tmp/out"'

rc=$(run --settings "$tmp/s/Vekora.ini" --decimal , info "$tmp/comma.vek")
check "settings file written" '[ "$rc" = 0 ] && grep -qx "DecimalChar=," "$tmp/s/Vekora.ini" && grep -q "^\[PlotConsensusOp\]" "$tmp/s/Vekora.ini"'

echo "cli: $passed passed, $failed failed"
[ "$failed" = 0 ]
