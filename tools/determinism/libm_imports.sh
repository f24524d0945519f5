#!/usr/bin/env bash
# Fails when the game's binary takes a transcendental function (sinf, atan2, pow...) from
# the C library: each platform's C library rounds those its own way, so such a call in the
# game's code or in the physics and navigation code it links would part a replay between
# the desktop and the browser. Exact functions (sqrt, fmod, floor, ldexp...) are fine.
# Usage: libm_imports.sh BINARY
set -euo pipefail
names='sin|cos|tan|sincos|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|exp10|expm1'
names="$names|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|lgamma|tgamma"
found=$(nm -D --undefined-only "$1" | awk '{print $NF}' | sed 's/@.*//' |
  grep -E "^(__)?($names)[fl]?(_finite)?$" | sort -u | tr '\n' ' ' || true)
# Its shared libraries' maths would go unchecked: only the C and C++ runtimes, the model
# and image readers, whose results never reach the game's state, and the data-file parser
# (its numbers are correctly rounded, as the browser build's parser's are) may be shared.
others=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
  grep -vE '^(libc|libm|libstdc\+\+|libgcc_s|lib[atu]san|libtinygltf|libstb|libsimdjson)\.so' | tr '\n' ' ' || true)
if [ -n "$others" ]; then
  echo "$1 links shared libraries whose maths is not checked: $others"
  exit 1
fi
if [ -n "$found" ]; then
  echo "$1 calls the C library for: $found"
  echo "(game code: tz::pmath; library code: a macro in src/engine/libm_redirect.h)"
  exit 1
fi
echo "no transcendental functions from the C library in $1"
