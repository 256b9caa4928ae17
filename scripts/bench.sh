#!/usr/bin/env bash
# Builds and runs the benchmarks (all, or those named) from an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUEN_TESTS=OFF >/dev/null
cmake --build build-bench
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd build-bench/bench && ls bench_* 2>/dev/null))
for n in "${names[@]}"; do echo "== $n"; build-bench/bench/"$n"; done
