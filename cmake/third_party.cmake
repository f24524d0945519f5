# Bullet and Recast/Detour/DetourCrowd, compiled from Debian's source packages into static
# libraries, by the native and the browser build alike (docs/determinism.md). Debian's
# shared libraries and a wasm build of the same code would call two C libraries' sinf,
# atan2f, powf... and round apart in the last bit, so a replay would part a few hundred
# frames in. Here both builds compile one source tree with the same definitions and
# floating-point flags, and every transcendental call in that code (also the inline ones in
# its headers, compiled into the game's files) goes to the game's own routines.
# tools/ci/deps.sh fetches the sources (`apt-get source`) into TZ_THIRD_PARTY_SRC.
set(TZ_THIRD_PARTY_SRC ${CMAKE_SOURCE_DIR}/build-deps CACHE PATH
  "unpacked Debian sources of bullet and recastnavigation (tools/ci/deps.sh)")
function(tz_third_party_dir var pattern)
  file(GLOB dirs LIST_DIRECTORIES true ${TZ_THIRD_PARTY_SRC}/${pattern})
  list(FILTER dirs EXCLUDE REGEX "\\.(tar\\..*|dsc)$")
  list(SORT dirs)
  list(POP_BACK dirs dir)
  if(NOT dir OR NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "no ${pattern} in ${TZ_THIRD_PARTY_SRC}: run tools/ci/deps.sh")
  endif()
  set(${var} ${dir} PARENT_SCOPE)
endfunction()
tz_third_party_dir(TZ_BULLET_SRC "bullet-[0-9]*")
tz_third_party_dir(TZ_RECAST_SRC "recastnavigation-[0-9]*")

# Included first into every file that compiles their code or their headers.
set(TZ_LIBM_REDIRECT ${CMAKE_SOURCE_DIR}/src/engine/libm_redirect.h)

# Only what the game links: rigid bodies and collision (no soft bodies, multi-bodies,
# vehicles, characters, GImpact, task scheduler), and Recast, Detour and DetourCrowd.
file(GLOB_RECURSE TZ_BULLET_SOURCES
  ${TZ_BULLET_SRC}/src/LinearMath/*.cpp
  ${TZ_BULLET_SRC}/src/BulletCollision/BroadphaseCollision/*.cpp
  ${TZ_BULLET_SRC}/src/BulletCollision/CollisionDispatch/*.cpp
  ${TZ_BULLET_SRC}/src/BulletCollision/CollisionShapes/*.cpp
  ${TZ_BULLET_SRC}/src/BulletCollision/NarrowPhaseCollision/*.cpp
  ${TZ_BULLET_SRC}/src/BulletDynamics/ConstraintSolver/*.cpp
  ${TZ_BULLET_SRC}/src/BulletDynamics/Dynamics/*.cpp)
list(FILTER TZ_BULLET_SOURCES EXCLUDE REGEX "/TaskScheduler/")
file(GLOB TZ_RECAST_SOURCES ${TZ_RECAST_SRC}/Recast/Source/*.cpp ${TZ_RECAST_SRC}/Detour/Source/*.cpp
  ${TZ_RECAST_SRC}/DetourCrowd/Source/*.cpp)

# One copy of each; the browser build makes a second, smaller one for the page.
macro(tz_third_party_libs suffix)
  add_library(tz_bullet${suffix} STATIC ${TZ_BULLET_SOURCES})
  target_include_directories(tz_bullet${suffix} SYSTEM PUBLIC ${TZ_BULLET_SRC}/src)
  add_library(tz_recast${suffix} STATIC ${TZ_RECAST_SOURCES})
  target_include_directories(tz_recast${suffix} SYSTEM PUBLIC ${TZ_RECAST_SRC}/Recast/Include
    ${TZ_RECAST_SRC}/Detour/Include ${TZ_RECAST_SRC}/DetourCrowd/Include)
  foreach(lib tz_bullet${suffix} tz_recast${suffix})
    # Single precision and no SIMD paths (btScalar.h picks none off Apple and Windows), as
    # Debian's x86-64 build; 32-bit polygon references in Detour, as Debian's.
    target_compile_options(${lib} PUBLIC "SHELL:-include ${TZ_LIBM_REDIRECT}")
    target_compile_options(${lib} PRIVATE -ffp-contract=off -fno-fast-math -w)
    set_target_properties(${lib} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  endforeach()
endmacro()
tz_third_party_libs("")
if(EMSCRIPTEN)
  # The page's copy: smaller code (60 kB less gzipped than -O2); node's headless game keeps
  # the faster -O2 copy. Under the flags above the optimiser may not change a float result,
  # and the contraction flag rides in the bitcode.
  tz_third_party_libs(_small)
  target_compile_options(tz_bullet_small PRIVATE -Oz -flto)
  target_compile_options(tz_recast_small PRIVATE -Oz -flto)
endif()
# Their maths is the engine's (engine/portable_math.cpp): every program that links them
# links the engine's objects.
add_library(bullet::bullet ALIAS tz_bullet)
add_library(recast::recast ALIAS tz_recast)
