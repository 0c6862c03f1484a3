#!/usr/bin/env bash
# The static check: clang-tidy (Debian 12's clang-tidy 14) with the root .clang-tidy over the
# product's sources (app, toolkit, runner, webview, voice; not tests, benchmarks or stand-ins),
# or over the files named (`tools/tidy.sh app/core/sgf_reader.cpp`; a header is checked through the
# sources that include it). Fails on any finding. Arguments that begin with "-" go to clang-tidy
# (`tools/tidy.sh --checks=-clang-analyzer-* app/core/sgf_reader.cpp`).
# Needs a configured and built tree in ./build (tools/setup.sh): it reads build/compile_commands.json
# and the generated Qt sources. QUORVEL_JOBS limits the parallel runs (default: every core).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
db="$ROOT/build/compile_commands.json"
if [[ ! -f "$db" ]]; then
  echo "tidy: $db is missing; build first (tools/setup.sh)" >&2
  exit 2
fi
# The build compiles with g++: the flags clang does not know, the warnings as errors (the findings
# are what fails here) and g++'s precompiled header are left out of clang-tidy's copy.
mkdir -p "$ROOT/build/tidy"
sed -e 's/ -fcoroutines\b//g' -e 's/ -fpch-preprocess\b//g' -e 's/ -Werror\b//g' -e 's/ -Winvalid-pch\b//g' \
  -e 's/ -include [^ ]*cmake_pch\.hxx//g' "$db" >"$ROOT/build/tidy/compile_commands.json"

files=()
options=()
named=0
for arg in "$@"; do
  if [[ "$arg" == -* ]]; then
    options+=("$arg")
  else
    named=1
    [[ "$arg" == *.h ]] || files+=("$(realpath "$arg")")
  fi
done
if ((!named)); then
  while IFS= read -r file; do
    files+=("$file")
  done < <(grep -o '"file": *"[^"]*"' "$ROOT/build/tidy/compile_commands.json" | sed 's/"file": *"\(.*\)"/\1/' |
    grep -E "^$ROOT/(app|toolkit|runner|webview|voice)/" | sort -u)
fi
((${#files[@]})) || exit 0
if ! printf '%s\0' "${files[@]}" |
  xargs -0 -r -P "${QUORVEL_JOBS:-$(nproc)}" -n 1 clang-tidy -p "$ROOT/build/tidy" --quiet \
    --header-filter="^$ROOT/(app|toolkit|runner|webview|voice|build/layers)/" \
    --extra-arg=-Wno-unknown-warning-option "${options[@]}"; then
  echo "tidy: findings above (${#files[@]} files checked)" >&2
  exit 1
fi
echo "tidy: clean (${#files[@]} files checked)"
