#!/usr/bin/env python3
"""shrink_wav.py IN OUT: the music for the web pack at half the rate and in mono, a quarter
of the download (until the pack carries the music compressed)."""
import audioop
import sys
import wave

with wave.open(sys.argv[1], "rb") as w:
    ch, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
    data = w.readframes(w.getnframes())
if ch == 2:
    data = audioop.tomono(data, width, 0.5, 0.5)
data, _ = audioop.ratecv(data, width, 1, rate, rate // 2, None)
with wave.open(sys.argv[2], "wb") as o:
    o.setnchannels(1)
    o.setsampwidth(width)
    o.setframerate(rate // 2)
    o.writeframes(data)
