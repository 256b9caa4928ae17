#!/usr/bin/env bash
# Writes each fuzz target's seed corpus: build/fuzz tree's fuzz_<name>_seeds programs write
# into <out>/<name>/ (default build-fuzz/seeds). Seeds are made, never stored in the tree.
# usage: scripts/make-fuzz-seeds.sh [build-dir] [out-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
out=${2:-$build/seeds}
found=0
for writer in "$build"/fuzz/fuzz_*_seeds; do
  [ -x "$writer" ] || continue
  name=$(basename "$writer" _seeds)
  rm -rf "${out:?}/$name"
  mkdir -p "$out/$name"
  "$writer" "$out/$name"
  found=1
done
[ $found = 1 ] || { echo "make-fuzz-seeds: no seed writers under $build/fuzz (build target fuzz_all)" >&2; exit 1; }
