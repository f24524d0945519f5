#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/ci/build.sh
cd build && ctest --output-on-failure -j"$(nproc)"
