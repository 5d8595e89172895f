#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the standalone program need.
# Does nothing (and needs no network) when they are all present already.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  googletest libgtest-dev
  juce-modules-source
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libflac-dev libvorbis-dev libogg-dev zlib1g-dev
  xvfb xauth x11-utils python3 fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
