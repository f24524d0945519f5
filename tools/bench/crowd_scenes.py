#!/usr/bin/env python3
"""Writes the crowd bench scenes: GamePlay's level with 64, 256 or 1024 enemies, all awake.

Usage: tools/bench/crowd_scenes.py LEVEL_SCENE OUT_DIR   (a build step: reads the level
scene, writes OUT_DIR/CrowdBench64.json, CrowdBench256.json and CrowdBench1024.json, so
the crowds are always the level of this build)

The enemies stand on a grid over the arena's northern two thirds, clear of the cover;
they share the sixteen health slots in turn (a slot's enemies share one health value).
"""
import copy
import json
import os
import sys

COUNTS = (64, 256, 1024)


def cover(level):
    """What stands in the arena a scene loaded straight plays (the yard): its cover and
    props as one group, and their templates."""
    arenas = os.path.join(os.path.dirname(os.path.abspath(level)), "..", "arenas")
    with open(os.path.join(arenas, "arenas.json")) as f:
        shared = json.load(f)
    with open(os.path.join(arenas, shared["order"][0] + ".json")) as f:
        arena = json.load(f)
    tpl = dict(shared.get("templates", {}), **arena.get("templates", {}))
    groups = [o for o in arena["objects"] if o["name"] in ("Cover", "Props")]
    return {"children": [c for g in groups for c in g.get("children", [])]}, tpl


def boxes(level):
    """Footprints (x, z, half x, half z) of the cover, widened by an agent's clearance."""
    out = []
    group_root, tpl = cover(level)
    for group in group_root["children"]:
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
    """Grid points in x -28..28, z -6..28 off the cover (clear of the player's start, where
    the nearest would stand and fire rather than walk), the first `count` of them."""
    for step in (3.0, 2.5, 2.0, 1.6, 1.3, 1.1, 0.95):
        pts = []
        z = 28.0
        while z >= -6.0:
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


def write(level, out_dir, count):
    with open(level) as f:
        scene = json.load(f)
    enemy = copy.deepcopy(scene["templates"]["enemy"])
    enemy["active"] = True
    for c in enemy["components"]:
        c["class"] = c["class"].replace("{s}", "{slot}")
    scene["templates"]["crowdEnemy"] = enemy
    scene["about"] = "Benchmark scene: the level with %d enemies, all awake, and the player." % count
    # One template use per health slot (its parameter), each copy named by its index.
    uses = []
    places = spots(count, boxes(level))
    for slot in range(16):
        each = [{"name": "AI-ShooterRebel%d" % i, "position": p}
                for i, p in enumerate(places) if i % 16 == slot]
        uses.append({"template": "crowdEnemy", "repeat": len(each), "each": each,
                     "params": {"slot": "" if slot == 0 else str(slot)}})
    for o in scene["objects"]:
        if o["name"] == "Enemies":
            o["children"] = uses
    # Written beside and renamed: an interrupted build leaves no half scene.
    path = os.path.join(out_dir, "CrowdBench%d.json" % count)
    with open(path + ".tmp", "w") as f:
        json.dump(scene, f, separators=(",", ":"))
        f.write("\n")
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit("usage: crowd_scenes.py LEVEL_SCENE OUT_DIR")
    os.makedirs(sys.argv[2], exist_ok=True)
    for n in COUNTS:
        write(sys.argv[1], sys.argv[2], n)
