#!/usr/bin/env bash
# Frames a second of the game under Xvfb's software renderer, side by side for one or more
# builds: every view and quality level runs each build in turn, so a shared, noisy machine
# loads them alike.
#
#   bench/frame_rates.sh [options] BINARY[@QUALITIES] ...
#
#   BINARY@QUALITIES   a hobrane binary and the --quality levels to run it at, comma
#                      separated (default: auto,low,medium,high). A build from before the
#                      quality option takes "@-" (run once, without the option).
#   --seconds=N        seconds of frames each run is judged on (default 15)
#   --size=WxH         window and screen size (default 1280x720)
#   --views=LIST       of day, night, zoomed (default all three)
#
# Each run plays --seed=12345 --auto for N + 7 seconds with HOBRANE_STATS=1 and takes the
# median of the last N once-a-second lines: frames a second, triangles (shadow passes'
# triangles in brackets) and draw calls. Views: day is eleven in the morning, night ten at
# night, zoomed is the day seen from the camera rig's farthest distance over the map's middle.
set -euo pipefail

seconds=15
size=1280x720
views="day,night,zoomed"
builds=()
for arg in "$@"; do
  case "$arg" in
    --seconds=*) seconds="${arg#*=}" ;;
    --size=*) size="${arg#*=}" ;;
    --views=*) views="${arg#*=}" ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "frame_rates.sh: unknown option $arg" >&2; exit 2 ;;
    *) builds+=("$arg") ;;
  esac
done
if [[ ${#builds[@]} -eq 0 ]]; then
  echo "usage: bench/frame_rates.sh [--seconds=N] [--size=WxH] [--views=day,night,zoomed] BINARY[@QUALITIES] ..." >&2
  exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 3 )); then
  echo "frame_rates.sh: --seconds must be a whole number of at least 3" >&2
  exit 2
fi
if ! [[ "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "frame_rates.sh: --size must be WIDTHxHEIGHT" >&2
  exit 2
fi
command -v xvfb-run > /dev/null || { echo "frame_rates.sh: xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }

view_args() {
  case "$1" in
    day) echo "--hour=11" ;;
    night) echo "--hour=22" ;;
    zoomed) echo "--hour=11 --cam=80,36,120" ;;
    *) echo "frame_rates.sh: unknown view $1" >&2; return 1 ;;
  esac
}

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT

printf '%-7s %-8s %-44s %7s %16s %6s  %s\n' view quality build fps triangles calls "level in force"
IFS=, read -r -a view_list <<< "$views"
for view in "${view_list[@]}"; do
  extra=$(view_args "$view")
  # The quality levels of all builds, in the order first named.
  qualities=()
  for build in "${builds[@]}"; do
    list="auto,low,medium,high"
    [[ "$build" == *@* ]] && list="${build##*@}"
    IFS=, read -r -a qs <<< "$list"
    for q in "${qs[@]}"; do
      [[ " ${qualities[*]-} " == *" $q "* ]] || qualities+=("$q")
    done
  done
  for q in "${qualities[@]}"; do
    for build in "${builds[@]}"; do
      binary="${build%@*}"
      list="auto,low,medium,high"
      [[ "$build" == *@* ]] && list="${build##*@}"
      [[ ",$list," == *",$q,"* ]] || continue
      quality_arg=()
      [[ "$q" != "-" ]] && quality_arg=("--quality=$q")
      # shellcheck disable=SC2086  # the view's options are words on purpose
      HOBRANE_STATS=1 timeout $((seconds + 7)) xvfb-run -a -s "-screen 0 ${size}x24" \
        "$binary" --seed=12345 --auto --skip-briefing --mute --window="$size" $extra "${quality_arg[@]}" \
        > /dev/null 2> "$log" || true
      lines=$(grep -a '^render:' "$log" | tail -n "$seconds" || true)
      if [[ -z "$lines" ]]; then
        printf '%-7s %-8s %-44s %7s\n' "$view" "$q" "$binary" "no frames"
        continue
      fi
      fps=$(sed -n 's/.* \([0-9.]*\) fps.*/\1/p' <<< "$lines" | median)
      tris=$(sed -n 's/.*, \([0-9]*\) triangles.*/\1/p' <<< "$lines" | median)
      shadow=$(sed -n 's/.* triangles (\([0-9]*\) shadow).*/\1/p' <<< "$lines" | median)
      calls=$(sed -n 's/^render: \([0-9]*\) draw calls.*/\1/p' <<< "$lines" | median)
      level=$(tail -n 1 <<< "$lines" | sed -n 's/.*quality \([a-z]* level [0-9/]*\).*/\1/p')
      printf '%-7s %-8s %-44s %7s %16s %6s  %s\n' "$view" "$q" "$binary" "$fps" "$tris ($shadow)" "$calls" "${level:--}"
    done
  done
done
