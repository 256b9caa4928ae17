#!/usr/bin/env bash
# Builds and runs the benchmarks (all, or those named) from an optimised build.
#
# Settings (environment):
#   QUEN_BENCH_TIME_LIMIT  seconds one program may run before it is stopped and reported as
#                          failed (default 3600)
#   QUEN_BENCH_JOBS        parallel build jobs (default 4)
# Every program runs even when an earlier one fails or runs out of time; the script then lists
# the failures and exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${QUEN_BENCH_TIME_LIMIT:-3600}
jobs=${QUEN_BENCH_JOBS:-4}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUEN_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for program in build-bench/bench/bench_*; do
        [ -f "$program" ] && [ -x "$program" ] && names+=("$(basename "$program")")
    done
fi
failed=()
start=$SECONDS
for n in "${names[@]}"; do
    echo "== $n"
    began=$SECONDS
    status=0
    timeout --kill-after=30 "$limit" build-bench/bench/"$n" || status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "!! $n did not finish within $limit s (QUEN_BENCH_TIME_LIMIT) and was stopped" >&2
        failed+=("$n (time limit)")
    elif [ "$status" -ne 0 ]; then
        echo "!! $n failed with status $status" >&2
        failed+=("$n (status $status)")
    fi
    echo "== $n: $((SECONDS - began)) s"
done
echo "== all: $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    printf '!! failed: %s\n' "${failed[@]}" >&2
    exit 1
fi
