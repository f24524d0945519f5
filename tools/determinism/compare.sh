#!/usr/bin/env bash
# Builds the fingerprint (fingerprint.h) with every compiler, standard library and
# instruction set at hand, the browser's (em++, run under node) among them, and checks
# that each prints the same hashes as the plain native build. Usage: compare.sh [WORKDIR]
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WORK="${1:-$(mktemp -d)}"
mkdir -p "$WORK/include"
# glm alone on the include path: em++ must not see the host's C headers.
ln -sfn "$(dirname "$(find /usr/include -maxdepth 2 -name glm.hpp -path '*glm*' | head -1)")" "$WORK/include/glm"
SRC=("$ROOT/tools/determinism/fingerprint.cpp" "$ROOT/src/engine/portable_math.cpp" "$ROOT/src/engine/math.cpp")
FLAGS=(-std=c++20 -ffp-contract=off -I"$ROOT/src" -I"$ROOT" -isystem "$WORK/include")

build() {  # NAME RUNNER COMPILER ARGS...
  local name=$1 runner=$2
  shift 2
  if "$@" "${FLAGS[@]}" "${SRC[@]}" -o "$WORK/$name.bin" >"$WORK/$name.log" 2>&1; then
    $runner "$WORK/$name.bin" >"$WORK/$name.out" 2>>"$WORK/$name.log" || echo "failed to run" >>"$WORK/$name.log"
  else
    rm -f "$WORK/$name.bin"
  fi
}

names=(reference)
build reference "" g++ -O2 &
if command -v em++ >/dev/null && command -v node >/dev/null; then
  names+=(wasm)
  NODE_PATH=/usr/share/nodejs build wasm "node --no-experimental-fetch" em++ -O2 &
fi
names+=(gcc-O0)
build gcc-O0 "" g++ -O0 &
if grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo; then
  names+=(gcc-fma)
  build gcc-fma "" g++ -O2 -mfma -mavx2 &
fi
if command -v clang++-14 >/dev/null && [ -e /usr/lib/llvm-14/include/c++/v1/vector ]; then
  names+=(clang-libc++)
  build clang-libc++ "" clang++-14 -O2 -stdlib=libc++ &
fi
wait

status=0
if [ ! -s "$WORK/reference.out" ]; then
  echo "the reference build failed:"
  cat "$WORK/reference.log"
  exit 1
fi
for n in "${names[@]:1}"; do
  if [ ! -s "$WORK/$n.out" ]; then
    echo "$n: did not build or run:"
    cat "$WORK/$n.log"
    status=1
  elif ! diff -q "$WORK/reference.out" "$WORK/$n.out" >/dev/null; then
    echo "$n: differs from g++ -O2 in"
    diff "$WORK/reference.out" "$WORK/$n.out" | sed -n 's/^> /  /p'
    status=1
  else
    echo "$n: same as g++ -O2"
  fi
done
cat "$WORK/reference.out"
if [ $status -eq 0 ] && [[ ! " ${names[*]} " =~ " wasm " ]]; then
  echo "SKIP: em++ or node not installed (tools/ci/deps.sh installs them): the browser's build was not compared"
fi
exit $status
