"""Small numpy synthesis kit for Quillhaven's sounds and music.

Everything here is deterministic: noise comes from numpy generators seeded by
the caller, and no routine looks at the clock, so two runs of the generator
produce the same samples and therefore the same MP3 bytes.

scipy is not used on purpose (the game data must build from plain Debian
python3-numpy), so filters are done in the frequency domain: static filters on
whole buffers, and swept filters by short overlapping FFT blocks.
"""

import numpy as np

SR = 44100
TAU = 2.0 * np.pi


def midi_hz(m):
    """Equal temperament, A4 (midi 69) = 440 Hz."""
    return 440.0 * 2.0 ** ((np.asarray(m, dtype=np.float64) - 69.0) / 12.0)


def nsamp(seconds):
    return int(round(seconds * SR))


def time_axis(n):
    return np.arange(n, dtype=np.float64) / SR


# ---------------------------------------------------------------- envelopes

def ramp_in(n, length):
    """Raised-cosine fade-in of `length` samples over an array of n ones."""
    e = np.ones(n)
    length = min(length, n)
    if length > 0:
        e[:length] = 0.5 - 0.5 * np.cos(np.pi * np.arange(length) / length)
    return e


def fade_edges(x, fade_in=0.002, fade_out=0.02):
    """Soft start and end so no sound begins or stops with a click."""
    n = x.shape[-1]
    a = min(nsamp(fade_in), n // 2)
    b = min(nsamp(fade_out), n // 2)
    e = np.ones(n)
    if a > 0:
        e[:a] = 0.5 - 0.5 * np.cos(np.pi * np.arange(a) / a)
    if b > 0:
        e[n - b:] = 0.5 + 0.5 * np.cos(np.pi * np.arange(b) / b)
    return x * e


def perc_env(n, attack, tau, release=0.03):
    """Fast raised-cosine attack, exponential decay, short fade at the end."""
    t = time_axis(n)
    e = np.exp(-t / tau)
    e *= ramp_in(n, nsamp(attack))
    r = min(nsamp(release), n)
    if r > 0:
        e[n - r:] *= 0.5 + 0.5 * np.cos(np.pi * np.arange(r) / r)
    return e


def adsr(n, attack, decay, sustain, release, gate):
    """Classic ADSR over n samples; the key is held for `gate` seconds."""
    t = time_axis(n)
    g = gate
    e = np.empty(n)
    a = max(attack, 1e-4)
    d = max(decay, 1e-4)
    att = t < a
    e[att] = 0.5 - 0.5 * np.cos(np.pi * t[att] / a)
    dec = (t >= a) & (t < g)
    e[dec] = sustain + (1.0 - sustain) * np.exp(-(t[dec] - a) / d)
    # level when the key is released, then a smooth exponential release
    if g <= a:
        lvl = 0.5 - 0.5 * np.cos(np.pi * min(g, a) / a)
    else:
        lvl = sustain + (1.0 - sustain) * np.exp(-(g - a) / d)
    rel = t >= g
    e[rel] = lvl * np.exp(-(t[rel] - g) / max(release, 1e-4) * 3.0)
    r = min(nsamp(0.01), n)
    e[n - r:] *= np.linspace(1.0, 0.0, r)
    return e


def line_env(n, points):
    """Piecewise-linear curve through (seconds, value) points."""
    ts = np.array([p[0] for p in points], dtype=np.float64)
    vs = np.array([p[1] for p in points], dtype=np.float64)
    return np.interp(time_axis(n), ts, vs)


def expo_env(n, points):
    """Piecewise curve that moves geometrically between positive values;
    right for pitch and cutoff sweeps, which the ear hears in ratios."""
    ts = np.array([p[0] for p in points], dtype=np.float64)
    vs = np.log(np.array([p[1] for p in points], dtype=np.float64))
    return np.exp(np.interp(time_axis(n), ts, vs))


# -------------------------------------------------------------- oscillators

def phase_of(freq, n, phase0=0.0):
    f = np.broadcast_to(np.asarray(freq, dtype=np.float64), (n,))
    return phase0 + TAU * np.cumsum(f) / SR


def sine(freq, n, phase0=0.0):
    return np.sin(phase_of(freq, n, phase0))


def harmonic(freq, n, amps, cutoff=None, slope=2.0, chunk=32768):
    """Band-limited additive tone: harmonic k has amplitude amps[k-1].

    `cutoff` (Hz, scalar or per-sample) rolls the partials off like a low-pass
    of order `slope`, which gives the opening "wah" of brass and the closing
    filter of plucks without a recursive filter. Partials above 0.45 SR are
    dropped at every instant, so pitch sweeps never alias.
    """
    amps = np.asarray(amps, dtype=np.float64)
    K = len(amps)
    f = np.broadcast_to(np.asarray(freq, dtype=np.float64), (n,))
    ph = phase_of(f, n)
    cut = None if cutoff is None else np.broadcast_to(
        np.asarray(cutoff, dtype=np.float64), (n,))
    out = np.zeros(n)
    k = np.arange(1, K + 1, dtype=np.float64)[:, None]
    for s in range(0, n, chunk):
        e = min(n, s + chunk)
        fk = k * f[None, s:e]
        a = amps[:, None] * (fk < 0.45 * SR)
        if cut is not None:
            a = a / np.sqrt(1.0 + (fk / cut[None, s:e]) ** (2.0 * slope))
        out[s:e] = np.sum(a * np.sin(k * ph[None, s:e]), axis=0)
    return out


def saw_amps(K):
    k = np.arange(1, K + 1)
    return 1.0 / k


def square_amps(K):
    k = np.arange(1, K + 1)
    return np.where(k % 2 == 1, 1.0 / k, 0.0)


def tri_amps(K):
    k = np.arange(1, K + 1)
    return np.where(k % 2 == 1, ((-1.0) ** ((k - 1) // 2)) / (k * k), 0.0)


def partials(freq, n, modes, phase_seed=None):
    """Inharmonic partials: modes is a list of (ratio, amp, tau seconds).
    Bells, bars and clanks are made of these."""
    t = time_axis(n)
    f = np.broadcast_to(np.asarray(freq, dtype=np.float64), (n,))
    ph = phase_of(f, n)
    rng = None if phase_seed is None else np.random.default_rng(phase_seed)
    out = np.zeros(n)
    for ratio, amp, tau in modes:
        if np.max(f) * ratio >= 0.45 * SR:
            continue
        p0 = 0.0 if rng is None else rng.uniform(0, TAU)
        out += amp * np.exp(-t / tau) * np.sin(ratio * ph + p0)
    return out


# ---------------------------------------------------------------- filtering

def _mag_lowpass(f, fc, order):
    return 1.0 / np.sqrt(1.0 + (f / fc) ** (2 * order))


def _mag_highpass(f, fc, order):
    with np.errstate(divide="ignore"):
        r = np.where(f > 0, fc / np.maximum(f, 1e-9), 1e9)
    return 1.0 / np.sqrt(1.0 + r ** (2 * order))


def fft_filter(x, lo=None, hi=None, order=2, circular=False):
    """Zero-phase band filter: high-pass at `lo`, low-pass at `hi` (Hz).

    Non-circular use pads the buffer so the filter's ring does not wrap around
    to the start; music loops ask for circular filtering, which is exactly
    what a seamless loop wants.
    """
    n = x.shape[-1]
    m = n if circular else n + 4096
    X = np.fft.rfft(x, m)
    f = np.fft.rfftfreq(m, 1.0 / SR)
    H = np.ones_like(f)
    if hi is not None:
        H *= _mag_lowpass(f, hi, order)
    if lo is not None:
        H *= _mag_highpass(f, lo, order)
    y = np.fft.irfft(X * H, m)
    return y[..., :n]


def peaking(x, fc, q, gain_db, circular=False):
    """Zero-phase bell-shaped boost or cut around fc (formants, body)."""
    n = x.shape[-1]
    m = n if circular else n + 4096
    X = np.fft.rfft(x, m)
    f = np.fft.rfftfreq(m, 1.0 / SR)
    bw = fc / q
    g = 10.0 ** (gain_db / 20.0)
    H = 1.0 + (g - 1.0) * np.exp(-0.5 * ((f - fc) / (0.5 * bw)) ** 2)
    return np.fft.irfft(X * H, m)[..., :n]


def swept_filter(x, lo=None, hi=None, order=2, block=1024):
    """Band filter whose corners move over time (`lo`, `hi` per sample or
    None). Overlap-added FFT blocks with a periodic Hann window at half
    overlap sum to one, so a constant setting leaves the signal intact."""
    n = len(x)
    hop = block // 2
    pad = np.concatenate([np.zeros(block), x, np.zeros(block)])
    out = np.zeros_like(pad)
    w = 0.5 - 0.5 * np.cos(TAU * np.arange(block) / block)
    f = np.fft.rfftfreq(block, 1.0 / SR)
    lo_c = None if lo is None else np.broadcast_to(np.asarray(lo, float), (n,))
    hi_c = None if hi is None else np.broadcast_to(np.asarray(hi, float), (n,))
    for s in range(0, len(pad) - block + 1, hop):
        centre = min(max(s + hop - block, 0), n - 1)
        H = np.ones_like(f)
        if hi_c is not None:
            H *= _mag_lowpass(f, hi_c[centre], order)
        if lo_c is not None:
            H *= _mag_highpass(f, lo_c[centre], order)
        seg = np.fft.rfft(pad[s:s + block] * w)
        out[s:s + block] += np.fft.irfft(seg * H, block)
    return out[block:block + n]


def noise(n, rng):
    return rng.standard_normal(n)


def soft_clip(x, drive=1.0):
    return np.tanh(drive * x) / np.tanh(drive)


# ------------------------------------------------------------------- spaces

def reverb_ir(seconds, t60, rng, bright=6000.0, dark=1500.0, stereo=True):
    """A room as decaying noise whose highs die sooner than its lows."""
    n = nsamp(seconds)
    env = np.exp(-6.91 * time_axis(n) / t60)
    chans = []
    for _ in range(2 if stereo else 1):
        z = noise(n, rng) * env
        z = swept_filter(z, hi=expo_env(n, [(0, bright), (seconds, dark)]))
        z[: nsamp(0.012)] = 0.0          # a short pre-delay keeps attacks dry
        z /= np.sqrt(np.sum(z * z))
        chans.append(z)
    return np.array(chans) if stereo else chans[0]


def convolve(x, ir, circular_len=None):
    """FFT convolution. With circular_len the result wraps around that length,
    so a music loop's reverb tail rings on into its own beginning."""
    if circular_len is not None:
        L = circular_len
        X = np.fft.rfft(x, L)
        # an impulse response longer than the loop folds onto itself
        irf = np.zeros(L)
        for s in range(0, len(ir), L):
            seg = ir[s:s + L]
            irf[:len(seg)] += seg
        return np.fft.irfft(X * np.fft.rfft(irf), L)
    m = len(x) + len(ir) - 1
    size = 1 << (m - 1).bit_length()
    y = np.fft.irfft(np.fft.rfft(x, size) * np.fft.rfft(ir, size), size)
    return y[:m]


def pan_gains(pan):
    """Constant-power pan, -1 left .. +1 right."""
    a = (pan + 1.0) * np.pi / 4.0
    return np.cos(a), np.sin(a)


# ---------------------------------------------------------------- loop bus

class LoopBus:
    """A stereo buffer of exactly one loop. Anything added near the end wraps
    around to the start, so tails of the last bar sound under the first bar
    and the loop joins without a seam."""

    def __init__(self, length):
        self.L = length
        self.buf = np.zeros((2, length))

    def add(self, sig, start, pan=0.0, gain=1.0):
        gl, gr = pan_gains(pan)
        start %= self.L
        pos = 0
        while pos < len(sig):
            s = (start + pos) % self.L
            take = min(len(sig) - pos, self.L - s)
            chunk = sig[pos:pos + take] * gain
            self.buf[0, s:s + take] += gl * chunk
            self.buf[1, s:s + take] += gr * chunk
            pos += take

    def add_stereo(self, sig2, start, gain=1.0):
        start %= self.L
        pos = 0
        n = sig2.shape[1]
        while pos < n:
            s = (start + pos) % self.L
            take = min(n - pos, self.L - s)
            self.buf[:, s:s + take] += gain * sig2[:, pos:pos + take]
            pos += take


def circular_echo(buf, delay, feedback, taps=6, hi=None):
    """Feedback delay on a loop buffer (stereo, ping-pong between sides)."""
    out = np.zeros_like(buf)
    cur = buf.copy()
    for i in range(1, taps + 1):
        cur = np.roll(cur, delay, axis=-1) * feedback
        if hi is not None:
            cur = fft_filter(cur, hi=hi, circular=True)
        if buf.ndim == 2:
            out += cur[::-1] if i % 2 else cur
        else:
            out += cur
    return out


def normalise(x, peak_db):
    p = np.max(np.abs(x))
    if p == 0:
        return x
    return x * (10.0 ** (peak_db / 20.0) / p)
