#!/usr/bin/env bash
# Runs every test: the plain build, the ASan+UBSan build and the TSan build of the thread-heavy tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

JOBS=$(nproc)
export CCACHE_BASEDIR="$PWD"
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan.supp"

status=0
run() { echo "== $*"; "$@" || status=1; }

configure_build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUEN_SANITIZE=address -DQUEN_BENCH=OFF
configure_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUEN_SANITIZE=thread -DQUEN_BENCH=OFF

echo "== sanitizer run (ASan+UBSan)"
(cd build-asan && ctest -j "$JOBS" --timeout 600) || status=1
echo "== thread sanitizer run (thread-heavy tests)"
(cd build-tsan && ctest -j "$JOBS" --timeout 600 -R 'Threads\.') || status=1
echo "== plain run"
(cd build && ctest -j "$JOBS" --timeout 600) || status=1
exit $status
