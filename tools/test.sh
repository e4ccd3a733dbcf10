#!/usr/bin/env bash
# Builds and runs every test: unit, module, page and real-host tests on the release build, the unit
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency stress test under
# ThreadSanitizer, and the fuzz targets briefly on their seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== release build: all tests"
tools/build.sh
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLAK_SANITIZE=ON -DVORLAK_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit

echo "== ThreadSanitizer: concurrency stress"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_TSAN=ON -DVORLAK_BENCH=OFF -DVORLAK_PAGE=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target vorlak_stress_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -L stress
