#!/usr/bin/env bash
# Builds the libFuzzer target for parseSgf and decodeSgfBytes with clang and the address and
# undefined-behaviour sanitizers, and runs it for the given number of seconds (default 300).
# Not part of CI. A finding is written to build-fuzz/crash-*; add it as a test case in
# tests/core/ and as a seed in tests/fuzz/seeds/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-300}"
OUT="$ROOT/build-fuzz"

missing=()
command -v clang++ >/dev/null || missing+=(clang)
dpkg -s libclang-rt-14-dev >/dev/null 2>&1 || missing+=(libclang-rt-14-dev)
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$OUT/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$ROOT/app" "$ROOT/tests/fuzz/fuzz_sgf.cpp" "$ROOT"/app/core/*.cpp -o "$OUT/fuzz_sgf"

cd "$OUT"
./fuzz_sgf -max_total_time="$SECONDS_TO_RUN" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict="$ROOT/tests/fuzz/sgf.dict" -artifact_prefix="$OUT/" -print_final_stats=1 \
  "$OUT/corpus" "$ROOT/tests/fuzz/seeds"
