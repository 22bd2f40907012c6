#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, test and run Norva Corvel.
# Runs as root, or through sudo when it is available.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev
  libgtest-dev libbenchmark-dev
  libfftw3-dev  # the convolutions' transforms
  libeigen3-dev libspectra-dev  # boardgen
  lv2-dev sordi xvfb xauth xdotool imagemagick desktop-file-utils  # host and install tests
  lilv-utils jalv jackd2 help2man man-db  # LV2 in a real host, the renderer's manual page
  parallel  # the recipe for rendering a collection on many machines (docs/batch.md)
  clang-tidy  # the static analysis of the continuous integration
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
