#!/usr/bin/env bash
# The C++ sources against .clang-format: --check (the default) fails listing each file
# that differs, --fix rewrites them. Extra arguments narrow it to those files or folders.
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:---check}
case "$mode" in
  --check | --fix) shift $(($# > 0 ? 1 : 0)) ;;
  *) echo "usage: tools/ci/format.sh [--check|--fix] [PATH...]" >&2; exit 2 ;;
esac
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(src tests bench fuzz tools)
mapfile -t files < <(find "${paths[@]}" -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' \) | sort)
[ ${#files[@]} -gt 0 ] || exit 0
if [ "$mode" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P 6 -n 16 clang-format -i
  exit 0
fi
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
# clang-format names each file that differs in its "file:line:col: error" lines.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  { xargs -0 -P "$jobs" -n 16 clang-format --dry-run --Werror 2>&1 || true; } |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${bad[@]}" >&2
  echo "format: ${#bad[@]} of ${#files[@]} files differ (tools/ci/format.sh --fix)" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted"
