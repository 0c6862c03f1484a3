#!/usr/bin/env bash
# Formats every C++ file of the tree (tracked, or new and not ignored) with the root .clang-format
# (Debian 12's clang-format 14).
# --check changes nothing: it lists the files that differ and fails when there is one (./test.sh runs it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
mode=(-i)
[[ "${1:-}" == "--check" ]] && mode=(--dry-run --Werror)
files=()
while IFS= read -r -d '' file; do
  [[ -f "$file" ]] && files+=("$file")  # a tracked file deleted but not yet staged is passed over
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 20 clang-format "${mode[@]}"
