#!/usr/bin/env bash
# Builds and runs the benchmarks (all, or those named) from an optimised build.
#
# Settings (environment):
#   QUEN_BENCH_TIME_LIMIT  seconds one program may run before it is stopped and reported as
#                          failed (default 3600)
#   QUEN_BENCH_JOBS        parallel build jobs (default 4)
# Every program runs even when an earlier one fails or runs out of time; the script then lists
# the failures and exits non-zero.
#
# Each program gets a temporary folder of its own (TMPDIR points into it, and the programs put
# their generated scenes and images there), removed when the program ends, whether it exits,
# fails or is stopped at the time limit, together with every process the program started; also
# when this script is interrupted.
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

group=""      # the running program's process group (timeout leads it)
run_folder="" # the running program's temporary folder
# Stops whatever is left of the running program's process group and removes its folder.
finish_run() {
    if [ -n "$group" ]; then
        kill -KILL -- "-$group" 2>/dev/null || true
        group=""
    fi
    if [ -n "$run_folder" ]; then
        rm -rf -- "$run_folder"
        run_folder=""
    fi
}
trap finish_run EXIT
trap 'finish_run; exit 130' INT
trap 'finish_run; exit 143' TERM HUP

failed=()
start=$SECONDS
for n in "${names[@]}"; do
    echo "== $n"
    began=$SECONDS
    status=0
    run_folder=$(mktemp -d "${TMPDIR:-/tmp}/quen-bench-run-XXXXXX")
    # timeout leads a process group of its own holding the program and all it starts; at the
    # limit it signals the whole group (KILL 30 s after TERM).
    TMPDIR=$run_folder timeout --kill-after=30 "$limit" build-bench/bench/"$n" &
    group=$!
    wait "$group" || status=$?
    finish_run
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
