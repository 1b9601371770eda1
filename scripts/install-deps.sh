#!/usr/bin/env bash
# Installs every Debian package that building, testing and running KNURL needs.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source juce-tools lv2-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
  libflac-dev libogg-dev libvorbis-dev libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter xvfb xauth x11-utils imagemagick
  clang libclang-rt-14-dev clang-format-14
  # pluginval's build (JUCE's LADSPA host), the DAW tests (Ardour 7, their WAV checks), and the
  # install and package tests (dpkg-shlibdeps, the menu entry's and the manual page's checks)
  ladspa-sdk ardour python3 dpkg-dev desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
