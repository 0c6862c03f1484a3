#!/usr/bin/env bash
# Shared by run.sh and test.sh: install the Debian packages the build needs (when missing), then
# configure and build into ./build with CMake and Ninja. QUORVEL_TARGETS (blank-separated) builds only
# those targets; QUORVEL_JOBS limits the build's jobs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

install_packages() {
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$ROOT/tools/packages.txt"
  if ((${#missing[@]})); then
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja "$@"
  local targets=()
  for target in ${QUORVEL_TARGETS:-}; do targets+=(--target "$target"); done
  cmake --build "$ROOT/build" --parallel "${QUORVEL_JOBS:-$(nproc)}" "${targets[@]}"
}

install_packages
build "$@"
