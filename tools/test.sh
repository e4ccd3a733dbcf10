#!/usr/bin/env bash
# Builds and runs every test: unit, module, page and real-host tests on the release build, the unit
# tests, the editor's repeated quits and the widest page sizes again under AddressSanitizer and
# UndefinedBehaviorSanitizer (with float-cast-overflow), the concurrency stress test under
# ThreadSanitizer (and the strict-host race patterns and the AAX editor's threads, with the modules
# built instrumented), and the fuzz targets briefly on their seed corpus. The configurations are the
# presets of CMakePresets.json; warnings are errors in all of them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== release build: all tests"
tools/build.sh
ctest --preset release -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit tests, the editor's repeated quits, the widest page sizes"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

echo "== ThreadSanitizer: concurrency stress, the strict-host race patterns and the AAX editor's threads"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan

echo "== Fuzz targets (libFuzzer, Clang 14), briefly, from the committed seed corpus"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
# Every target that has a seed corpus.
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  # A scratch corpus first, so the committed seeds are never rewritten.
  mkdir -p "build-fuzz/corpus-$target"
  "build-fuzz/fuzz/vorlak_fuzz_$target" -max_total_time=20 -timeout=10 -print_final_stats=1 \
    "build-fuzz/corpus-$target" "fuzz/corpus/$target" 2>&1 | tail -n 3
done

echo "All test stages passed."
