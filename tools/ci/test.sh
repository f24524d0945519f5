#!/usr/bin/env bash
# Builds everything (a warning is an error) and runs every test, the fuzz targets briefly,
# then the threaded suites and the end-to-end scripts again under ThreadSanitizer, and
# last the format check (tools/ci/format.sh). TZ_JOBS caps the parallel jobs (default: all
# cores).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/ci/build.sh
(cd build && ctest --output-on-failure -j"${TZ_JOBS:-$(nproc)}") | tee build/ctest.log
# The browser build: the scripts and the bot under node, the page in headless Chromium.
tools/ci/test-web.sh | tee build/web.log
# Every fuzz target for 15 s, all at once, everything instrumented; fails on a finding.
tools/ci/fuzz.sh 15
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTZ_SANITIZE=thread -DTZ_DESKTOP=OFF >/dev/null
cmake --build build-tsan --target tz_tests target-zero -j"${TZ_JOBS:-$(nproc)}"
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tools/ci/tsan.supp"
build-tsan/tz_tests --gtest_filter='*Threads*:AdNet*:HttpTest*:EngineFrame.Events*' | tee build-tsan/threads.log
# The scripts quit with replies and ad events in flight: the shutdown order is tested here.
(cd build-tsan && ctest -R '^script\.' --output-on-failure -j"${TZ_JOBS:-$(nproc)}") | tee build-tsan/scripts.log
tools/ci/format.sh --check
# Reached only when everything passed (set -e).
main=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build/ctest.log)
threads=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' build-tsan/threads.log)
scripts=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' build-tsan/scripts.log)
web=$(sed -n 's/^web: \([0-9]*\) passed.*/\1/p' build/web.log)
echo "test: $((main + threads + scripts + web)) passed, 0 failed"
