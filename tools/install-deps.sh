#!/usr/bin/env bash
# Installs every Debian package that building, running and testing HOBRANE need.
# Safe to run again: when everything is present it only checks and exits.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libstb-dev
  libsdl2-dev libepoxy-dev
  fonts-dejavu-core   # the label font, built into the program
  xvfb xauth libgl1-mesa-dri   # software OpenGL for the on-screen tests and screenshots
  sox   # reads the game's recorded sound in the sound test
  unicode-data   # only to check the committed lower-case table against its source
  clang libclang-rt-14-dev   # the fuzz targets (libFuzzer with the sanitizers)
  strace   # checks the order of the saved-levels file's writes, syncs and renames
  emscripten   # the web build (WebAssembly + WebGL 2), the web preset
  chromium   # the web build's browser test, headless
)
# sumo only for the comparison of the headless traffic with a microsimulator
# (bench/sumo/compare.sh), which CI never runs: installed only on request, with
# tools/install-deps.sh --bench (CI calls this script without it).
if [ "${1:-}" = "--bench" ]; then packages+=(sumo); fi
# Node.js and npm run the browser test (puppeteer-core, npm ci). A machine that has them from
# elsewhere keeps its own; Debian's are installed only where there are none.
if ! command -v node > /dev/null 2>&1; then packages+=(nodejs); fi
if ! command -v npm > /dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
