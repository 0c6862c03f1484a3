#!/usr/bin/env bash
# What a user sees: starts the built build/bin/quorvel under Xvfb, waits for its window, takes a
# picture of the whole screen and ends the program. Usage: tools/screenshot.sh [out.png]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export OUT="$(realpath -m "${1:-$ROOT/build/screenshot.png}")"
export BIN="$ROOT/build/bin/quorvel"
[[ -x "$BIN" ]] || { echo "screenshot: build first, $BIN is missing" >&2; exit 1; }

xvfb-run -a -s "-screen 0 1440x900x24" bash -c '
  QT_QPA_PLATFORM=xcb "$BIN" &
  pid=$!
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || { echo "screenshot: quorvel ended before its window appeared" >&2; exit 1; }
    xwininfo -root -tree | grep -q "Quorvel" && break
    sleep 0.1
  done
  sleep 1  # the first frames paint after the window is mapped
  import -window root "$OUT"
  kill "$pid"
  wait "$pid" || true'
echo "$OUT"
