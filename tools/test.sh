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
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLAK_SANITIZE=ON -DVORLAK_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs" -L unit

echo "== ThreadSanitizer: concurrency stress"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_TSAN=ON -DVORLAK_BENCH=OFF -DVORLAK_PAGE=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target vorlak_stress_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure --no-tests=error -L stress

echo "== Fuzz targets (libFuzzer, Clang 14), briefly, from the committed seed corpus"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLAK_FUZZ=ON \
  -DVORLAK_SANITIZE=ON -DVORLAK_PAGE=OFF -DVORLAK_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target vorlak_fuzz_read_state vorlak_fuzz_vst3_set_state
for target in read_state vst3_set_state; do
  # A scratch corpus first, so the committed seeds are never rewritten.
  mkdir -p "build-fuzz/corpus-$target"
  "build-fuzz/fuzz/vorlak_fuzz_$target" -max_total_time=20 -timeout=10 -print_final_stats=1 \
    "build-fuzz/corpus-$target" "fuzz/corpus/$target" 2>&1 | tail -n 3
done

echo "All test stages passed."
