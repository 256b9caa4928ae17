#!/usr/bin/env bash
# Runs every test: the plain build, the ASan+UBSan build, the TSan build of the thread-heavy tests,
# and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

echo "== source checks"
bash scripts/check-layers.sh
bash scripts/check-format.sh | tail -n 20

JOBS=$(nproc)
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CTEST_OUTPUT_ON_FAILURE=1
# The sanitizer's tracking of dynamically loaded libraries' thread-local blocks guesses a block's
# bounds from a header this C library does not write; when a block lands where the guess applies
# (the GL driver's and its compiler's blocks, as the heap happens to fall) the leak check at exit
# scans a wild range and dies. Without that tracking the blocks are still found through the
# threads' own descriptors.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan.supp"

status=0

configure_build() { # dir, cmake args..., -- build targets...
  local dir=$1; shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=("$@")
  cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}

# Line tables are enough for sanitizer reports and keep the trees small and quick to build.
configure_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure_build build-asan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" \
  -DQUEN_SANITIZE=address -DQUEN_BENCH=OFF
# ThreadSanitizer runs only the thread-heavy suites: build just the test programs that hold them.
tsan_targets=$(grep -rlE 'TEST(_F|_P)?\([A-Za-z0-9_]*Threads,' tests | cut -d/ -f2 | sort -u | sed 's/^/test_/')
configure_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  -DQUEN_SANITIZE=thread -DQUEN_BENCH=OFF -- $tsan_targets

echo "== sanitizer run (ASan+UBSan)"
(cd build-asan && ctest -j "$JOBS" --timeout 600) || status=1
echo "== thread sanitizer run (thread-heavy tests)"
(cd build-tsan && ctest -j "$JOBS" --timeout 600 -R 'Threads\.') || status=1
echo "== fuzz targets (seeds, then 10 s each)"
bash scripts/fuzz.sh -t 10 || status=1
# The plain run last: its CTest summary closes the output.
echo "== plain run"
(cd build && ctest -j "$JOBS" --timeout 600) || status=1
exit $status
