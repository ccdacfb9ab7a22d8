#!/usr/bin/env bash
# Serves the web build (build/web, from `cmake --workflow --preset web-test` or
# `cmake --preset web && cmake --build --preset web`) on http://127.0.0.1:PORT/ for playing in
# a browser on this machine. 127.0.0.1 is a secure context, so the clipboard and the offline
# copy (service worker) work as on a real host.
#   tools/serve-web.sh [PORT] [DIR]     (default 8080, build/web)
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"
dir="${2:-build/web}"
if [ ! -f "$dir/index.html" ] || [ ! -f "$dir/hobrane.wasm" ]; then
  echo "serve-web: $dir holds no web build; build it first: cmake --preset web && cmake --build --preset web" >&2
  exit 1
fi
echo "serve-web: HOBRANE at http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$dir"
