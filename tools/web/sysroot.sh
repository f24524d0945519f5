#!/usr/bin/env bash
# Builds the C/C++ libraries the game links to wasm, from Debian's source packages, into
# SYSROOT (lib/, include/, lib/cmake|pkgconfig). Lean on purpose: only the parts the game
# links, -O2, no tests, examples or tools. build-web.sh reruns this when this file changes.
# Bullet and Recast/Detour are not here: the game's CMake builds them, natively and for
# wasm alike, from the sources tools/ci/deps.sh fetches (cmake/third_party.cmake).
set -euo pipefail
SYSROOT=$1
SRC=$SYSROOT/../src
mkdir -p "$SYSROOT" "$SRC"
SYSROOT=$(cd "$SYSROOT" && pwd) SRC=$(cd "$SRC" && pwd)
JOBS=${JOBS:-6}
# Linking runs node, which needs the packaged parser.
export NODE_PATH=/usr/share/nodejs

# One folder per package: apt-get source unpacks into the current folder.
fetch() {
  local pkg=$1 dir
  dir=$(find "$SRC" -maxdepth 1 -type d -name "$2-[0-9]*" | head -1)
  if [ -z "$dir" ]; then
    (cd "$SRC" && apt-get source -qq "$pkg" >/dev/null 2>&1)
    dir=$(find "$SRC" -maxdepth 1 -type d -name "$2-[0-9]*" | head -1)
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

# Compiles the given sources (in parallel) into lib/libNAME.a; FLAGS are compiler options.
# The libraries below need no configure step on emscripten (SDL has a fixed config for
# it), and a configure step costs minutes of compiler checks.
compile_one() {
  local f=$1 o
  o=$OBJ/$(echo "$f" | md5sum | cut -c1-16).o
  case "$f" in *.c) emcc -O2 $FLAGS -c "$f" -o "$o" ;; *) em++ -O2 $FLAGS -c "$f" -o "$o" ;; esac
}
export -f compile_one
archive() {
  local name=$1
  export FLAGS=$2 OBJ=$SRC/obj-$1
  shift 2
  rm -rf "$OBJ"; mkdir -p "$OBJ"
  printf '%s\n' "$@" | xargs -P "$JOBS" -I{} bash -c 'compile_one "$1"' _ {} ||
    { echo "sysroot: $name failed" >&2; exit 1; }
  rm -f "$SYSROOT/lib/lib$name.a"
  emar rcs "$SYSROOT/lib/lib$name.a" "$OBJ"/*.o
}
mkdir -p "$SYSROOT/lib" "$SYSROOT/include"

# SDL2: its emscripten video, audio, events and joystick drivers.
sdl=$(fetch libsdl2 libsdl2)
archive SDL2 "-I$sdl/include -Wno-everything" \
  "$sdl"/src/*.c "$sdl"/src/atomic/*.c "$sdl"/src/audio/*.c "$sdl"/src/audio/emscripten/*.c \
  "$sdl"/src/audio/dummy/*.c "$sdl"/src/audio/disk/*.c "$sdl"/src/cpuinfo/*.c "$sdl"/src/dynapi/*.c \
  "$sdl"/src/events/*.c "$sdl"/src/file/*.c "$sdl"/src/filesystem/emscripten/*.c "$sdl"/src/haptic/*.c \
  "$sdl"/src/haptic/dummy/*.c "$sdl"/src/hidapi/SDL_hidapi.c "$sdl"/src/joystick/*.c \
  "$sdl"/src/joystick/emscripten/*.c "$sdl"/src/joystick/virtual/*.c "$sdl"/src/loadso/dlopen/*.c \
  "$sdl"/src/locale/*.c "$sdl"/src/locale/emscripten/*.c "$sdl"/src/misc/*.c "$sdl"/src/misc/emscripten/*.c \
  "$sdl"/src/power/*.c "$sdl"/src/power/emscripten/*.c "$sdl"/src/render/*.c "$sdl"/src/render/software/*.c \
  "$sdl"/src/sensor/*.c "$sdl"/src/sensor/dummy/*.c "$sdl"/src/stdlib/*.c "$sdl"/src/thread/*.c \
  "$sdl"/src/thread/generic/*.c "$sdl"/src/timer/*.c "$sdl"/src/timer/unix/*.c "$sdl"/src/video/*.c \
  "$sdl"/src/video/emscripten/*.c "$sdl"/src/video/yuv2rgb/*.c
mkdir -p "$SYSROOT/include/SDL2"
cp "$sdl"/include/*.h "$SYSROOT/include/SDL2/"

# SDL2_mixer: WAV and Ogg (its own stb_vorbis), nothing else.
mixer=$(fetch libsdl2-mixer libsdl2-mixer)
archive SDL2_mixer "-I$SYSROOT/include/SDL2 -I$mixer/include -I$mixer/src -I$mixer/src/codecs -DMUSIC_WAV \
  -DMUSIC_OGG -DOGG_USE_STB -Wno-everything" "$mixer"/src/*.c "$mixer"/src/codecs/music_wav.c \
  "$mixer"/src/codecs/music_ogg_stb.c "$mixer"/src/codecs/load_aiff.c "$mixer"/src/codecs/load_voc.c \
  "$mixer"/src/codecs/mp3utils.c
cp "$mixer"/include/SDL_mixer.h "$SYSROOT/include/SDL2/"

# FreeType for Dear ImGui's glyphs: no compression or image libraries.
ft=$(fetch freetype freetype)
cmake_lib "$ft" freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

# Dear ImGui: the core, the FreeType builder and the SDL2 and OpenGL ES 3 backends.
imgui=$(fetch imgui imgui)
out=$SRC/build-imgui
mkdir -p "$out" "$SYSROOT/include/imgui/backends"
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
cp "$imgui"/misc/freetype/imgui_freetype.h "$SYSROOT/include/imgui/"
cp "$imgui"/backends/imgui_impl_sdl.h "$imgui"/backends/imgui_impl_opengl3.h "$SYSROOT/include/imgui/backends/"
echo "sysroot: done in $SYSROOT"
