#!/usr/bin/env bash
# Runs libFuzzer targets built with VEKORA_FUZZ (make fuzz does both):
#   run-fuzzers.sh BUILD_DIR TARGET...
# Settings from the environment (defaults in brackets):
#   FUZZ_SECONDS    seconds per target [60]
#   FUZZ_MALLOC_MB  largest allocation an input may make, in MB [64]
#   FUZZ_RSS_MB     memory of the whole process, in MB [256]
#   FUZZ_TIMEOUT    time limit of one input, in seconds [1]
#   FUZZ_JOBS       targets run at the same time [1]
#   FUZZ_KEEP_GOING 1: a target goes on after a finding, in libFuzzer's fork
#                   mode, until its time is up; 0: it stops at the first [1]
# The process limit counts what libFuzzer, the sanitizers and Qt hold before
# any input is read (some 45 to 60 MB) and the corpus, which grows in memory:
# the bound on what one input may cost is the allocation limit.
# The corpus a run grows is kept in BUILD_DIR/fuzz/corpus/<target>, next to
# the seeds of tests/fuzz/corpus/<target>; inputs that crash, run out of
# memory or time go to BUILD_DIR/fuzz/findings/<target>/. Exits non-zero when
# a target found one.
set -u
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
malloc=${FUZZ_MALLOC_MB:-64}
rss=${FUZZ_RSS_MB:-256}
timeout=${FUZZ_TIMEOUT:-1}
jobs=${FUZZ_JOBS:-1}
keep_going=()
if [ "${FUZZ_KEEP_GOING:-1}" = 1 ]; then
    keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
fi

# ASan's quarantine of freed blocks would fill the process limit by itself;
# leaks are the sanitizer build's business.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=4:malloc_context_size=10:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
# The settings target writes its input to a file: into memory when there is
# a memory file system.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

run() { # target
    local t=$1 dict=$1 max_len=4096
    local seeds=("$here/corpus/$t")
    case $t in
    roundtrip)
        dict=vek
        seeds+=("$here/corpus/vek")
        ;;
    rtf) max_len=16384 ;;
    esac
    local corpus=$build/fuzz/corpus/$t findings=$build/fuzz/findings/$t
    mkdir -p "$corpus" "$findings"
    nice -n 10 "$build/tests/fuzz/fuzz_$t" "${keep_going[@]}" -max_total_time="$seconds" -max_len="$max_len" \
        -rss_limit_mb="$rss" -malloc_limit_mb="$malloc" -timeout="$timeout" -dict="$here/$dict.dict" \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "${seeds[@]}" >"$build/fuzz/$t.log" 2>&1
    local rc=$?
    # the last status line: executions, coverage, features, corpus (and findings in fork mode)
    echo "== fuzz_$t (exit $rc): $(grep -E '^#[0-9]+(:| +(DONE|pulse|NEW|REDUCE|INITED))' "$build/fuzz/$t.log" | tail -n 1 | sed 's/ *lim:.*//')"
    echo "   corpus: $(find "$corpus" -type f | wc -l) inputs; findings: $(find "$findings" -type f | wc -l); log: $build/fuzz/$t.log"
    return $rc
}

status=0
running=0
pids=()
for t in "$@"; do
    run "$t" &
    pids+=($!)
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
        running=$((running - 1))
    fi
done
for p in "${pids[@]}"; do
    wait "$p" || status=1
done

found=$(find "$build/fuzz/findings" -type f 2>/dev/null)
if [ -n "$found" ]; then
    status=1
    echo
    echo "Findings (crash-, oom-, timeout- or leak- inputs):"
    echo "$found" | sed 's/^/  /'
    echo "Shrink one with: $build/tests/fuzz/fuzz_<target> -minimize_crash=1 -runs=100000 <file>"
    echo "Once fixed, put it into tests/fuzz/corpus/<target>/, so that make test replays it;"
    echo "an input whose bound is still to come goes into tests/fuzz/known/<target>/."
fi
exit $status
