#!/usr/bin/env python3
"""Plants includes in a scratch copy of each layer's folder and compiles them with the
exact flags of a real source of that layer (from compile_commands.json): an include
of a layer above must fail as a missing file, one of the layer itself or below must
compile. One small file each, syntax only."""
import json
import os
import shlex
import subprocess
import sys

# (a source of the layer, include, compiles?)
CASES = [
    ("src/engine/world.cpp", "engine/math.h", True),
    ("src/engine/world.cpp", "platform/input.h", True),
    ("src/engine/world.cpp", "level/find_closest.h", False),
    ("src/engine/world.cpp", "frameworks/shooter/hooks.h", False),
    ("src/engine/world.cpp", "state/keys.h", False),
    ("src/engine/world.cpp", "app/runner.h", False),
    ("src/engine/world.cpp", "backends/headless/headless_input.h", False),
    ("src/frameworks/shooter/shot_fx.cpp", "frameworks/shooter/hooks.h", True),
    ("src/frameworks/shooter/shot_fx.cpp", "level/enemy_health.h", False),
    ("src/level/find_closest.cpp", "frameworks/shooter/hooks.h", True),
    ("src/level/find_closest.cpp", "app/runner.h", False),
    ("src/backends/headless/headless_input.cpp", "platform/input.h", True),
    ("src/backends/headless/headless_input.cpp", "engine/math.h", False),
    ("src/backends/common/curl_http.cpp", "engine/math.h", False),
    ("src/backends/desktop/renderer.cpp", "engine/math.h", False),
]

DROP_WITH_VALUE = {"-o", "-c", "-MT", "-MF", "-MQ"}
DROP = {"-MD", "-MMD"}


def probe_command(entry, probe):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in DROP_WITH_VALUE:
            skip = True
        elif a in DROP or a == entry["file"] or os.path.abspath(os.path.join(entry["directory"], a)) == entry["file"]:
            pass
        else:
            out.append(a)
    return out + ["-fsyntax-only", probe]


def main():
    db_path, scratch = sys.argv[1], sys.argv[2]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(db_path) as f:
        db = {os.path.normpath(os.path.join(e["directory"], e["file"])): e for e in json.load(f)}
    failures, ran = [], 0
    for n, (source, include, compiles) in enumerate(CASES):
        entry = db.get(os.path.join(root, source))
        if entry is None:  # a backend this build leaves out
            continue
        entry = dict(entry, file=os.path.join(root, source))
        # Beside the layer's sources, as a planted file would be: quoted includes look there first.
        folder = os.path.join(scratch, os.path.dirname(source))
        os.makedirs(folder, exist_ok=True)
        probe = os.path.join(folder, "planted_%d.cpp" % n)
        with open(probe, "w") as f:
            f.write('#include "%s"\n' % include)
        r = subprocess.run(probe_command(entry, probe), cwd=entry["directory"], capture_output=True, text=True)
        ran += 1
        missing = include in r.stderr and ("No such file" in r.stderr or "file not found" in r.stderr)
        if compiles and r.returncode != 0:
            failures.append("%s: including %s should compile:\n%s" % (source, include, r.stderr))
        elif not compiles and (r.returncode == 0 or not missing):
            failures.append("%s: including %s should fail as a missing file, got exit %d:\n%s" %
                            (source, include, r.returncode, r.stderr))
    for f in failures:
        print(f)
    print("layers: %d of %d include probes as expected" % (ran - len(failures), ran))
    return 1 if failures or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
