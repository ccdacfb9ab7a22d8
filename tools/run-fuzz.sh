#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, ASan and UBSan) and runs each
# for SECONDS (default 20) on a copy of its corpus in fuzz/corpus, so what a run finds stays
# out of the repository unless it is copied in by hand. The targets run side by side, as many
# at once as there are cores (FUZZ_JOBS to choose; each target is one process on one core, so
# each still gets its SECONDS of a whole core). Fails when any target fails, leaving the
# crashing input in build/fuzz/findings. The random seed is fixed (1) unless given, so a CI
# run repeats exactly; 0 lets each run pick its own.
#   tools/run-fuzz.sh [SECONDS [SEED]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
seed=${2:-1}
jobs_max=${FUZZ_JOBS:-$(nproc)}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/findings
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT

# One target: its exit status lands in $runs/NAME.status, its log in $runs/NAME.log.
fuzz_one() {
  local name=$1 work="$runs/$1.corpus" status=0
  mkdir "$work"
  cp -r "fuzz/corpus/$name/." "$work/"
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build/fuzz/fuzz_$name" -max_total_time="$seconds" -seed="$seed" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/findings/"$name"- "$work" > "$runs/$name.log" 2>&1 || status=$?
  rm -rf "$work"
  echo "$status" > "$runs/$name.status"
}

names=()
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do wait -n || true; done
  echo "fuzz: $name for ${seconds}s"
  fuzz_one "$name" &
done
wait

failed=()
for name in "${names[@]}"; do
  echo "fuzz: $name:"
  grep -E "stat::number_of_executed_units|SUMMARY|ERROR|Test unit written" "$runs/$name.log" || true
  status=$(cat "$runs/$name.status" 2>/dev/null || echo missing)
  if [ "$status" != 0 ]; then
    echo "fuzz: $name failed (exit $status); the input is in build/fuzz/findings" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every target ran clean"
