#!/usr/bin/env bash
# Installs every Debian package the client needs to build, test and run; only what is missing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang-14 libclang-rt-14-dev lld-14 git
  # script engine
  libluajit2-5.1-dev
  # window, input, EGL and GLES 2 (Mesa llvmpipe)
  libx11-dev libxcursor-dev libxrandr-dev libxi-dev libxtst-dev
  libegl-dev libgles-dev libegl1-mesa-dev libgles2-mesa-dev libgl1-mesa-dri
  # fonts
  libfreetype-dev fonts-dejavu-core
  # sound
  libopenal-dev libvorbis-dev libogg-dev
  # files, archives, compression, images
  libphysfs-dev libarchive-dev zlib1g-dev liblzma-dev libpng-dev
  # schemas
  libprotobuf-dev protobuf-compiler
  # crypto, network, HTTP, websockets
  libssl-dev libboost-dev libcpp-httplib-dev
  # script-reachable regular expressions
  libboost-regex-dev
  # data formats and helpers
  nlohmann-json3-dev libfmt-dev libspdlog-dev libabsl-dev libinih-dev libutfcpp-dev libqrcodegencpp-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
