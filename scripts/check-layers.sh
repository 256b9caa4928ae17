#!/usr/bin/env bash
# Fails when a file under src/<layer> or tests/<layer> includes a header of a layer above its own.
# Order, bottom first; a layer may include its own headers and those of the layers before it.
set -euo pipefail
cd "$(dirname "$0")/.."
LAYERS=(platform core imaging threedio scene render shaders sceneio viewer)
declare -A rank
for i in "${!LAYERS[@]}"; do rank[${LAYERS[$i]}]=$i; done
bad=0
for top in src tests; do
  for layer in "${LAYERS[@]}"; do
    [ -d "$top/$layer" ] || continue
    while IFS=: read -r file line text; do
      inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
      [ -n "${rank[$inc]+x}" ] || continue
      if [ "${rank[$inc]}" -gt "${rank[$layer]}" ]; then
        echo "layers: $file:$line: $layer includes $inc, a layer above it"
        bad=1
      fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$top/$layer" --include='*.h' --include='*.cpp' --include='*.c' || true)
  done
done
[ $bad -eq 0 ] && echo "layers: no file includes a layer above its own"
exit $bad
