#!/usr/bin/env bash
# Line coverage of the fuzz targets: builds them once more with clang's
# source-based coverage, runs each target once over its corpus (the seeds
# and what fuzz/run.sh grew in BUILD_DIR/corpus/TARGET) and prints the line
# coverage of the files the target is about.
#
#   fuzz/coverage.sh [TARGET...]     (all targets when none is named)
#
# COVERAGE_DIR (default build-fuzz-cov) holds the build and the profiles;
# BUILD_DIR (default build-fuzz) is where fuzz/run.sh left the grown corpora.
set -euo pipefail
cd "$(dirname "$0")/.."

cov=${COVERAGE_DIR:-build-fuzz-cov}
grown=${BUILD_DIR:-build-fuzz}/corpus
mkdir -p "$cov"
cov=$(cd "$cov" && pwd)

cmake -S . -B "$cov" -DPIPSTACK_FUZZ=ON -DPIPSTACK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$cov" -j2 --target fuzz_targets >/dev/null

# The files each target is about.
about() {
    case $1 in
    visit_fuzz) echo src/door/chat.cpp src/door/shell.cpp src/door/status.cpp \
        src/door/sysop_keys.cpp src/door/input.cpp src/door/com.cpp src/flow/run.cpp \
        src/flow/sysop.cpp src/dice/rules.cpp ;;
    twonode_fuzz) echo src/store/store.cpp src/store/rules.cpp src/util/lock.cpp \
        src/util/journal.cpp src/platform/shared_files.cpp ;;
    datafile_fuzz) echo src/store/store.cpp src/store/rules.cpp src/store/records.cpp \
        src/values/real48.cpp ;;
    ansi_fuzz) echo src/door/local.cpp src/platform/screen.cpp ;;
    keyboard_fuzz) echo src/platform/terminal_keyboard.cpp src/values/utf8.cpp ;;
    telnet_fuzz) echo src/platform/line_telnet.cpp ;;
    dropfile_fuzz) echo src/door/dropfile.cpp src/door/drop_read.cpp ;;
    config_fuzz) echo src/door/startup.cpp src/door/textfile.cpp ;;
    *) echo TOTAL ;;
    esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in fuzz/*_fuzz.cpp; do
        targets+=("$(basename "$src" .cpp)")
    done
fi

for t in "${targets[@]}"; do
    dirs=("$PWD/fuzz/corpus/${t%_fuzz}")
    [ -d "$grown/$t" ] && dirs+=("$(cd "$grown/$t" && pwd)")
    rm -f "$cov/$t".*.profraw
    LLVM_PROFILE_FILE="$cov/$t.%p.profraw" ASAN_OPTIONS=detect_leaks=0 \
        "$cov/fuzz/$t" -runs=0 -timeout=60 "${dirs[@]}" >"$cov/$t.log" 2>&1 ||
        { echo "$t: the run failed (see $cov/$t.log)"; continue; }
    llvm-profdata merge -sparse "$cov/$t".*.profraw -o "$cov/$t.profdata"
    echo "== $t ($(find "${dirs[@]}" -type f | wc -l) inputs)"
    # The report names the files as the compiler was given them (relative
    # to the build); each of the target's files is picked by its ending.
    report=$(llvm-cov report "$cov/fuzz/$t" -instr-profile="$cov/$t.profdata")
    for f in $(about "$t"); do
        awk -v f="$f" 'index($1, f) && substr($1, length($1) - length(f) + 1) == f {
            printf "  %-36s lines %7s\n", f, $10 }' <<<"$report"
    done
done
