#!/usr/bin/env bash
# The traffic's liveness at length: every seed from FIRST to LAST (default 1 to 1000) run by
# the director, the careless and the watchful player with patient and impatient drivers, for
# SECONDS simulated seconds each (default 3600), with every per-step check of
# tests/traffic/traffic_run.h (TrafficLivenessSweep in tests/traffic/traffic_liveness_test.cpp,
# one process a seed, JOBS at a time, default 4). Prints one summary: the runs, the faults by
# kind, the worst stall and the times the last-resort progress rule fired; the first faults of
# each kind follow it, and every run's lines stay in LOG (default BUILD/liveness).
# Builds the release preset (or uses BUILD, a configured build directory).
#   tools/liveness.sh [FIRST LAST [SECONDS]]     e.g. tools/liveness.sh 1 50 3600
set -euo pipefail
cd "$(dirname "$0")/.."
first=${1:-1}
last=${2:-1000}
seconds=${3:-3600}
build=${BUILD:-build/release}
jobs=${JOBS:-4}
log=${LOG:-$build/liveness}
if [ -z "${BUILD:-}" ]; then
  cmake --preset release >/dev/null
fi
cmake --build "$build" --target hobrane_tests -j "$jobs" >/dev/null
tests="$build/tests/hobrane_tests"
[ -x "$tests" ] || tests="$build/hobrane_tests"
mkdir -p "$log"
rm -f "$log"/seed_*.log

echo "liveness: seeds $first-$last, 6 runs a seed of $seconds simulated seconds, $jobs at a time"
start=$(date +%s)
# A failing seed is reported in the summary, not by stopping the others.
seq "$first" "$last" | HOBRANE_LIVENESS_SECONDS=$seconds xargs -P "$jobs" -I{} sh -c \
  'HOBRANE_LIVENESS_SEEDS="$1" "$0" --gtest_filter=TrafficLivenessSweep.EveryRunOfTheSeeds > "$2/seed_$1.log" 2>&1 || true' \
  "$tests" {} "$log"
wall=$(( $(date +%s) - start ))

expected=$(( (last - first + 1) * 6 ))
files=$(ls "$log"/seed_*.log | sort -V)
status=0
# shellcheck disable=SC2086
awk -v expected="$expected" -v wall="$wall" -v logs="$log" '
  /^liveness seed=/ {
    runs++
    kinds = $0; sub(/.* kinds=/, "", kinds)
    for (i = 2; i <= NF; i++) {
      eq = index($i, "=")
      if (eq > 0) f[substr($i, 1, eq - 1)] = substr($i, eq + 1)
    }
    what = "seed " f["seed"] ", " f["player"] " player, " f["drivers"] " drivers"
    gave_way += f["gave_way"]
    if (f["worst_stall"] + 0 > worst + 0) { worst = f["worst_stall"]; worst_run = what; worst_from = f["stall_from"] }
    if (f["faults"] + 0 > 0) failed++
    if (kinds != "none") {
      n = split(kinds, ks, " ")
      for (i = 1; i <= n; i++) {
        split(ks[i], kc, ":")
        if (!(kc[1] in count)) order[++nkinds] = kc[1]
        count[kc[1]] += kc[2]; runs_with[kc[1]]++
      }
    }
  }
  END {
    printf "liveness summary: %d runs of %d (%d did not finish), %d with faults, %d s wall\n",
           runs, expected, expected - runs, failed, wall
    if (nkinds == 0) print "  faults by kind: none"
    for (i = 1; i <= nkinds; i++) printf "  faults by kind: %-16s %6d in %d runs\n", order[i], count[order[i]], runs_with[order[i]]
    if (worst_run == "") printf "  worst stall: none\n"
    else printf "  worst stall: %.1f s (%s, from t=%s s)\n", worst, worst_run, worst_from
    printf "  last-resort progress rule fired: %d times\n", gave_way
    printf "  logs: %s\n", logs
    exit (runs != expected || failed > 0)
  }' $files || status=1
# Of each kind, the first faults of the first three runs that had one.
# shellcheck disable=SC2086
grep -h "^liveness fault " $files | awk '
  { kind = $3; sub(/:$/, "", kind)
    run = $0; sub(/^liveness fault [a-z_]+: t=[0-9.]+ s, /, "", run); sub(/:.*/, "", run)
    if ((kind, run) in seen || runs[kind] >= 3) next
    seen[kind, run] = 1; runs[kind]++
    if (!(kind in text)) order[++n] = kind
    line = $0; sub(/^liveness fault [a-z_]+: /, "", line)
    text[kind] = text[kind] "    " line "\n"
  }
  END { for (i = 1; i <= n; i++) printf "  first %s faults:\n%s", order[i], text[order[i]] }' || true
# shellcheck disable=SC2086
for f in $files; do
  grep -q "^liveness seed=" "$f" || echo "  no run finished: $f"
done
exit "$status"
