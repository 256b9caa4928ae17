#!/usr/bin/env bash
# Shows a model: in the Java viewer window when a display is present, else rendered to a PNG
# with the offscreen render tool (saying so). Builds what it needs first.
#
#   bash scripts/quenbridge-view.sh [model] [environment package]
#
# The build tree is build/ beside the scripts (QUEN_BUILD_DIR overrides it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUEN_BUILD_DIR:-$root/build}
[ $# -eq 0 ] && set -- "$root/tests/data/carton/carton.dae"
model=$1
jdk=/usr/lib/jvm/java-17-openjdk-amd64

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi

name=$(basename "$model")
out=$build/${name%.*}.png
instead="rendering $model to $out instead"

# The render tool's picture of the model, lit by the environment package when one is named.
render() {
  cmake --build "$build" --target quenbridge-render quenbridge-info
  local tool=$build/tools/quenbridge-render options=(-o "$out")
  if [ $# -gt 1 ] && "$tool" --help 2>&1 | grep -q -- --environment; then
    options+=(--environment "$2")
  fi
  exec "$tool" "$1" "${options[@]}"
}

if [ -z "${DISPLAY:-}" ]; then
  echo "quenbridge-view: no display (DISPLAY is not set), so no window: $instead"
  render "$@"
fi

cmake --build "$build" --target quenbridge_java quenbridge-info
java=java
[ -x "$jdk/bin/java" ] && java=$jdk/bin/java
# Without a package of the user's the viewer lights the model with the studio package it ships.
echo "quenbridge-view: opening $model in the viewer (left drag: turn, right drag: turn the lighting," \
  "middle drag: pan, wheel: zoom, double-click: reset, E: environment, P: control panel)"
status=0
# Where the display is set but cannot be reached, the viewer says why in one line that ends
# with what happens instead, and exits 3.
"$java" "-Dquenbridge.noWindow=$instead" -Djava.library.path="$build" -jar "$build/quenbridge.jar" "$@" ||
  status=$?
[ "$status" -eq 3 ] && render "$@"
exit "$status"
