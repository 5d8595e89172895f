#!/usr/bin/env bash
# Builds everything (plug-in, standalone program, tests, benchmarks) and runs every test,
# then builds and runs the tests once more under AddressSanitizer and UBSan.
# TAVRO_SKIP_SANITIZERS=1 skips the second pass.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
build_dir=${TAVRO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release ${TAVRO_CMAKE_ARGS:-}
cmake --build "$build_dir" --parallel "$jobs"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"

if [ "${TAVRO_SKIP_SANITIZERS:-0}" != "1" ]; then
  asan_dir=${TAVRO_ASAN_BUILD_DIR:-build-asan}
  cmake -S . -B "$asan_dir" -DCMAKE_BUILD_TYPE=Release -DTAVRO_SANITIZE=ON -DTAVRO_BUILD_BENCH=OFF
  cmake --build "$asan_dir" --parallel "$jobs"
  ctest --test-dir "$asan_dir" --output-on-failure --parallel "$jobs"
fi
