#!/usr/bin/env bash
# Installs what the build needs, builds the program and what it loads (not the tests), and starts Quorvel.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
QUORVEL_TARGETS=quorvel "$ROOT/tools/setup.sh"
exec "$ROOT/build/bin/quorvel" "$@"
