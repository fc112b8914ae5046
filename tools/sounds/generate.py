#!/usr/bin/env python3
"""Writes the bundle's notification sound: a short two-note chime, 16-bit mono PCM WAVE.

Run from the repository root: python3 tools/sounds/generate.py
"""
import math
import struct
import wave

RATE = 16000
NOTES = [(1046.5, 0.12), (1318.5, 0.18)]  # C6 then E6, seconds
VOLUME = 0.35

frames = bytearray()
for frequency, seconds in NOTES:
    count = int(RATE * seconds)
    for i in range(count):
        # A quick attack and an exponential decay keep the note from clicking.
        envelope = min(1.0, i / (RATE * 0.005)) * math.exp(-4.0 * i / count)
        sample = VOLUME * envelope * math.sin(2 * math.pi * frequency * i / RATE)
        frames += struct.pack("<h", int(sample * 32767))

with wave.open("resources/notification.wav", "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(RATE)
    out.writeframes(bytes(frames))
