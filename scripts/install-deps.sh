#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the benchmarks need.
# Idempotent: does nothing when all packages are already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libgl-dev libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl1-mesa-dev
  libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  libx11-dev xvfb xauth x11-utils
  openjdk-17-jdk
  liblcms2-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libminizip-dev
  libutfcpp-dev libxml2-dev libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core
  locales
  # Checks and fuzzing: formatting, libFuzzer targets.
  clang clang-format libclang-rt-14-dev
  # Benchmark-only peers, never linked by the library.
  libtinyobjloader-dev libassimp-dev libopencv-dev
  # Trying the viewer as a user does on a private X server: a window manager, key presses,
  # screenshots, and a busy machine.
  openbox xdotool imagemagick stress-ng
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale: tests check that numbers written into GPU programs ignore the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "install-deps: generating de_DE.UTF-8"
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
