#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what .clang-format makes of it.
# The files are checked in batches on every core: one process per file cost minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 1; }
report=$(git ls-files -z '*.cpp' '*.h' '*.c' |
  xargs -0 -n 40 -P "$(nproc)" clang-format --dry-run --Werror 2>&1 >/dev/null |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u || true)
if [ -n "$report" ]; then
  while IFS= read -r f; do
    echo "format: $f differs from .clang-format (run clang-format -i $f)"
  done <<<"$report"
  exit 1
fi
echo "format: every file matches .clang-format"
