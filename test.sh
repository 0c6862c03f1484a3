#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test headless.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/tools/setup.sh" -DQUORVEL_WERROR=ON
# Every C++ file in the formatter's style (tools/format.sh formats them).
"$ROOT/tools/format.sh" --check
export QT_QPA_PLATFORM=offscreen
# Tests never reach the machine's own speech daemon (no audio device here: it would hang).
export SPEECHD_ADDRESS=unix_socket:/nonexistent/speechd.sock
cd "$ROOT/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
