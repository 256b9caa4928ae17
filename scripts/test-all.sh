#!/usr/bin/env bash
# Runs every test: the plain build, the ASan+UBSan build (which also holds the fuzz targets), the
# TSan build of the thread suites, and a short run of every fuzz target. Each phase prints its wall
# time ("phase: NAME: N s"), and a table of them closes the sanitizer part, so the budget shows in
# every run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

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
phases=()
# phase NAME COMMAND...: runs the command, prints its wall time; a failure marks the run failed
# and the next phases still run, so one report shows every tree.
phase() {
  local name=$1; shift
  echo "== $name"
  local start=$SECONDS rc=0
  "$@" || rc=$?
  local line
  line=$(printf 'phase: %-34s %5d s%s' "$name:" $((SECONDS - start)) "$([ $rc = 0 ] || echo "  (FAILED)")")
  echo "$line"
  phases+=("$line")
  [ $rc = 0 ] || status=1
}

build_tree() { # dir, cmake args..., [-- build targets...]
  local dir=$1; shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=("$@")
  cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$JOBS" ${targets[@]:+--target "${targets[@]}"}
}

source_checks() { bash scripts/check-layers.sh && bash scripts/check-format.sh | tail -n 20; }
phase "source checks" source_checks

# The plain tree: every library, test, tool and benchmark (benchmarks build only here, so they
# cannot rot); line tables suffice for its reports.
phase "plain build" build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
# One clang tree with ASan+UBSan and libFuzzer's coverage: the tests run in it, and the fuzz targets
# link the same instrumented libraries instead of a tree of their own.
export CC=clang CXX=clang++
phase "ASan+UBSan build (tests, fuzz)" build_tree build-asan -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1" \
  -DQUEN_SANITIZE=address -DQUEN_FUZZ=ON -DQUEN_BENCH=OFF -DQUEN_WERROR=OFF
unset CC CXX
# ThreadSanitizer runs only the thread suites; its test programs hold just the files that have one.
tsan_targets=$(grep -rlE 'TEST(_F|_P)?\([A-Za-z0-9_]*Threads,' tests | cut -d/ -f2 | sort -u | sed 's/^/test_/')
# shellcheck disable=SC2086
phase "TSan build (thread suites)" build_tree build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" -DQUEN_SANITIZE=thread -DQUEN_BENCH=OFF -- $tsan_targets

asan_tests() { (cd build-asan && ctest -j "$JOBS" --timeout 600); }
tsan_tests() { (cd build-tsan && ctest -j "$JOBS" --timeout 600 -R 'Threads\.'); }
phase "ASan+UBSan run" asan_tests
phase "TSan run (thread suites)" tsan_tests
phase "fuzz targets (seeds, then 10 s each)" bash scripts/fuzz.sh -b build-asan -t 10

echo "== phase times"
printf '%s\n' "${phases[@]}"
echo "phase: total before the plain run: $SECONDS s"
# The plain run last: its CTest summary (and its own time) closes the output.
echo "== plain run"
(cd build && ctest -j "$JOBS" --timeout 600) || status=1
exit $status
