#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info); a warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/ci/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j"${TZ_JOBS:-$(nproc)}"
