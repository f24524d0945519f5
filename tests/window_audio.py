#!/usr/bin/env python3
"""Records the game's sound in a window through SDL's disk driver and checks the mix:
silence at MASTER 0, and over a bot fight of level 8 no sample at full scale and the
peak within the limiter's ceiling; the reload is asked for during the fight.

Usage: window_audio.py BIN WORKDIR   (prints "SKIP: " and exits 0 without an X server)
"""
import array
import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
binary, work = sys.argv[1], sys.argv[2]
if not shutil.which("xvfb-run") or not shutil.which("Xvfb"):
    print("SKIP: xvfb-run or Xvfb is not installed")
    sys.exit(0)


def record(script, extra=()):
    out = os.path.join(work, os.path.basename(script) + ".raw")
    data = os.path.join(work, os.path.basename(script) + ".data")
    shutil.rmtree(data, ignore_errors=True)
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
    r = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", binary, "--data-dir", data,
                        "--script", script, *extra], env=env, cwd=os.path.dirname(here),
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.exit(f"{script}: exit {r.returncode}\n{r.stdout}")
    samples = array.array("f")  # the mixer's float stereo
    with open(out, "rb") as f:
        samples.frombytes(f.read())
    if len(samples) < 44100:
        sys.exit(f"{script}: only {len(samples)} samples recorded")
    return samples


failed = []
quiet = record(os.path.join(here, "window", "master_zero.tz"))
peak = max(abs(v) for v in quiet)
print(f"MASTER 0: peak {peak:.6f} over {len(quiet) // 2} frames")
if peak >= 0.001:
    failed.append(f"MASTER 0 is not silent: peak {peak}")

fight = record(os.path.join(here, "window", "bot_fight.tz"))
peak = max(abs(v) for v in fight)
full = sum(1 for v in fight if abs(v) >= 0.999)
print(f"bot fight of level 8: peak {peak:.4f}, {full} samples at full scale")
if full:
    failed.append(f"{full} samples at full scale")
if peak > 0.9:
    failed.append(f"peak {peak} over 0.9")
if peak < 0.05:
    failed.append(f"the fight is nearly silent (peak {peak})")
if failed:
    sys.exit("\n".join(failed))
