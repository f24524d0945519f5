#!/usr/bin/env bash
# Builds the browser and node versions of the game into build-web/:
#   index.html, target-zero.js, target-zero.wasm, target-zero.data (the asset pack),
#   target-zero-node.js (+ its .wasm): the headless game for node.
# The wasm libraries are built once into build-web/sysroot and kept while
# tools/web/sysroot.sh stays the same. The assets come from the native build in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
OUT=$ROOT/build-web
JOBS=${JOBS:-6}
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"

tools/ci/deps.sh
PKGS="emscripten nodejs node-acorn dpkg-dev chromium vorbis-tools imagemagick python3-fonttools"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Debian's npm only where node came without one.
command -v npm >/dev/null || missing="$missing npm"
# The library sources come from Debian's source packages.
SRCLIST=/etc/apt/sources.list.d/target-zero-src.sources
if [ ! -f "$SRCLIST" ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$SRCLIST" >/dev/null
  missing="$missing "
fi
if [ -n "$missing" ]; then
  echo "installing:$missing"
  $SUDO apt-get update -qq
  [ -z "${missing// /}" ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
fi
export NODE_PATH=/usr/share/nodejs

# The browser test's driver, from npm.
if [ ! -d tools/web/node_modules/playwright-core ]; then
  (cd tools/web && npm install --no-audit --no-fund --silent >/dev/null)
fi

mkdir -p "$OUT"
recipe=$(sha256sum tools/web/sysroot.sh | cut -c1-16)
if [ "$(cat "$OUT/sysroot/.recipe" 2>/dev/null)" != "$recipe" ]; then
  rm -rf "$OUT/sysroot" "$OUT/src"/build-*
  JOBS=$JOBS tools/web/sysroot.sh "$OUT/sysroot"
  echo "$recipe" >"$OUT/sysroot/.recipe"
fi

# The generated assets (sounds, textures, models, music) from the native build.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build --target tz_assets -j"$JOBS" >/dev/null

emcmake cmake -S . -B "$OUT/game" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTZ_WEB_SYSROOT="$OUT/sysroot" \
  -DTZ_WEB_ASSETS="$ROOT/build/assets" -DTZ_WEB_OUT="$OUT" >/dev/null
cmake --build "$OUT/game" -j"$JOBS"
cp tools/web/index.html "$OUT/index.html"
echo "build-web: $(cd "$OUT" && ls index.html target-zero.js target-zero.wasm target-zero.data target-zero-node.js | tr '\n' ' ')"
