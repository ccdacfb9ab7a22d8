#!/usr/bin/env bash
# Compares how fast the headless traffic runs with SUMO on a scenario of the same road (one
# two-direction signalised road of 160 m, IDM car following, 30 steps a second, one simulated
# hour; the files beside this script).
#
#   bench/sumo/compare.sh [BUILD_DIR] [RUNS]     (defaults: build/release, 5)
#
# Runs `hobrane --simtest=3600 --seed=12345` and `sumo -c road.sumocfg` RUNS times each,
# alternating, and prints each run's real-time factor (hobrane: 3,600,000 / its sim= ms; sumo:
# its own "Real time factor"), the medians and their ratio. Needs sumo
# (tools/install-deps.sh --bench). Not a test: the figures depend on the machine and its load.
set -euo pipefail

if ! command -v sumo > /dev/null 2>&1; then
  echo "compare.sh: sumo is not installed (tools/install-deps.sh --bench, or apt-get install sumo)" >&2
  exit 2
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
runs="${2:-5}"
hobrane="$build/hobrane"
case "$hobrane" in /*) ;; *) hobrane="$PWD/$hobrane" ;; esac

if [ ! -x "$hobrane" ]; then
  echo "compare.sh: no hobrane in $build (build it first, or give the build directory)" >&2
  exit 2
fi
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  echo "compare.sh: RUNS must be a whole number above 0, not '$runs'" >&2
  exit 2
fi

cd "$here"
if [ ! -f road.net.xml ]; then
  netconvert --node-files road.nod.xml --edge-files road.edg.xml --tls.green.time 14 --tls.yellow.time 2 \
    -o road.net.xml > /dev/null
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

hob=()
sumo_rtf=()
for i in $(seq 1 "$runs"); do
  out="$("$hobrane" --simtest=3600 --seed=12345)"
  ms="$(sed -n 's/^SIMTEST timings:.* sim=\([0-9]*\)ms.*/\1/p' <<< "$out")"
  if [ -z "$ms" ]; then
    echo "compare.sh: hobrane printed no sim= timing" >&2
    exit 1
  fi
  # A run shorter than a millisecond counts as one.
  hob+=("$(awk -v ms="$ms" 'BEGIN { if (ms < 1) ms = 1; printf "%.0f", 3600000 / ms }')")

  out="$(sumo -c road.sumocfg 2>&1)"
  rtf="$(sed -n 's/.*Real time factor: *\([0-9.eE+-]*\).*/\1/p' <<< "$out" | tail -n 1)"
  if [ -z "$rtf" ]; then
    echo "compare.sh: sumo printed no real time factor:" >&2
    echo "$out" | tail -n 5 >&2
    exit 1
  fi
  sumo_rtf+=("$rtf")
  printf 'run %d: hobrane %s ms = %s x real time; sumo %s x real time\n' "$i" "$ms" "${hob[-1]}" "$rtf"
done

hm="$(median "${hob[@]}")"
sm="$(median "${sumo_rtf[@]}")"
printf 'median real-time factor: hobrane %s, sumo %s\n' "$hm" "$sm"
awk -v h="$hm" -v s="$sm" 'BEGIN { if (s > 0) printf "hobrane / sumo: %.2f\n", h / s }'
