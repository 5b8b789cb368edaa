#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the release build of the app, server, tools and benchmarks; one sanitizer
# build (address and undefined behaviour) in which every test runs, unit,
# GL, end-to-end and slow; and the fuzz targets for a short run each. Prints
# the time each step took. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${BRINDLE_JOBS:-$(nproc)}"

timings=()
started=$SECONDS
step() {
  local name="$1"
  shift
  printf '\n==== %s ====\n' "$name"
  local t0=$SECONDS
  "$@"
  local took=$((SECONDS - t0))
  printf -- '---- %s: %d min %02d s\n' "$name" $((took / 60)) $((took % 60))
  timings+=("$(printf '%-34s %3d min %02d s' "$name" $((took / 60)) $((took % 60)))")
}

release_build() {
  cmake --preset release -DBRINDLE_WERROR=ON >/dev/null
  cmake --build --preset release -j "$jobs"
}

sanitizer_build() {
  cmake --preset asan -DBRINDLE_WERROR=ON >/dev/null
  cmake --build --preset asan -j "$jobs"
}

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unit_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --preset asan -j "$jobs" -LE 'e2e|gpu'
}

# The GL driver (Mesa, loaded and unloaded at run time) keeps a few blocks that
# the leak checker cannot attribute; GL tests run with every other check on.
gl_tests() {
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --preset asan -j "$jobs" -L gpu \
    --no-tests=ignore
}

# End-to-end scripts that take screenshots carry the gpu label as well and run
# with the GL tests.
e2e_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --preset asan -j "$jobs" -L e2e -LE gpu \
    --no-tests=ignore
}

fuzz_runs() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  bash scripts/fuzz-smoke.sh build/fuzz "${BRINDLE_FUZZ_SECONDS:-10}"
}

step "install dependencies" bash scripts/install-deps.sh
step "release build" release_build
step "sanitizer build" sanitizer_build
step "unit tests (sanitizers)" unit_tests
step "GL tests (sanitizers)" gl_tests
step "end-to-end scripts (sanitizers)" e2e_tests
step "fuzz build and short runs" fuzz_runs

printf '\n==== all passed ====\n'
printf '%s\n' "${timings[@]}"
total=$((SECONDS - started))
printf '%-34s %3d min %02d s\n' "total" $((total / 60)) $((total % 60))
