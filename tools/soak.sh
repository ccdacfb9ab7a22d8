#!/usr/bin/env bash
# The soaks at full length: every headless soak (patient, impatient and --chaos drivers on
# several seeds, tests/soak/headless_soak_test.cpp) and the frame-driven soak of the whole
# shell for HOURS simulated hours each (default 24, the full day), then the monkey player on
# MONKEY_SEEDS seeds (default 200) of MONKEY_FRAMES frames (default 5000). Builds the release
# preset (or uses BUILD, a configured build directory) and runs JOBS soaks at a time
# (default 4). CI runs the same tests at their short lengths with the rest of the suite.
#   tools/soak.sh [HOURS]            e.g. tools/soak.sh 24, or BUILD=build/asan tools/soak.sh 2
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-24}
build=${BUILD:-build/release}
jobs=${JOBS:-4}
monkey_seeds=${MONKEY_SEEDS:-200}
monkey_frames=${MONKEY_FRAMES:-5000}
if [ -z "${BUILD:-}" ]; then
  cmake --preset release >/dev/null
fi
cmake --build "$build" --target hobrane_tests -j "$jobs"
tests="$build/tests/hobrane_tests"
[ -x "$tests" ] || tests="$build/hobrane_tests"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

# One line per soak: suite.test/param, as gtest lists them.
cases=$("$tests" --gtest_list_tests --gtest_filter='*HeadlessSoak*:FrameSoak.*' |
  awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
echo "soak: $(echo "$cases" | wc -l) soaks of $hours simulated hours, $jobs at a time"
status=0
echo "$cases" | HOBRANE_SOAK_HOURS=$hours xargs -P "$jobs" -I{} sh -c \
  '"$0" --gtest_filter="$1" > "$2/$(echo "$1" | tr / _).log" 2>&1 && grep -h "^soak\|^frame soak" "$2/$(echo "$1" | tr / _).log" || { echo "FAILED: $1"; cat "$2/$(echo "$1" | tr / _).log"; exit 1; }' \
  "$tests" {} "$log" || status=1

echo "monkey: $monkey_seeds seeds of $monkey_frames frames, $jobs at a time"
seq 1000 $((1000 + monkey_seeds - 1)) | HOBRANE_MONKEY_FRAMES=$monkey_frames xargs -P "$jobs" -I{} sh -c \
  'HOBRANE_MONKEY_SEED="$1" "$0" --gtest_filter=Monkey.Replay > "$2/monkey_$1.log" 2>&1 || { echo "FAILED: monkey seed $1"; cat "$2/monkey_$1.log"; exit 1; }' \
  "$tests" {} "$log" || status=1
[ "$status" -eq 0 ] && echo "soak: every soak and monkey run passed" || echo "soak: failures above" >&2
exit "$status"
