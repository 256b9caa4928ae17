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
[ $# -eq 0 ] && set -- "$root/tests/data/carton/carton.obj"
model=$1
jdk=/usr/lib/jvm/java-17-openjdk-amd64

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi

if [ -n "${DISPLAY:-}" ]; then
  cmake --build "$build" --target quenbridge_java quenbridge-info
  java=java
  [ -x "$jdk/bin/java" ] && java=$jdk/bin/java
  # Without a package of the user's the model is lit by the plain studio package of the build.
  [ $# -eq 1 ] && set -- "$model" "$build/studio.env"
  echo "quenbridge-view: opening $model in the viewer (drag: turn, wheel: zoom, double-click: reset, E: environment)"
  exec "$java" -Djava.library.path="$build" -jar "$build/quenbridge.jar" "$@"
else
  cmake --build "$build" --target quenbridge-render quenbridge-info
  name=$(basename "$model")
  out=$build/${name%.*}.png
  echo "quenbridge-view: no display (DISPLAY is not set), so no window: rendering $model to $out instead"
  exec "$build/tools/quenbridge-render" "$model" -o "$out"
fi
