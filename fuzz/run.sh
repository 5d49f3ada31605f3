#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS, one after the
# other, starting from the seed corpus in fuzz/corpus/TARGET. Prints the
# executions and the coverage of each; fails when a target crashes, leaks,
# runs out of time on one input or trips a sanitizer or a property check.
#
#   fuzz/run.sh SECONDS [TARGET...]     (all targets when none is named)
#
# BUILD_DIR (default build-fuzz) holds the build, the corpus each run grew
# (corpus/TARGET), the logs (logs/TARGET.log) and any failing input
# (artifacts/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
build=${BUILD_DIR:-build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd) # the targets work in directories of their own

cmake -S . -B "$build" -DPIPSTACK_FUZZ=ON -DPIPSTACK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" >/dev/null
cmake --build "$build" -j2 --target fuzz_targets >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in fuzz/*_fuzz.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi

mkdir -p "$build/logs" "$build/artifacts"
printf '%-16s %12s %10s %8s %8s  %s\n' target executions exec/s cov ft result
failed=0
for t in "${targets[@]}"; do
    seeds=$PWD/fuzz/corpus/${t%_fuzz}
    grown=$build/corpus/$t
    log=$build/logs/$t.log
    mkdir -p "$grown"
    result=clean
    if ! ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
        UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
        "$build/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$grown" "$seeds" \
        >"$log" 2>&1; then
        result="FAILED (see $log)"
        failed=1
    fi
    # A sanitizer report that did not stop the run still fails it.
    if grep -q -E 'runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer' "$log"; then
        result="FAILED: sanitizer report (see $log)"
        failed=1
    fi
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$log" | tail -1)
    ft=$(sed -n 's/.* ft: \([0-9]*\) .*/\1/p' "$log" | tail -1)
    printf '%-16s %12s %10s %8s %8s  %s\n' "$t" "${execs:--}" "${rate:--}" "${cov:--}" "${ft:--}" \
        "$result"
done
exit $failed
