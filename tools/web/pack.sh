#!/usr/bin/env bash
# pack.sh ASSETS OUT: the folder that becomes the web asset pack, made from the native
# build's assets for a phone's download; the desktop's assets stay as they are.
# - sounds as Ogg Vorbis where that is smaller (the game reads "x.wav" from "x.ogg"),
# - the ground textures and their relief maps at half size (a phone's screen shows no more),
# - the UI font cut down to the characters the game draws, the unused bold face left out,
# - the leaderboard on the page's own origin (/lb/, which serve.py passes on),
# - only the splash and the menu checked before the first frame: the other scenes when
#   first loaded, behind their loading card (the desktop checks these same files at start).
set -euo pipefail
IN=$1 OUT=$2
rm -rf "$OUT"
cp -r "$IN" "$OUT"
# Baked models (NAME.glb.baked) are left out: they would grow the download by more than
# the .glb files they stand for, which the page reads instead.
find "$OUT" \( -name '*.stamp' -o -name '*.baked' \) -delete

# Sounds: quality 3 is transparent for these effects; a clip too short to gain keeps its WAV.
for wav in "$OUT"/sounds/*.wav; do
  ogg=${wav%.wav}.ogg
  oggenc -Q -q 3 -o "$ogg" "$wav"
  if [ "$(stat -c %s "$ogg")" -lt "$(stat -c %s "$wav")" ]; then rm "$wav"; else rm "$ogg"; fi
done

# Ground textures, 512 px in the desktop's assets. ImageMagick by its full name: another
# program called convert may come first on the PATH.
for png in "$OUT"/textures/ground*.png; do
  convert-im6.q16 "$png" -filter Box -resize 50% -define png:compression-level=9 "$png.tmp.png"
  mv "$png.tmp.png" "$png"
done

# The UI builds its atlas from these ranges only (backends/desktop/ui_draw.cpp). Debian's
# python, where the font tools are installed.
rm -f "$OUT/fonts/DejaVuSans-Bold.ttf"
/usr/bin/python3 -m fontTools.subset "$OUT/fonts/DejaVuSans.ttf" --unicodes=U+0020-024F,U+0370-03FF,U+0400-04FF,U+2010-2044,U+20AC \
  --layout-features='*' --output-file="$OUT/fonts/DejaVuSans.sub.ttf"
mv "$OUT/fonts/DejaVuSans.sub.ttf" "$OUT/fonts/DejaVuSans.ttf"

python3 - "$OUT" <<'EOF'
import json, re, sys


def rewrite(path, change):
    with open(path) as f:
        data = json.load(f)
    change(data)
    with open(path, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")


def board_on_page_origin(settings):
    board = settings["LeaderBoardSample"]
    for key in ("PRIVATEURL", "PUBLICURL"):
        board[key] = re.sub(r"^https?://[^/]+", "", board[key])


def menu_first(build):
    build["checkAtFirstLoad"] = [s for s in build["scenes"] if s not in ("Splash", "MainMenuFinal")]


rewrite(sys.argv[1] + "/settings/default.json", board_on_page_origin)
rewrite(sys.argv[1] + "/scenes/build.json", menu_first)
EOF
