#!/usr/bin/env python3
"""Writes the crowd bench scenes: GamePlay's level with 64 or 256 enemies, all awake.

Usage: tools/bench/crowd_scenes.py   (from the repository root; rewrites
assets/scenes/CrowdBench64.json and CrowdBench256.json)

The enemies stand on a grid over the arena's northern two thirds, clear of the cover;
they share the sixteen health slots in turn (a slot's enemies share one health value).
"""
import copy
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENES = os.path.join(ROOT, "assets", "scenes")


def boxes(scene):
    """Footprints (x, z, half x, half z) of the cover, widened by an agent's clearance."""
    out = []
    tpl = scene["templates"]
    for group in next(o for o in scene["objects"] if o["name"] == "Cover")["children"]:
        entries = [group] if "template" not in group else group.get("each", [])
        base = tpl[group["template"]] if "template" in group else {}
        for e in entries:
            pos = e.get("position", base.get("position"))
            scale = e.get("scale", base.get("scale", [1, 1, 1]))
            if isinstance(scale, (int, float)):
                scale = [scale] * 3
            if pos is None:
                continue
            out.append((pos[0], pos[2], scale[0] / 2 + 1.0, scale[2] / 2 + 1.0))
    return out


def spots(count, blocked):
    """Grid points in x -28..28, z -10..28 off the cover, the first `count` of them."""
    for step in (3.0, 2.5, 2.0, 1.6, 1.3):
        pts = []
        z = 28.0
        while z >= -10.0:
            x = -28.0
            while x <= 28.0:
                if not any(abs(x - bx) < hx and abs(z - bz) < hz for bx, bz, hx, hz in blocked):
                    pts.append([round(x, 2), 0, round(z, 2)])
                x += step
            z -= step
        if len(pts) >= count:
            # Spread the picks over the whole grid, not just its first rows.
            return [pts[int(i * len(pts) / count)] for i in range(count)]
    raise SystemExit("not enough room for %d enemies" % count)


def write(count):
    with open(os.path.join(SCENES, "GamePlay.json")) as f:
        scene = json.load(f)
    enemy = copy.deepcopy(scene["templates"]["enemy"])
    enemy["active"] = True
    for c in enemy["components"]:
        c["class"] = c["class"].replace("{s}", "{slot}")
    scene["templates"]["crowdEnemy"] = enemy
    scene["about"] = "Benchmark scene: the level with %d enemies, all awake, and the player." % count
    # One template use per health slot (its parameter), each copy named by its index.
    uses = []
    for slot in range(16):
        each = [{"name": "AI-ShooterRebel%d" % i, "position": p}
                for i, p in enumerate(spots(count, boxes(scene))) if i % 16 == slot]
        uses.append({"template": "crowdEnemy", "repeat": len(each), "each": each,
                     "params": {"slot": "" if slot == 0 else str(slot)}})
    for o in scene["objects"]:
        if o["name"] == "Enemies":
            o["children"] = uses
    with open(os.path.join(SCENES, "CrowdBench%d.json" % count), "w") as f:
        json.dump(scene, f, separators=(",", ":"))
        f.write("\n")


if __name__ == "__main__":
    for n in (64, 256):
        write(n)
