#!/usr/bin/env python3
"""Records the game's sound in a window through SDL's disk driver and checks the mix:
silence at MASTER 0 (stored by an earlier run, as a player's setting is), and over a bot
fight of level 8 no sample at full scale, the peak within the limiter's ceiling and the
reload heard: the reload clip found in the recording by normalised cross-correlation,
where a clip that never played is not.

Usage: window_audio.py BIN WORKDIR   (prints "SKIP: " and exits 0 without an X server)
"""
import os
import wave

import numpy as np
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
binary, work = sys.argv[1], sys.argv[2]
if not shutil.which("xvfb-run") or not shutil.which("Xvfb"):
    print("SKIP: xvfb-run or Xvfb is not installed")
    sys.exit(0)


def run(cmd, env=None):
    r = subprocess.run(cmd, env=env, cwd=os.path.dirname(here), stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)}: exit {r.returncode}\n{r.stdout}")


def record(script, store=None):
    out = os.path.join(work, os.path.basename(script) + ".raw")
    data = os.path.join(work, os.path.basename(script) + ".data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    if store:
        run([binary, "--headless", "--data-dir", data, "--script", store])
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
    r = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", binary, "--data-dir", data,
                        "--size", "640x360", "--script", script], env=env, cwd=os.path.dirname(here),
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.exit(f"{script}: exit {r.returncode}\n{r.stdout}")
    samples = np.fromfile(out, dtype="<f4")  # the mixer's float stereo
    if len(samples) < 44100:
        sys.exit(f"{script}: only {len(samples)} samples recorded")
    return samples


def clip(name):
    with wave.open(os.path.join(os.path.dirname(binary), "assets", "sounds", name)) as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768


def match(recording, c):
    """The best normalised cross-correlation of the clip against the recording's mono mix."""
    mono = recording.reshape(-1, 2).mean(axis=1).astype(np.float64)
    n = 1 << int(np.ceil(np.log2(len(mono) + len(c))))
    corr = np.fft.irfft(np.fft.rfft(mono, n) * np.conj(np.fft.rfft(c, n)), n)[: len(mono) - len(c)]
    energy = np.convolve(mono * mono, np.ones(len(c)), mode="valid")[: len(corr)]
    return float(np.max(corr / (np.linalg.norm(c) * np.sqrt(energy + 1e-12))))


failed = []
quiet = record(os.path.join(here, "window", "master_zero.tz"), os.path.join(here, "window", "store_master_zero.tz"))
peak = float(np.max(np.abs(quiet)))
print(f"MASTER 0: peak {peak:.6f} over {len(quiet) // 2} frames")
if peak >= 0.001:
    failed.append(f"MASTER 0 is not silent: peak {peak}")

fight = record(os.path.join(here, "window", "bot_fight.tz"))
peak = float(np.max(np.abs(fight)))
full = int(np.count_nonzero(np.abs(fight) >= 0.999))
reload, unplayed = match(fight, clip("reload.wav")), match(fight, clip("impact_knife.wav"))
print(f"bot fight of level 8: peak {peak:.4f}, {full} samples at full scale; "
      f"reload match {reload:.2f} (a clip never played: {unplayed:.2f})")
# Over a clip of 0.5 s, chance correlation stays near 0.01; a clip of like sound that
# never played reaches about 0.04. The reload, under the enemies' fire, reads about 0.18.
if reload < 0.1 or reload < 3 * unplayed:
    failed.append(f"the reload is not heard: match {reload:.2f}, a clip never played {unplayed:.2f}")
if full:
    failed.append(f"{full} samples at full scale")
if peak > 0.9:
    failed.append(f"peak {peak} over 0.9")
if peak < 0.05:
    failed.append(f"the fight is nearly silent (peak {peak})")
if failed:
    sys.exit("\n".join(failed))
