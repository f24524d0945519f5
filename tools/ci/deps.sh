#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when some are missing.
set -euo pipefail
PKGS="build-essential cmake ninja-build pkg-config libsdl2-dev libsdl2-mixer-dev libgl1-mesa-dri
libegl1-mesa libgles2-mesa xvfb xauth libepoxy-dev libstb-dev libimgui-dev libfreetype-dev
fonts-dejavu-core fluidsynth timgm6mb-soundfont vorbis-tools libcurl4-openssl-dev libcpp-httplib-dev
nlohmann-json3-dev libsimdjson-dev libglm-dev libtinygltf-dev libgtest-dev libgmock-dev libbenchmark-dev python3
python3-numpy clang-14 libclang-rt-14-dev libsqlite3-dev libpq-dev postgresql
emscripten nodejs libc++-14-dev libc++abi-14-dev dpkg-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ -n "$missing" ]; then
  echo "installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi

# Physics and navigation are compiled from Debian's source packages, natively as in the
# browser, so both builds run the same code (docs/determinism.md): unpacked into build-deps/.
DEPS=$(cd "$(dirname "$0")/../.." && pwd)/build-deps
SRCLIST=/etc/apt/sources.list.d/target-zero-src.sources
for pkg in bullet recastnavigation; do
  ls -d "$DEPS/$pkg"-[0-9]*/ >/dev/null 2>&1 && continue
  if [ ! -f "$SRCLIST" ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$SRCLIST" >/dev/null
    $SUDO apt-get update -qq
  fi
  mkdir -p "$DEPS"
  echo "fetching the source of $pkg"
  # A source list added by an earlier, interrupted run may still lack its index.
  (cd "$DEPS" && apt-get source -qq "$pkg" >"$DEPS/$pkg.log" 2>&1) ||
    { $SUDO apt-get update -qq && (cd "$DEPS" && apt-get source -qq "$pkg" >"$DEPS/$pkg.log" 2>&1); } ||
    { cat "$DEPS/$pkg.log" >&2; exit 1; }
done
