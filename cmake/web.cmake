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

# Exceptions carry data errors to main(), as on the desktop.
# The compiler warns that its coroutines live in std::experimental in this library: known.
add_compile_options(-fexceptions -Wall -Wextra -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# The header-only packages, through links: /usr/include itself would bring the host's C
# library in ahead of emscripten's.
set(TZ_WEB_HDR ${CMAKE_BINARY_DIR}/hdr)
file(MAKE_DIRECTORY ${TZ_WEB_HDR})
foreach(h nlohmann glm tiny_gltf.h bullet recastnavigation)
  file(CREATE_LINK /usr/include/${h} ${TZ_WEB_HDR}/${h} SYMBOLIC)
endforeach()
add_library(tz_web_libs INTERFACE)
target_include_directories(tz_web_libs SYSTEM INTERFACE ${TZ_WEB_HDR}/bullet
  ${TZ_WEB_HDR}/recastnavigation /usr/include/stb ${TZ_WEB_HDR})
target_link_libraries(tz_web_libs INTERFACE ${S}/lib/libbullet.a ${S}/lib/librecast.a)

file(GLOB_RECURSE TZ_WEB_CORE CONFIGURE_DEPENDS
  src/engine/*.cpp src/platform/*.cpp src/state/*.cpp src/frontend/*.cpp src/level/*.cpp
  src/audio/*.cpp src/ads/*.cpp src/dressing/*.cpp src/frameworks/*.cpp src/backends/headless/*.cpp
  src/app/*.cpp)
list(FILTER TZ_WEB_CORE EXCLUDE REGEX "src/app/(main|game|backends_[a-z]*|main_loop[a-z_]*)\\.cpp$")
add_library(tz_web_core OBJECT ${TZ_WEB_CORE} src/backends/web/library_impls.cpp)
target_include_directories(tz_web_core PUBLIC src)
target_link_libraries(tz_web_core PUBLIC tz_web_libs)

# The headless game for node: the real file system, blocking loops, exit codes.
add_executable(target-zero-node src/app/main.cpp src/app/game.cpp src/app/backends_web.cpp
  src/app/main_loop.cpp src/backends/web/fetch_http.cpp)
target_link_libraries(target-zero-node PRIVATE tz_web_core)
target_compile_definitions(target-zero-node PRIVATE TZ_BUILD_ASSETS="${TZ_WEB_ASSETS}")
target_link_options(target-zero-node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=4MB -sFETCH=1)
set_target_properties(target-zero-node PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TZ_WEB_OUT})

# The page's program: the desktop backend on SDL2, WebGL2 and Web Audio.
file(GLOB_RECURSE TZ_WEB_DESKTOP CONFIGURE_DEPENDS src/backends/desktop/*.cpp)
list(FILTER TZ_WEB_DESKTOP EXCLUDE REGEX "module_entry\\.cpp$")
add_executable(target-zero src/app/main.cpp src/app/game.cpp src/app/backends_web.cpp
  src/app/main_loop_web.cpp src/backends/web/fetch_http.cpp src/backends/web/web_page.cpp ${TZ_WEB_DESKTOP})
target_link_libraries(target-zero PRIVATE tz_web_core ${S}/lib/libimgui.a ${S}/lib/libSDL2_mixer.a
  ${S}/lib/libSDL2.a ${S}/lib/libfreetype.a)
target_include_directories(target-zero PRIVATE ${CMAKE_SOURCE_DIR}/cmake/web-include ${S}/include/SDL2
  ${S}/include/imgui ${S}/include/freetype2)
target_compile_definitions(target-zero PRIVATE TZ_HAVE_DESKTOP=1 TZ_BUILD_ASSETS="/assets")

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
target_link_options(target-zero PRIVATE -sENVIRONMENT=web -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2 -sFETCH=1 -lidbfs.js -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB
  -sTOTAL_STACK=4MB -sEXPORTED_RUNTIME_METHODS=@${CMAKE_BINARY_DIR}/runtime.json
  -sEXPORTED_FUNCTIONS=@${CMAKE_BINARY_DIR}/exported.json
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/js_library.json
  --pre-js ${CMAKE_SOURCE_DIR}/tools/web/pre.js --preload-file ${TZ_WEB_PACK}@/assets)
set_target_properties(target-zero PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TZ_WEB_OUT}
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/pre.js)
