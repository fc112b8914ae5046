#!/usr/bin/env python3
"""Writes resources/mute.mp3: one second of silence as plain MPEG-1 Layer III frames.

The background keep-alive loops this file at volume 0. Each frame is built by hand: a frame
header (MPEG-1, Layer III, no CRC, 32 kbit/s, 44.1 kHz, mono), a side-info block of zeros
(no main data, so every granule decodes to zero samples) and zero padding to the frame's
length. No encoder is involved, so the bytes are the same on every machine.
"""
import pathlib
import sys

BITRATE = 32000
SAMPLE_RATE = 44100
SAMPLES_PER_FRAME = 1152
FRAMES = 39  # 39 * 1152 / 44100 = 1.02 s

# 0xFFFB: sync, MPEG-1, Layer III, no CRC. 0x10: bitrate index 1 (32 kbit/s), 44.1 kHz, no
# padding. 0xC0: mono, no copyright, copy, no emphasis.
HEADER = bytes([0xFF, 0xFB, 0x10, 0xC0])
SIDE_INFO_MONO = 17
FRAME_LENGTH = 144 * BITRATE // SAMPLE_RATE  # 104 bytes


def frame() -> bytes:
    body = bytes(SIDE_INFO_MONO)
    return HEADER + body + bytes(FRAME_LENGTH - len(HEADER) - len(body))


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    out = root / "resources" / "mute.mp3"
    out.write_bytes(frame() * FRAMES)
    print(f"{out}: {FRAMES} frames, {FRAMES * SAMPLES_PER_FRAME / SAMPLE_RATE:.3f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
