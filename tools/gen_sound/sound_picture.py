#!/usr/bin/env python3
"""Draws a sound as a spectrogram PNG (time across, log frequency up, with
the waveform's level along the bottom) - a way to look at what the recipes
make: notes show as horizontal lines, drums as vertical strokes.

    python3 tools/gen_sound/sound_picture.py IN.mp3|IN.wav OUT.png [--seconds A B]
"""

import os
import sys

# keep the source folder free of __pycache__
sys.dont_write_bytecode = True

try:
    import numpy  # noqa: F401
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import struct
import wave
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def load(path):
    if path.endswith(".mp3"):
        import verify
        rate, _, x = verify.decode(path, verify._lib())
        return rate, x.mean(axis=0)
    with wave.open(path) as w:
        rate = w.getframerate()
        ch = w.getnchannels()
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float) / 32768
    return rate, x.reshape(-1, ch).mean(axis=1)


def write_png(path, rgb):
    h, w, _ = rgb.shape
    raw = b"".join(b"\x00" + rgb[y].tobytes() for y in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    src, dst = sys.argv[1], sys.argv[2]
    rate, x = load(src)
    if "--seconds" in sys.argv:
        i = sys.argv.index("--seconds")
        a, b = float(sys.argv[i + 1]), float(sys.argv[i + 2])
        x = x[int(a * rate):int(b * rate)]
    width, height, lvl_h = 1200, 400, 60
    hop = max(1, len(x) // width)
    win = 4096
    pad = np.concatenate([np.zeros(win // 2), x, np.zeros(win)])
    freqs = np.fft.rfftfreq(win, 1.0 / rate)
    rows = np.geomspace(40.0, 16000.0, height)
    idx = np.searchsorted(freqs, rows)
    img = np.zeros((height + lvl_h, width, 3), dtype=np.uint8)
    w = np.hanning(win)
    for c in range(width):
        seg = pad[c * hop: c * hop + win]
        if len(seg) < win:
            break
        mag = 20 * np.log10(np.abs(np.fft.rfft(seg * w)) + 1e-9) - 20 * np.log10(win / 4)
        v = np.clip((mag[idx] + 90) / 90, 0, 1)[::-1]
        img[:height, c, 0] = (255 * np.clip(v * 1.6, 0, 1)).astype(np.uint8)
        img[:height, c, 1] = (255 * np.clip(v * 1.6 - 0.6, 0, 1)).astype(np.uint8)
        img[:height, c, 2] = (255 * np.clip(0.3 + v - v * v, 0, 1) * (v > 0.05)).astype(np.uint8)
        blk = x[c * hop:(c + 1) * hop]
        if len(blk):
            r = np.sqrt(np.mean(blk ** 2))
            p = np.max(np.abs(blk))
            hr = int(lvl_h * np.clip((20 * np.log10(r + 1e-9) + 60) / 60, 0, 1))
            hp = int(lvl_h * np.clip((20 * np.log10(p + 1e-9) + 60) / 60, 0, 1))
            img[height + lvl_h - hp:, c] = (90, 90, 90)
            img[height + lvl_h - hr:, c] = (200, 200, 200)
    for f in (100, 1000, 10000):           # frequency marks
        y = height - 1 - int(np.searchsorted(rows, f))
        img[y, ::8] = (255, 255, 255)
    write_png(dst, img)


if __name__ == "__main__":
    main()
