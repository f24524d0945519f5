#!/usr/bin/env bash
# The browser build's tests: every end-to-end script and the level 1 bot under node,
# desktop recordings replayed under node, and the page in headless Chromium at a phone's
# size. Builds with tools/ci/build-web.sh first (the wasm libraries are kept between runs).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
tools/ci/build-web.sh
OUT=$ROOT/build-web/test
rm -rf "$OUT"; mkdir -p "$OUT"
# run_script.cmake starts one program: a wrapper starts node with the game.
NODEBIN=$OUT/target-zero-node
printf '#!/bin/sh\nexec node --no-experimental-fetch --stack-size=8192 %s "$@"\n' "$ROOT/build-web/target-zero-node.js" >"$NODEBIN"
chmod +x "$NODEBIN"
passed=0 failed=0 skipped=0
result() {  # NAME RC [LOG]
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); echo "ok   $1"
  else failed=$((failed + 1)); echo "FAIL $1"; [ -n "${3:-}" ] && tail -8 "$3" | cut -c1-300; fi
}
# Scripts that cannot pass under node yet, and why. They still run: one that starts to
# pass is reported, so it can come off the list.
declare -A KNOWN=()

# The scripts, a few at a time.
export NODEBIN OUT ROOT
ls tests/scripts/*.tz | xargs -P "${JOBS:-4}" -I{} sh -c \
  'n=$(basename {} .tz); cmake -DBIN="$NODEBIN" -DSCRIPT={} -DWORK="$OUT/$n" -P tests/run_script.cmake \
     >"$OUT/$n.log" 2>&1; echo $? >"$OUT/$n.rc"'
for rc in "$OUT"/*.rc; do
  n=$(basename "$rc" .rc)
  if [ -n "${KNOWN[$n]:-}" ]; then
    skipped=$((skipped + 1))
    if [ "$(cat "$rc")" -eq 0 ]; then echo "SKIP: node script.$n passes now: take it off the known list"
    else echo "SKIP: node script.$n: ${KNOWN[$n]}"; fi
    continue
  fi
  result "node script.$n" "$(cat "$rc")" "$OUT/$n.log"
done

set +e
"$NODEBIN" --headless --autoplay 1 --data-dir "$OUT/autoplay" >"$OUT/autoplay.log" 2>&1
rc=$?
set -e
grep -q "^level 1: won" "$OUT/autoplay.log" || rc=1
result "node --autoplay 1 ($(tail -1 "$OUT/autoplay.log"))" $rc "$OUT/autoplay.log"

# Desktop recordings played back under node: every state hash must agree. Level 1's bot
# run, and level 15's, a long fight with many enemies (physics, crowds, ragdolls). A
# playback that parts names the first frame whose state differs.
replay_check() {  # NAME AUTOPLAY-ARGS...
  local name=$1 rc=0
  shift
  # A lost run is as good a recording as a won one.
  build/target-zero --headless "$@" --data-dir "$OUT/rec-$name" --record "$OUT/$name.tzr" >"$OUT/rec-$name.log" 2>&1 || true
  "$NODEBIN" --headless --replay "$OUT/$name.tzr" >"$OUT/replay-$name.log" 2>&1 || rc=$?
  grep -q "every state hash equal" "$OUT/replay-$name.log" || rc=1
  result "desktop recording $name replays under node ($(tail -1 "$OUT/replay-$name.log" | cut -c1-200))" $rc \
    "$OUT/replay-$name.log"
}
replay_check bot-level1 --autoplay 1
replay_check bot-level15 --autoplay 15

# A leaderboard service of the test's own (the code is the one in the game's settings);
# the page reaches it through /lb/ on its own origin.
build/leaderboard_server --port 0 --data-dir "$OUT/board" --code 0000000000000000000000-000000000000000000000 \
  --access-log off >"$OUT/board.log" 2>&1 &
board=$!
trap 'kill $board 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q "^listening on" "$OUT/board.log" && break; sleep 0.1; done
board_port=$(sed -n 's/^listening on \([0-9]*\).*/\1/p' "$OUT/board.log")

# The page, served on a free port of the loopback.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 tools/web/serve.py --port "$port" --leaderboard "http://127.0.0.1:$board_port" >"$OUT/serve.log" 2>&1 &
server=$!
trap 'kill $server $board 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/index.html" >/dev/null && break; sleep 0.1; done
set +e
node tests/web/page_test.mjs "http://127.0.0.1:$port/" "$OUT/page" tests/web/reference/menu.png >"$OUT/page.log" 2>&1
rc=$?
set -e
cat "$OUT/page.log"
result "page in headless Chromium" $rc

echo "web: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
