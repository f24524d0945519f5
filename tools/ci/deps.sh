#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
set -euo pipefail
PKGS="build-essential cmake ninja-build pkg-config libsdl2-dev libsdl2-mixer-dev libgl1-mesa-dri
libegl1-mesa libgles2-mesa xvfb xauth libepoxy-dev libstb-dev libimgui-dev libfreetype-dev
fonts-dejavu-core fluidsynth timgm6mb-soundfont vorbis-tools libbullet-dev librecast-dev libcurl4-openssl-dev libcpp-httplib-dev
nlohmann-json3-dev libsimdjson-dev libglm-dev libtinygltf-dev libgtest-dev libgmock-dev libbenchmark-dev python3
python3-numpy clang-14 libclang-rt-14-dev libsqlite3-dev libpq-dev postgresql
emscripten nodejs libc++-14-dev libc++abi-14-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
