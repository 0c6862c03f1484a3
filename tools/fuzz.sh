#!/usr/bin/env bash
# Builds the libFuzzer target for parseSgf and decodeSgfBytes with clang and the address and
# undefined-behaviour sanitizers, and runs it for the given number of seconds (default 300).
# Not part of CI. A finding is written to build-fuzz/crash-*; add it as a test case in
# tests/core/ and as a seed in tests/fuzz/seeds/.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_TO_RUN="${1:-300}"
OUT="$ROOT/build-fuzz"

# clang and libFuzzer's runtime are installed here rather than in tools/packages.txt: CI does not fuzz.
missing=()
for pkg in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$OUT/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$ROOT/app" "$ROOT/tests/fuzz/fuzz_sgf.cpp" "$ROOT"/app/core/*.cpp -o "$OUT/fuzz_sgf"

cd "$OUT"
./fuzz_sgf -max_total_time="$SECONDS_TO_RUN" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict="$ROOT/tests/fuzz/sgf.dict" -artifact_prefix="$OUT/" -print_final_stats=1 \
  "$OUT/corpus" "$ROOT/tests/fuzz/seeds"
