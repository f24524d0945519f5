#!/usr/bin/env bash
# Builds the C/C++ libraries the game links to wasm, from Debian's source packages, into
# SYSROOT (lib/, include/, lib/cmake|pkgconfig). Lean on purpose: only the parts the game
# links, -O2, no tests, examples or tools. build-web.sh reruns this when this file changes.
set -euo pipefail
SYSROOT=$1
SRC=$SYSROOT/../src
mkdir -p "$SYSROOT" "$SRC"
SYSROOT=$(cd "$SYSROOT" && pwd) SRC=$(cd "$SRC" && pwd)
JOBS=${JOBS:-6}
export CFLAGS="-O2" CXXFLAGS="-O2"

# One folder per package: apt-get source unpacks into the current folder.
fetch() {
  local pkg=$1 dir
  dir=$(find "$SRC" -maxdepth 1 -type d -name "$2-*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$SRC" && apt-get source -qq "$pkg" >/dev/null 2>&1)
    dir=$(find "$SRC" -maxdepth 1 -type d -name "$2-*" | head -1)
  fi
  [ -n "$dir" ] || { echo "sysroot: no source for $pkg" >&2; exit 1; }
  echo "$dir"
}

cmake_lib() {
  local src=$1 name=$2; shift 2
  emcmake cmake -S "$src" -B "$SRC/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$SYSROOT" -DCMAKE_PREFIX_PATH="$SYSROOT" -DCMAKE_FIND_ROOT_PATH="$SYSROOT" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$SRC/build-$name.log" 2>&1 || { tail -30 "$SRC/build-$name.log"; exit 1; }
  cmake --build "$SRC/build-$name" -j"$JOBS" >>"$SRC/build-$name.log" 2>&1 || { tail -30 "$SRC/build-$name.log"; exit 1; }
  cmake --install "$SRC/build-$name" >>"$SRC/build-$name.log" 2>&1
}

# SDL2: the emscripten video, audio, events and joystick drivers only.
sdl=$(fetch libsdl2 libsdl2)
cmake_lib "$sdl" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
  -DSDL_PTHREADS=OFF -DSDL_DISKAUDIO=OFF -DSDL_DUMMYAUDIO=OFF -DSDL_OFFSCREEN=OFF \
  -DSDL_VULKAN=OFF -DSDL_RENDER=OFF -DSDL_LOCALE=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_HAPTIC=OFF

# SDL2_mixer: WAV and Ogg (its own stb_vorbis), nothing else.
mixer=$(fetch libsdl2-mixer libsdl2-mixer)
cmake_lib "$mixer" mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON \
  -DSDL2_DIR="$SYSROOT/lib/cmake/SDL2"

# FreeType for Dear ImGui's glyphs: no compression or image libraries.
ft=$(fetch freetype freetype)
cmake_lib "$ft" freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# Bullet: collision, dynamics and the linear maths; no demos, extras or tests.
bullet=$(fetch bullet bullet)
cmake_lib "$bullet" bullet -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
  -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_SOFTBODY=OFF

# Recast, Detour, DetourCrowd, as the desktop's: 32-bit poly refs.
recast=$(fetch recastnavigation recastnavigation)
cmake_lib "$recast" recast -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF \
  -DRECASTNAVIGATION_EXAMPLES=OFF

# Dear ImGui: the core, the FreeType builder and the SDL2 and OpenGL ES 3 backends.
imgui=$(fetch imgui imgui)
out=$SRC/build-imgui
mkdir -p "$out" "$SYSROOT/include/imgui/backends" "$SYSROOT/include/imgui/misc/freetype"
objs=()
for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
  misc/freetype/imgui_freetype.cpp backends/imgui_impl_sdl.cpp backends/imgui_impl_opengl3.cpp; do
  o=$out/$(basename "$f" .cpp).o
  em++ -O2 -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$imgui" -I"$SYSROOT/include" -I"$SYSROOT/include/SDL2" \
    -I"$SYSROOT/include/freetype2" -c "$imgui/$f" -o "$o"
  objs+=("$o")
done
rm -f "$SYSROOT/lib/libimgui.a"
emar rcs "$SYSROOT/lib/libimgui.a" "${objs[@]}"
cp "$imgui"/imgui.h "$imgui"/imconfig.h "$imgui"/imgui_internal.h "$imgui"/imstb_*.h "$SYSROOT/include/imgui/"
cp "$imgui"/misc/freetype/imgui_freetype.h "$SYSROOT/include/imgui/misc/freetype/"
cp "$imgui"/backends/imgui_impl_sdl.h "$imgui"/backends/imgui_impl_opengl3.h "$SYSROOT/include/imgui/backends/"
echo "sysroot: done in $SYSROOT"
