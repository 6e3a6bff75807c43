#!/usr/bin/env python3
"""Writes the program's two completion sounds: short soft chimes, 22.05 kHz mono 16-bit."""
import math
import struct
import wave
from pathlib import Path

RATE = 22050


def chime(notes, length=0.45):
    samples = []
    for start, freq in notes:
        offset = int(start * RATE)
        count = int(length * RATE)
        while len(samples) < offset + count:
            samples.append(0.0)
        for i in range(count):
            t = i / RATE
            envelope = math.exp(-6.0 * t) * min(1.0, t * 200.0)
            tone = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
            samples[offset + i] += 0.25 * envelope * tone
    return samples


def write(path, samples):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        peak = max(1e-9, max(abs(s) for s in samples))
        scale = min(1.0, 0.9 / peak) * 32767
        out.writeframes(b"".join(struct.pack("<h", int(s * scale)) for s in samples))


here = Path(__file__).resolve().parent
# Download: two rising notes. Search: one note and its fifth together.
write(here / "download_complete_sound.wav", chime([(0.0, 784.0), (0.12, 1046.5)]))
write(here / "search_complete_sound.wav", chime([(0.0, 659.3), (0.0, 987.8)], length=0.35))
