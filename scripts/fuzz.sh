#!/bin/sh
# Builds the libFuzzer targets natively with clang (build/fuzz) and runs each
# for the given number of seconds, 60 unless told otherwise:
#   scripts/fuzz.sh [seconds]
# Each target starts from its seed corpus in fuzz/corpus/<target>/; what it
# finds new goes to build/fuzz/corpus/<target>/, a crash to
# build/fuzz/crashes/<target>/ and ends the script with an error.
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz
targets="pref_store language command_line output_lines task_query"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON >/dev/null
build_targets=""
for t in $targets; do build_targets="$build_targets fuzz_$t"; done
cmake --build "$build" -j2 --target $build_targets

for t in $targets; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  echo "fuzz_$t: $seconds s"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t/" \
    "$build/corpus/$t" "fuzz/corpus/$t" 2>"$build/$t.log" || {
    tail -n 40 "$build/$t.log"
    echo "fuzz_$t failed; the input is in $build/crashes/$t/" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|cov:" "$build/$t.log" | tail -n 2
done
