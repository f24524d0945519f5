#!/usr/bin/env bash
# pack.sh ASSETS OUT: the folder that becomes the web asset pack: the native build's
# assets as they are (the music is Ogg Vorbis, small enough for a phone's download).
set -euo pipefail
rm -rf "$2"
cp -r "$1" "$2"
# Baked models (NAME.glb.baked) are left out: they would grow the download by more than
# the .glb files they stand for, which the page reads instead.
find "$2" \( -name '*.stamp' -o -name '*.baked' \) -delete
