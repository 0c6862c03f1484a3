#!/usr/bin/env bash
# Installs what the build needs, builds the program and what it loads (not the tests), and starts Quorvel.
# Arguments beginning with -D are CMake options for the configure step (for instance
# -DQUORVEL_STANDIN_ENGINE=OFF); every other argument goes to the program.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmake_options=()
program_arguments=()
for argument in "$@"; do
  if [[ "$argument" == -D* ]]; then
    cmake_options+=("$argument")
  else
    program_arguments+=("$argument")
  fi
done
QUORVEL_TARGETS=quorvel "$ROOT/tools/setup.sh" "${cmake_options[@]}"
exec "$ROOT/build/bin/quorvel" "${program_arguments[@]}"
