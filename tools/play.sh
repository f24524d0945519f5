#!/bin/sh
# Plays the game with the leaderboard pointed at a local service on 127.0.0.1 that lives as
# long as the game. The board is kept in a "leaderboard" folder inside the game's data folder
# (the game's --data-dir when given, else $XDG_DATA_HOME/target-zero or
# ~/.local/share/target-zero), so scores stay from one session to the next; LB_DATA_DIR
# overrides it. Extra arguments go to the game (for example --headless --frames 600).
#   tools/play.sh [GAME ARGS...]        BUILD=build-other tools/play.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build}
case $build in /*) ;; *) build="$root/$build" ;; esac
for bin in "$build/target-zero" "$build/leaderboard_server"; do
  [ -x "$bin" ] || { echo "play.sh: $bin is missing; build first (tools/ci/build.sh)" >&2; exit 2; }
done

# The same folder the game picks for its preference store.
game_data=""
prev=""
for a in "$@"; do
  [ "$prev" = "--data-dir" ] && game_data=$a
  prev=$a
done
if [ -z "$game_data" ]; then
  if [ -n "${XDG_DATA_HOME:-}" ]; then game_data="$XDG_DATA_HOME/target-zero"
  elif [ -n "${HOME:-}" ]; then game_data="$HOME/.local/share/target-zero"
  else game_data="target-zero-data"
  fi
fi
board=${LB_DATA_DIR:-$game_data/leaderboard}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tz-play.XXXXXX")
chmod 700 "$tmp"
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A fresh private code for this session: 21 + 1 + 22 characters, letters, digits, a hyphen.
# It reaches the service through a file, so it is not in the process list.
pick() { LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c "$1"; }
code="$(pick 21)-$(pick 22)"
(umask 077 && printf '%s\n' "$code" >"$tmp/code")

: >"$tmp/server.out"  # the job below opens it only once it has forked
"$build/leaderboard_server" --host 127.0.0.1 --port 0 --code-file "$tmp/code" --data-dir "$board" \
  --access-log "$tmp/access.log" >"$tmp/server.out" 2>"$tmp/server.err" &
server=$!
port=""
i=0
while [ $i -lt 100 ]; do
  port=$(sed -n 's/^listening on \([0-9][0-9]*\)$/\1/p' "$tmp/server.out" || true)
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
  i=$((i + 1))
done
if [ -z "$port" ]; then
  echo "play.sh: the leaderboard service did not start: $(cat "$tmp/server.err")" >&2
  exit 1
fi

base="http://127.0.0.1:$port/lb/$code"
printf '{"LeaderBoardSample": {"PRIVATEURL": "%s", "PUBLICURL": "%s/pipe"}}\n' "$base" "$base" >"$tmp/settings.json"

status=0
"$build/target-zero" --settings "$tmp/settings.json" "$@" || status=$?
cleanup
trap - EXIT
exit $status
