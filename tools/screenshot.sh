#!/usr/bin/env bash
# What a user sees: starts the built build/bin/quorvel under Xvfb, waits for its window, takes a
# picture of the whole screen and ends the program. Usage: tools/screenshot.sh [out.png]
# With --tour OUTDIR: the game screen in a real window through a short game against the bundled
# stand-in engine: each mode (vsAI, free play, set-up, study, review) and the result dialogs at
# 1360x820, 1100x720 and portrait 900x1000 (drawer shut and open), focus mode and a move awaiting
# confirmation (build/bin/screen_tour).
# With --shell OUTDIR: the header at 1360, at the 900 minimum and in portrait, its menus, the
# settings and game-flow dialogs, the file dialog of "打开棋谱" (build/bin/shell_tour).
# With --speech OUTDIR: the "停止朗读" chip, the sound settings dialog, the auto-read question and
# the microphone button (build/bin/speech_tour).
# With --account OUTDIR: the account dialogs against the stand-in backend; the login dialog, its
# WeChat page and the change-password dialog with its error also at the three window sizes
# (build/bin/account_tour).
# With --cloud OUTDIR: the history, share, growth report, notice centre and feedback dialogs
# against the stand-in backend (build/bin/cloud_tour).
# With --chat-tour OUTDIR: the coach chat against the stand-in backend: a typed question with its
# streamed answer and both tool cards (build/bin/chat_tour).
# With --keyboard OUTDIR: the walk of Tab through the game page and the dialogs, a picture at each
# stop with its focus ring (build/bin/keyboard_tour).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ "${1:-}" == "--shell" ]]; then
  [[ -x "$ROOT/build/bin/shell_tour" ]] || { echo "screenshot: build first, build/bin/shell_tour is missing" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb "$ROOT/build/bin/shell_tour" "${2:-$ROOT/build/shell_tour}"
fi
if [[ "${1:-}" == "--account" ]]; then
  [[ -x "$ROOT/build/bin/account_tour" ]] || { echo "screenshot: build first, build/bin/account_tour is missing" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb "$ROOT/build/bin/account_tour" "${2:-$ROOT/build/account_tour}"
fi
if [[ "${1:-}" == "--cloud" ]]; then
  [[ -x "$ROOT/build/bin/cloud_tour" ]] || { echo "screenshot: build first, build/bin/cloud_tour is missing" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb "$ROOT/build/bin/cloud_tour" "${2:-$ROOT/build/cloud}"
fi
if [[ "${1:-}" == "--keyboard" ]]; then
  [[ -x "$ROOT/build/bin/keyboard_tour" ]] || { echo "screenshot: build first, build/bin/keyboard_tour is missing" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb "$ROOT/build/bin/keyboard_tour" "${2:-$ROOT/build/keyboard-tour}"
fi
if [[ "${1:-}" == "--chat-tour" ]]; then
  [[ -x "$ROOT/build/bin/chat_tour" ]] || { echo "screenshot: build first, build/bin/chat_tour is missing" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb "$ROOT/build/bin/chat_tour" "${2:-$ROOT/build/chat-tour}"
fi
if [[ "${1:-}" == "--tour" ]]; then
  [[ -x "$ROOT/build/bin/screen_tour" ]] || { echo "screenshot: build first, build/bin/screen_tour is missing" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb "$ROOT/build/bin/screen_tour" "${2:-$ROOT/build/tour}"
fi
if [[ "${1:-}" == "--speech" ]]; then
  [[ -x "$ROOT/build/bin/speech_tour" ]] || { echo "screenshot: build first, build/bin/speech_tour is missing" >&2; exit 1; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" env QT_QPA_PLATFORM=xcb SPEECHD_ADDRESS=unix_socket:/nonexistent/speechd.sock "$ROOT/build/bin/speech_tour" "${2:-$ROOT/build/speech-tour}"
fi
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
