#!/usr/bin/env bash
# Installs what the build needs, builds, and starts Quorvel.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$ROOT/tools/setup.sh"
exec "$ROOT/build/bin/quorvel" "$@"
