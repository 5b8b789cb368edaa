#!/usr/bin/env bash
# Installs what is missing, builds everything (release, sanitizer and fuzz
# builds) and runs the whole test suite. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${BRINDLE_JOBS:-$(nproc)}"

bash scripts/install-deps.sh

step() { printf '\n==== %s ====\n' "$*"; }

step "release build"
cmake --preset default -DBRINDLE_WERROR=ON >/dev/null
cmake --build --preset default -j "$jobs"

step "release tests"
ctest --preset default -j "$jobs"

step "sanitizer build"
cmake --preset asan -DBRINDLE_WERROR=ON >/dev/null
cmake --build --preset asan -j "$jobs"

step "sanitizer tests"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --preset asan -j "$jobs" -LE 'e2e|slow|gpu'
# The GL driver (Mesa, loaded and unloaded at run time) keeps a few blocks that
# the leak checker cannot attribute; GL tests run with every other check on.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --preset asan -j "$jobs" -L gpu -LE 'e2e|slow' \
  --no-tests=ignore

step "fuzz build and short runs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash scripts/fuzz-smoke.sh build/fuzz "${BRINDLE_FUZZ_SECONDS:-10}"

step "all passed"
