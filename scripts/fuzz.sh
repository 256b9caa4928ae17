#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in their own clang tree (build-fuzz), makes their seed
# corpora, runs each target over its seeds and then fuzzes it for a fixed time.
#   bash scripts/fuzz.sh                 # every target, 10 s each (what CI runs)
#   bash scripts/fuzz.sh -t 600          # every target, 10 minutes each
#   bash scripts/fuzz.sh -t 3600 fuzz_png_loader fuzz_jpeg_loader
#   bash scripts/fuzz.sh -b build-asan   # targets of a tree configured with -DQUEN_FUZZ=ON already
# New inputs that reach new code are kept in build-fuzz/corpus/<name>; crashes, leaks and
# oversized allocations are written to build-fuzz/findings/<name>/ and fail the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=10
build=build-fuzz
own_tree=1
while getopts "t:b:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    b) build=$OPTARG; own_tree=0 ;;
    *) echo "usage: $0 [-t seconds] [-b fuzz-tree] [fuzz_<name>...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
export CCACHE_BASEDIR="$PWD"
if [ $own_tree = 1 ]; then
  # Warnings only clang gives do not stop the fuzz tree; the gcc trees hold -Werror.
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" \
    -DQUEN_FUZZ=ON -DQUEN_TESTS=OFF -DQUEN_BENCH=OFF -DQUEN_WERROR=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs" --target fuzz_all
bash scripts/make-fuzz-seeds.sh "$build"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/fuzz/fuzz_*; do
    case $program in *_seeds) continue ;; esac
    [ -x "$program" ] && targets+=("$(basename "$program")")
  done
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# A small input must never make the engine allocate much: a single allocation above this
# many megabytes is a finding. Inputs may grow to the size of a small real file (without a
# bound libFuzzer keeps them as small as the largest seed), so costs that multiply show.
limits=(-malloc_limit_mb=256 -rss_limit_mb=1536 -timeout=10 -max_len=65536)
status=0
for target in "${targets[@]}"; do
  program="$build/fuzz/$target"
  seeds="$build/seeds/$target"
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="$build/findings/$target.log"
  start=$(date +%s)
  # The model file targets load files that name other files: the path-escape tokens help the
  # fuzzer make names that try to leave the model's folder.
  options=("${limits[@]}")
  case $target in fuzz_*_file) options+=("-dict=$PWD/fuzz/path-escape.dict") ;; esac
  if "$program" "${options[@]}" -runs=0 "$seeds" >"$log" 2>&1 &&
     "$program" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$findings/" \
       "$corpus" "$seeds" >>"$log" 2>&1; then
    result="no findings"
  else
    result="FINDING (see $log)"
    status=1
  fi
  runs=$(grep -oE '^(#[0-9]+|Done [0-9]+ runs)' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo "?")
  echo "fuzz: $target: $(( $(date +%s) - start )) s, $runs runs, $(ls "$corpus" | wc -l) corpus files, $result"
done
exit $status
