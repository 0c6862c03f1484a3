#!/usr/bin/env bash
# Starts the stand-in backend on a free loopback port and points the application of the given
# HOME at it, its update feed too (HOME/.quorvel/config.json); stays in the foreground until
# interrupted.
#   tools/dev-backend.sh /tmp/quorvel-home      # then, beside it: HOME=/tmp/quorvel-home ./run.sh
#   tools/dev-backend.sh /tmp/quorvel-home --endless-coach   # the coach's answers never end: lines
#                                               # without answer, as fast as the connection takes them
# A demo account "demo@quorvel.test" / "quorvel123" exists; every verification code is 246810 (it is
# also printed here); QR sign-ins are authorized after 5 s.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[[ $# -ge 1 ]] || { echo "usage: $0 HOME [--endless-coach]" >&2; exit 2; }
home="$1"
shift
for switch in "$@"; do
  [[ "$switch" == --endless-coach ]] || { echo "usage: $0 HOME [--endless-coach]" >&2; exit 2; }
done
mkdir -p "$home"
server="$ROOT/build/bin/standin_backend"
if [[ ! -x "$server" ]]; then
  "$ROOT/tools/setup.sh"
fi
echo "The application of HOME=$home now talks to the stand-in backend (Ctrl+C ends it)."
exec "$server" --port 0 --write-config "$home" --demo --auto-authorize-qr 5000 "$@"
