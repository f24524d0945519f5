#!/usr/bin/env bash
# pack.sh ASSETS OUT: the folder that becomes the web asset pack: the native build's
# assets, with the music at half the rate in mono (the full WAVs are 12.7 MB, too much
# for a phone's download).
set -euo pipefail
rm -rf "$2"
cp -r "$1" "$2"
find "$2" -name '*.stamp' -delete
for f in "$1"/music/*.wav; do
  python3 "$(dirname "$0")/shrink_wav.py" "$f" "$2/music/$(basename "$f")"
done
