# The browser build (target-zero.js/.wasm/.data and the page) and the headless game for
# node (target-zero-node.js), with emscripten. The C/C++ libraries come from the sysroot
# that tools/web/sysroot.sh builds; the header-only ones from the Debian packages.
set(TZ_WEB_SYSROOT "" CACHE PATH "wasm libraries built by tools/web/sysroot.sh")
set(TZ_WEB_ASSETS "" CACHE PATH "the native build's assets/")
set(TZ_WEB_OUT "${CMAKE_BINARY_DIR}" CACHE PATH "where the page and programs go")
if(NOT TZ_WEB_SYSROOT OR NOT TZ_WEB_ASSETS)
  message(FATAL_ERROR "the web build needs -DTZ_WEB_SYSROOT and -DTZ_WEB_ASSETS (tools/ci/build-web.sh)")
endif()
set(S ${TZ_WEB_SYSROOT})

# Exceptions carry data errors to main(), as on the desktop. Node's game uses wasm's own
# exceptions, which cost nothing until one is thrown; emscripten's JavaScript exceptions
# (-fexceptions) send every call that may throw through a trampoline, a slower frame. The
# page keeps those: it leaves main() by unwinding to the browser's event loop, and under
# wasm exceptions that unwinding runs main()'s destructors, the game's among them.
# The compiler warns that its coroutines live in std::experimental in this library: known.
add_compile_options(-Wall -Wextra -Wno-deprecated-experimental-coroutine)
set(TZ_WEB_EH_NODE -fwasm-exceptions)
set(TZ_WEB_EH_PAGE -fexceptions)
# -O2 for the code; each program's link then optimises the whole for what it needs.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# The header-only packages, through links: /usr/include itself would bring the host's C
# library in ahead of emscripten's.
set(TZ_WEB_HDR ${CMAKE_BINARY_DIR}/hdr)
file(MAKE_DIRECTORY ${TZ_WEB_HDR})
foreach(h nlohmann glm tiny_gltf.h)
  file(CREATE_LINK /usr/include/${h} ${TZ_WEB_HDR}/${h} SYMBOLIC)
endforeach()
add_library(tz_web_libs INTERFACE)
target_include_directories(tz_web_libs SYSTEM INTERFACE /usr/include/stb ${TZ_WEB_HDR})
# Physics and navigation from the same sources and flags as the native build.
include(${CMAKE_SOURCE_DIR}/cmake/third_party.cmake)

file(GLOB_RECURSE TZ_WEB_CORE CONFIGURE_DEPENDS
  src/engine/*.cpp src/platform/*.cpp src/state/*.cpp src/frontend/*.cpp src/level/*.cpp
  src/audio/*.cpp src/ads/*.cpp src/dressing/*.cpp src/frameworks/*.cpp src/backends/headless/*.cpp
  src/app/*.cpp)
list(FILTER TZ_WEB_CORE EXCLUDE REGEX "src/app/(main|game|backends_[a-z]*|main_loop[a-z_]*)\\.cpp$")
# The game's code twice: for speed in node's headless game, and for size in the page,
# which is a phone's download (-Oz inlines and unrolls less).
foreach(core tz_web_core tz_web_core_small)
  add_library(${core} OBJECT ${TZ_WEB_CORE} src/backends/web/library_impls.cpp)
  target_include_directories(${core} PUBLIC src)
  target_link_libraries(${core} PUBLIC tz_web_libs)
endforeach()
target_link_libraries(tz_web_core PUBLIC bullet::bullet recast::recast)
target_link_libraries(tz_web_core_small PUBLIC tz_bullet_small tz_recast_small)
target_compile_options(tz_web_core PUBLIC ${TZ_WEB_EH_NODE})
# -flto: the page's link sees the whole game and drops what no path reaches.
target_compile_options(tz_web_core_small PUBLIC ${TZ_WEB_EH_PAGE} -flto PRIVATE -Oz)

# The headless game for node: the real file system, blocking loops, exit codes.
add_executable(target-zero-node src/app/main.cpp src/app/game.cpp src/app/backends_web.cpp
  src/app/main_loop.cpp src/backends/web/fetch_http.cpp)
target_link_libraries(target-zero-node PRIVATE tz_web_core)
target_compile_definitions(target-zero-node PRIVATE TZ_BUILD_ASSETS="${TZ_WEB_ASSETS}")
target_link_options(target-zero-node PRIVATE ${TZ_WEB_EH_NODE} -O3 -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB -sFETCH=1)
set_target_properties(target-zero-node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TZ_WEB_OUT})

# The page's program: the desktop backend on SDL2, WebGL2 and Web Audio.
file(GLOB_RECURSE TZ_WEB_DESKTOP CONFIGURE_DEPENDS src/backends/desktop/*.cpp)
list(FILTER TZ_WEB_DESKTOP EXCLUDE REGEX "module_entry\\.cpp$")
add_executable(target-zero src/app/main.cpp src/app/game.cpp src/app/backends_web.cpp
  src/app/main_loop_web.cpp src/backends/web/fetch_http.cpp src/backends/web/web_page.cpp ${TZ_WEB_DESKTOP})
target_link_libraries(target-zero PRIVATE tz_web_core_small ${S}/lib/libimgui.a ${S}/lib/libSDL2_mixer.a
  ${S}/lib/libSDL2.a)
target_compile_options(target-zero PRIVATE -Oz)
target_include_directories(target-zero PRIVATE ${CMAKE_SOURCE_DIR}/cmake/web-include ${S}/include/SDL2
  ${S}/include/imgui)
# TZ_UI_STB_FONTS: the UI's font atlas from ImGui's own rasteriser; FreeType would add a
# third of a megabyte to the download for hinting a phone's screen hardly shows.
target_compile_definitions(target-zero PRIVATE TZ_HAVE_DESKTOP=1 TZ_BUILD_ASSETS="/assets" TZ_UI_STB_FONTS=1)

# The asset pack (tools/web/pack.sh).
set(TZ_WEB_PACK ${CMAKE_BINARY_DIR}/pack)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/pack.stamp
  COMMAND ${CMAKE_SOURCE_DIR}/tools/web/pack.sh ${TZ_WEB_ASSETS} ${TZ_WEB_PACK}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/pack.stamp
  DEPENDS ${TZ_WEB_ASSETS}/generated.stamp ${CMAKE_SOURCE_DIR}/tools/web/pack.sh COMMENT "Packing assets")
add_custom_target(tz_web_pack DEPENDS ${CMAKE_BINARY_DIR}/pack.stamp)
add_dependencies(target-zero tz_web_pack)
# Settings with a '$' or a list go through a file: CMake would mangle them on the line.
file(WRITE ${CMAKE_BINARY_DIR}/exported.json "[\"_main\",\"_tzWebTextActive\",\"_tzWebText\",\"_tzWebKey\"]")
# SDL's audio driver calls these from its JavaScript.
file(WRITE ${CMAKE_BINARY_DIR}/js_library.json "[\"$autoResumeAudioContext\",\"$dynCall\"]")
file(WRITE ${CMAKE_BINARY_DIR}/runtime.json "[\"FS\",\"IDBFS\",\"ccall\"]")
# -Oz: the page is a phone's download.
target_link_options(target-zero PRIVATE ${TZ_WEB_EH_PAGE} -flto -Oz -sENVIRONMENT=web -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2 -sFETCH=1 -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sTOTAL_STACK=4MB -sEXPORTED_RUNTIME_METHODS=@${CMAKE_BINARY_DIR}/runtime.json
  -sEXPORTED_FUNCTIONS=@${CMAKE_BINARY_DIR}/exported.json
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/js_library.json
  --pre-js ${CMAKE_SOURCE_DIR}/tools/web/pre.js --preload-file ${TZ_WEB_PACK}@/assets)
# The pack and pre.js go into the link's output: a change to either links again.
set_target_properties(target-zero PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TZ_WEB_OUT}
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/tools/web/pre.js;${CMAKE_BINARY_DIR}/pack.stamp")
