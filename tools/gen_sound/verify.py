#!/usr/bin/env python3
"""Measures the generated sounds, since nobody on the team can audition
them all after every change.

    python3 tools/gen_sound/verify.py [DIR]     (DIR defaults to the repository)

For each MP3 in DIR/soundsWithBooost/: decodes it the way the game does
(libmpg123 with gapless trimming, through ctypes), then prints duration, peak
and RMS level and the number of clipped samples. For the eight notes it
measures the fundamental by FFT and compares it with equal temperament; for
the music it checks the length (at least 30 s) and the loop joint: how big a
step the waveform takes from the last sample back to the first, measured
against the ordinary sample-to-sample steps of the piece. Exits non-zero when
anything is out of bounds.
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

import ctypes
import ctypes.util

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import music  # noqa: E402
import notes  # noqa: E402
import sfx  # noqa: E402
from synth import midi_hz  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))

MPG123_ENC_SIGNED_16 = 0xD0


def _lib():
    name = ctypes.util.find_library("mpg123") or "libmpg123.so.0"
    lib = ctypes.CDLL(name)
    lib.mpg123_new.restype = ctypes.c_void_p
    lib.mpg123_new.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    lib.mpg123_open.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.mpg123_getformat.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_long),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    lib.mpg123_format_none.argtypes = [ctypes.c_void_p]
    lib.mpg123_format.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_int, ctypes.c_int]
    lib.mpg123_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t,
                                ctypes.POINTER(ctypes.c_size_t)]
    lib.mpg123_close.argtypes = [ctypes.c_void_p]
    lib.mpg123_delete.argtypes = [ctypes.c_void_p]
    lib.mpg123_init()
    return lib


def decode(path, lib):
    """-> (rate, channels, float array (channels, n))"""
    err = ctypes.c_int(0)
    h = lib.mpg123_new(None, ctypes.byref(err))
    if lib.mpg123_open(h, path.encode()) != 0:
        raise RuntimeError("cannot open " + path)
    rate, ch, enc = ctypes.c_long(), ctypes.c_int(), ctypes.c_int()
    lib.mpg123_getformat(h, ctypes.byref(rate), ctypes.byref(ch), ctypes.byref(enc))
    lib.mpg123_format_none(h)
    lib.mpg123_format(h, rate.value, ch.value, MPG123_ENC_SIGNED_16)
    buf = ctypes.create_string_buffer(1 << 16)
    got = ctypes.c_size_t()
    chunks = []
    while True:
        r = lib.mpg123_read(h, buf, len(buf), ctypes.byref(got))
        if got.value:
            chunks.append(buf.raw[: got.value])
        if r != 0 and r != -11:      # -11: new format; anything else ends
            break
    lib.mpg123_close(h)
    lib.mpg123_delete(h)
    pcm = np.frombuffer(b"".join(chunks), dtype="<i2").astype(np.float64) / 32768.0
    return rate.value, ch.value, pcm.reshape(-1, ch.value).T


def db(x):
    return 20.0 * np.log10(max(x, 1e-12))


def fundamental(x, rate, expect):
    """Strongest spectral peak within a musical fifth of the expected pitch,
    refined by parabolic interpolation on the log magnitude."""
    seg = x[int(0.01 * rate): int(0.01 * rate) + 16384]
    seg = seg * np.hanning(len(seg))
    size = 1 << 18
    mag = np.abs(np.fft.rfft(seg, size))
    f = np.fft.rfftfreq(size, 1.0 / rate)
    band = (f > expect / 1.5) & (f < expect * 1.5)
    i = np.argmax(np.where(band, mag, 0))
    a, b, c = np.log(mag[i - 1: i + 2] + 1e-12)
    off = 0.5 * (a - c) / (a - 2 * b + c)
    peak = (i + off) * rate / size
    # and the strongest peak of the whole spectrum, to show the fundamental
    # really is the loudest partial
    top = f[np.argmax(mag)]
    return peak, top


def seam(x):
    """Loop joint: the step from the last sample to the first against the
    99.9th percentile of ordinary steps, per channel (1.0 = as smooth as the
    rest of the piece); and the level of the last and first 100 ms."""
    steps = np.abs(np.diff(x, axis=-1))
    joint = np.abs(x[:, 0] - x[:, -1])
    typical = np.percentile(steps, 99.9, axis=-1)
    ratio = float(np.max(joint / typical))
    w = 4410
    tail = np.sqrt(np.mean(x[:, -w:] ** 2))
    head = np.sqrt(np.mean(x[:, :w] ** 2))
    return ratio, db(tail), db(head)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else REPO
    d = os.path.join(root, "soundsWithBooost")
    lib = _lib()
    bad = []
    names = list(notes.NOTES) + list(sfx.SOUNDS) + list(music.TRACKS)
    total = 0
    print(f"{'file':28s} {'kB':>5s} {'ch':>2s} {'sec':>7s} {'peak dB':>8s} {'rms dB':>7s} {'clip':>4s}  notes")
    for name in names:
        p = os.path.join(d, name)
        if not os.path.exists(p):
            bad.append(name + ": missing")
            continue
        size = os.path.getsize(p)
        total += size
        rate, ch, x = decode(p, lib)
        n = x.shape[1]
        peak = float(np.max(np.abs(x)))
        rms = float(np.sqrt(np.mean(x ** 2)))
        clip = int(np.sum(np.abs(x) >= 32767 / 32768.0))
        extra = ""
        if rate != 44100:
            bad.append(f"{name}: rate {rate}")
        if peak >= 1.0 or clip:
            bad.append(f"{name}: clipping")
        if name in notes.NOTES:
            want = float(midi_hz(notes.NOTES[name]))
            got, top = fundamental(x[0], rate, want)
            cents = 1200 * np.log2(got / want)
            extra = f"f0 {got:8.2f} Hz (ET {want:7.2f}, {cents:+5.1f} cents; loudest {top:7.1f} Hz)"
            if abs(got / want - 1) > 0.01 or abs(top / want - 1) > 0.01:
                bad.append(f"{name}: pitch {got:.2f} for {want:.2f}")
        if name in music.TRACKS:
            ratio, tail, head = seam(x)
            extra = f"loop joint {ratio:4.2f} x typical step; last/first 100 ms {tail:5.1f}/{head:5.1f} dB"
            if n / rate < 30.0:
                bad.append(f"{name}: only {n / rate:.1f} s")
            if ratio > 1.0:
                bad.append(f"{name}: loop joint steps {ratio:.2f}x")
        print(f"{name:28s} {size / 1024:5.0f} {ch:2d} {n / rate:7.3f} {db(peak):8.2f} {db(rms):7.2f} {clip:4d}  {extra}")
    print(f"total {total / 1024 / 1024:.2f} MB in {len(names)} files")
    if bad:
        print("PROBLEMS:\n  " + "\n  ".join(bad))
        sys.exit(1)
    print("all sounds within bounds")


if __name__ == "__main__":
    main()
