#!/usr/bin/env bash
# Formats every tracked C++ file with the root .clang-format (Debian 12's clang-format 14).
# --check changes nothing: it lists the files that differ and fails when there is one (./test.sh runs it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
mode=(-i)
[[ "${1:-}" == "--check" ]] && mode=(--dry-run --Werror)
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -P "$(nproc)" -n 20 clang-format "${mode[@]}"
