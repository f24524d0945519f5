#!/usr/bin/env bash
# Builds the fuzz targets with clang, everything instrumented (ASan, UBSan, coverage),
# into build-fuzz/ and runs all of them in parallel for SECONDS each (default 600).
# Fails when any target finds a crash, a leak, undefined behaviour, a timeout or a
# runaway allocation; the input is kept as build-fuzz/findings/<target>/crash-*.
# Prints each target's coverage (edges) at the start and at the end.
#   tools/ci/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true
jobs=${TZ_FUZZ_JOBS:-6}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTZ_SANITIZE=fuzzer -DTZ_DESKTOP=OFF \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 >/dev/null
cmake --build build-fuzz --target tz_fuzzers -j"$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

out=build-fuzz/fuzz-runs
rm -rf "$out"
mkdir -p "$out"
pids=()
for t in "${targets[@]}"; do
  # New inputs go to the work corpus; the seeds in fuzz/corpus/ are only read.
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0" \
    "build-fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$out/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  rc=0
  wait "${pids[$i]}" || rc=$?
  rm -rf "/dev/shm/tz-fuzz-${pids[$i]}"
  start=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$out/$t.log" | head -1)
  end=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' "$out/$t.log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$out/$t.log")
  printf '%-24s edges %6s -> %-6s runs %s\n' "$t" "${start:-?}" "${end:-?}" "${runs:-?}"
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "fuzz: $t found a fault (exit $rc); log $out/$t.log:"
    grep -m1 -E '^==[0-9]+==ERROR|runtime error|ALARM|out-of-memory|deadly signal' "$out/$t.log" || tail -5 "$out/$t.log"
  fi
done
exit "$failed"
