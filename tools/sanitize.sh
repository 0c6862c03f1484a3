#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan and runs
# the whole suite there. Reports inside libraries we do not build are suppressed in
# tools/sanitizer.supp (LeakSanitizer) and tools/ubsan.supp, each with its reason. Usage: tools/sanitize.sh [ctest arguments...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DQUORVEL_SANITIZE=ON -DQUORVEL_BUILD_BENCH=OFF
cmake --build "$ROOT/build-asan" --parallel "${QUORVEL_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizer.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/tools/ubsan.supp"
cd "$ROOT/build-asan"
ctest --output-on-failure --parallel "${QUORVEL_TEST_JOBS:-4}" --timeout 600 "$@"
