#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ccache
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libopus-dev libsndfile1-dev libexpat1-dev
    lame flac vorbis-tools opus-tools
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libcurl4-gnutls-dev nlohmann-json3-dev
    fonts-open-sans
    dpf-source
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils imagemagick xdotool openbox libxfixes-dev libxtst-dev
    valgrind
    pulseaudio pulseaudio-utils libasound2-plugins espeak-ng sox bc
    clang libclang-rt-14-dev llvm-14
    qtractor jackd2
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
