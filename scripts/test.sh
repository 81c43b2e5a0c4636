#!/usr/bin/env bash
# Builds everything and runs every test twice: in the normal build, and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz target for the seconds
# of fuzz/default_seconds, or for FUZZ_SECONDS (scripts/fuzz.sh runs them longer). Every build
# treats the warnings of the project's own code as errors. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs="${JOBS:-$(nproc)}"

run_build() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" -DREELBOX_REQUIRE_TESTS=ON -DREELBOX_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run_build build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DREELBOX_SANITIZE=ON
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DREELBOX_FUZZ=ON -DREELBOX_WERROR=ON \
  -DREELBOX_FUZZ_SECONDS="${FUZZ_SECONDS:-}"
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
echo "all tests passed"
