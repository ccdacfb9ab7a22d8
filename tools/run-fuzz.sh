#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan and UBSan) and runs each
# for SECONDS (default 20) on a copy of its corpus in fuzz/corpus, so what a run finds stays
# out of the repository unless it is copied in by hand. Stops at the first failure, leaving
# the crashing input in build/fuzz/findings. The random seed is fixed (1) unless given, so a
# CI run repeats exactly; 0 lets each run pick its own.
#   tools/run-fuzz.sh [SECONDS [SEED]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
seed=${2:-1}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/findings
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  work=$(mktemp -d)
  cp -r "$corpus". "$work/"
  echo "fuzz: $name for ${seconds}s"
  status=0
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build/fuzz/fuzz_$name" -max_total_time="$seconds" -seed="$seed" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/findings/"$name"- "$work" > "$work.log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|SUMMARY|ERROR|Test unit written" "$work.log" || true
  rm -rf "$work" "$work.log"
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name failed (exit $status); the input is in build/fuzz/findings" >&2
    exit 1
  fi
done
echo "fuzz: every target ran clean"
