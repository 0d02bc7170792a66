"""Quillhaven's instruments: each function returns a mono numpy array that
starts at the attack and ends in silence.

The voices are cached: a song plays the same chord or drum hit many times,
and the callers only ever scale what they get back, never change it in place.
"""

from functools import lru_cache

import numpy as np

from synth import (SR, adsr, expo_env, fade_edges, fft_filter, harmonic, line_env,
                   midi_hz, noise, nsamp, partials, perc_env,
                   phase_of, ramp_in, saw_amps, sine, square_amps, swept_filter,
                   time_axis, tri_amps)


def _k_for(f, cutoff, top=48):
    """How many harmonics are worth computing under a given cutoff."""
    return int(max(4, min(top, np.ceil(3.5 * cutoff / f), 0.45 * SR / f)))


def _freeze(a):
    a.setflags(write=False)
    return a


# ------------------------------------------------------------ mallets, bells

@lru_cache(maxsize=None)
def marimba(midi, dur=0.6):
    """The colour buttons' tone: a wooden bar over a resonator. The bar's
    strong partials sit at 1, 4 and 10 times the fundamental (tuned marimba
    bars); the higher ones die quickly so the note settles into a round,
    clearly pitched hum. Attack is 3 ms, so there is a knock but no click."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    # higher bars ring shorter, as on a real instrument
    k = (f / 293.66) ** -0.35
    modes = [(1.0, 1.00, 0.24 * k),
            (2.0, 0.05, 0.10 * k),
            (4.0, 0.20, 0.055 * k),
            (10.0, 0.045, 0.020 * k)]
    tone = partials(f, n, modes)
    # the mallet: a soft felt thump, low-passed noise of a few milliseconds
    rng = np.random.default_rng(int(midi) * 7 + 1)
    m = nsamp(0.012)
    thump = noise(m, rng) * np.exp(-time_axis(m) / 0.003)
    thump = fft_filter(thump, hi=f * 3.0, order=2)
    tone[:m] += 0.35 * thump
    env = ramp_in(n, nsamp(0.003))
    r = nsamp(0.08)
    env[n - r:] *= 0.5 + 0.5 * np.cos(np.pi * np.arange(r) / r)
    return _freeze(tone * env)


@lru_cache(maxsize=None)
def bell(midi, dur=2.0, ratio=3.5, index=2.5, tau=0.9, bright_tau=0.25):
    """FM bell: an inharmonic modulator ratio, the index dying away faster
    than the tone so the strike is bright and the hum is pure."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    t = time_axis(n)
    idx = index * np.exp(-t / bright_tau)
    ph = phase_of(f, n)
    y = np.sin(ph + idx * np.sin(ratio * ph))
    y += 0.25 * np.sin(2.0 * ph) * np.exp(-t / (tau * 0.5))
    return _freeze(y * perc_env(n, 0.002, tau, release=0.05))


@lru_cache(maxsize=None)
def celesta(midi, dur=1.4):
    """Glassy celesta for the winter world: pure fundamental, a quick
    octave-and-fifth shimmer, nothing in the low end."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    modes = [(1.0, 1.0, 0.55), (2.0, 0.22, 0.30), (3.0, 0.10, 0.12),
            (4.02, 0.12, 0.08), (6.8, 0.04, 0.03)]
    return _freeze(partials(f, n, modes) * perc_env(n, 0.0015, 10.0, release=0.2))


@lru_cache(maxsize=None)
def music_box(midi, dur=1.2):
    """Comb-tooth music box: thin and high, partials of a clamped bar."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    modes = [(1.0, 1.0, 0.45), (5.4, 0.25, 0.05), (2.0, 0.08, 0.2),
            (11.2, 0.06, 0.015)]
    return _freeze(partials(f, n, modes) * perc_env(n, 0.001, 10.0, release=0.15))


@lru_cache(maxsize=None)
def toll(midi, dur=4.0):
    """A heavy church bell: hum, prime, tierce and quint, each its own decay."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    modes = [(0.5, 0.6, 2.5), (1.0, 1.0, 1.4), (1.19, 0.5, 1.0), (1.5, 0.35, 0.8),
            (2.0, 0.45, 0.6), (2.51, 0.25, 0.35), (3.01, 0.2, 0.25), (4.2, 0.12, 0.15)]
    return _freeze(partials(f, n, modes, phase_seed=int(midi)) *
                   perc_env(n, 0.003, 10.0, release=0.4))


# ----------------------------------------------------------------- strings

@lru_cache(maxsize=None)
def pluck(midi, dur=0.5, bright=3500.0, tau=0.28, body=0.0):
    """Synth pluck: a saw whose filter closes as the note decays."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    cut = expo_env(n, [(0, bright), (dur * 0.6, max(f * 1.6, 300.0)), (dur, max(f * 1.2, 250.0))])
    y = harmonic(f, n, saw_amps(_k_for(f, bright)), cutoff=cut, slope=2.0)
    if body:
        y += body * sine(f, n)
    return _freeze(y * perc_env(n, 0.002, tau, release=0.03))


@lru_cache(maxsize=None)
def harp(midi, dur=1.6):
    """Plucked harp: triangle-like spectrum, long clean decay."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    K = min(16, int(0.45 * SR / f))
    amps = np.abs(tri_amps(K)) * 2.0 + 0.4 * saw_amps(K) * np.exp(-np.arange(K) / 3.0)
    cut = expo_env(n, [(0, 6000.0), (0.4, max(f * 2.5, 600.0)), (dur, max(f * 2.0, 500.0))])
    y = harmonic(f, n, amps, cutoff=cut, slope=1.5)
    return _freeze(y * perc_env(n, 0.002, 0.6, release=0.1))


@lru_cache(maxsize=None)
def harpsichord(midi, dur=0.7):
    """Quilled string: bright, thin, quick to die - the cemetery waltz's
    'pah-pah'."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    K = _k_for(f, 7000.0, top=40)
    k = np.arange(1, K + 1)
    # plucked near the end of the string: a comb of gently notched partials
    amps = (1.0 / k) * (0.35 + 0.65 * np.abs(np.sin(np.pi * k * 0.13)))
    cut = expo_env(n, [(0, 7000.0), (dur, 1500.0)])
    y = harmonic(f, n, amps, cutoff=cut, slope=1.0)
    return _freeze(y * perc_env(n, 0.001, 0.22, release=0.05))


@lru_cache(maxsize=None)
def pizz_bass(midi, dur=0.8):
    """Plucked double bass: round, woody, short."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    cut = expo_env(n, [(0, 900.0), (0.2, 300.0), (dur, 200.0)])
    y = harmonic(f, n, saw_amps(_k_for(f, 900.0, 24)), cutoff=cut, slope=2.0)
    y += 0.6 * sine(f, n)
    return _freeze(y * perc_env(n, 0.004, 0.28, release=0.05))


# ---------------------------------------------------------------- synth bass

@lru_cache(maxsize=None)
def acid_bass(midi, dur=0.25, open_=1600.0, tau=0.12):
    """Techno bass: saw plus sub sine, a short filter blip on every note."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    cut = expo_env(n, [(0, open_), (0.06, max(f * 3, 220.0)), (dur, max(f * 2, 180.0))])
    y = 0.7 * harmonic(f, n, saw_amps(_k_for(f, open_, 40)), cutoff=cut, slope=2.5)
    y += 0.9 * sine(f, n)
    return _freeze(y * adsr(n, 0.003, tau, 0.5, 0.03, dur - 0.03))


@lru_cache(maxsize=None)
def sub_bass(midi, dur=2.0, gate=1.8):
    f = float(midi_hz(midi))
    n = nsamp(dur)
    y = sine(f, n) + 0.15 * sine(2 * f, n)
    return _freeze(y * adsr(n, 0.08, 0.5, 0.8, 0.3, gate))


@lru_cache(maxsize=None)
def tuba(midi, dur=0.45, gate=0.35):
    """Oom-pah brass bass: the lips buzz open fast then settle."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    cut = expo_env(n, [(0, f * 2.0), (0.03, f * 6.0), (0.12, f * 3.5), (dur, f * 2.5)])
    y = harmonic(f, n, saw_amps(_k_for(f, f * 6.0, 30)), cutoff=cut, slope=2.0)
    y += 0.5 * sine(f, n)
    return _freeze(y * adsr(n, 0.015, 0.15, 0.7, 0.06, gate))


# --------------------------------------------------------------- leads, pads

@lru_cache(maxsize=None)
def brass(midi, dur=0.5, gate=0.35, bright=6.0):
    """Brass section note: filter 'blat' on the attack, vibrato only on long
    notes, as players do."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    t = time_axis(n)
    cut = expo_env(n, [(0, f * 1.5), (0.04, f * bright), (0.2, f * bright * 0.6), (dur, f * 3.0)])
    vib = 1.0 + 0.004 * np.sin(2 * np.pi * 5.2 * t) * np.clip((t - 0.25) / 0.2, 0, 1)
    y = harmonic(f * vib, n, saw_amps(_k_for(f, f * bright, 36)), cutoff=cut, slope=2.0)
    return _freeze(y * adsr(n, 0.02, 0.2, 0.75, 0.08, gate))


@lru_cache(maxsize=None)
def calliope(midi, dur=0.5, gate=0.4):
    """Steam-organ pipe: nearly sine, a breathy chiff and a wide vibrato."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    t = time_axis(n)
    vib = 1.0 + 0.007 * np.sin(2 * np.pi * 6.3 * t)
    y = harmonic(f * vib, n, [1.0, 0.35, 0.18, 0.06, 0.03])
    rng = np.random.default_rng(int(midi) + 500)
    chiff = fft_filter(noise(n, rng), lo=f * 1.5, hi=f * 6.0) * np.exp(-t / 0.03) * 0.6
    breath = fft_filter(noise(n, rng), lo=f * 0.8, hi=f * 1.3, order=4) * 0.25
    return _freeze((y + chiff + breath) * adsr(n, 0.025, 0.3, 0.85, 0.06, gate))


@lru_cache(maxsize=None)
def square_lead(midi, dur=0.3, gate=0.22, bright=5000.0):
    """Chirpy square lead for the farmyard tune."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    cut = expo_env(n, [(0, bright), (0.08, bright * 0.45), (dur, bright * 0.3)])
    amps = 0.6 * square_amps(_k_for(f, bright, 40)) + 0.4 * saw_amps(_k_for(f, bright, 40))
    y = harmonic(f, n, amps, cutoff=cut, slope=2.0)
    return _freeze(y * adsr(n, 0.004, 0.12, 0.6, 0.05, gate))


@lru_cache(maxsize=None)
def pad(midi, dur=4.0, gate=3.2, cutoff=1400.0, attack=0.5, release=0.9, detune=0.006):
    """Warm pad: two detuned saws under a fixed low-pass, slow swell."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    K = _k_for(f, cutoff, 32)
    y = harmonic(f * (1 + detune), n, saw_amps(K), cutoff=cutoff, slope=2.0)
    y += harmonic(f * (1 - detune), n, saw_amps(K), cutoff=cutoff, slope=2.0)
    return _freeze(0.5 * y * adsr(n, attack, 1.0, 0.85, release, gate))


@lru_cache(maxsize=None)
def glass_pad(midi, dur=4.0, gate=3.2):
    """Icy pad: sines and a soft fifth, slowly beating."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    t = time_axis(n)
    y = sine(f * 1.003, n) + sine(f * 0.997, n) + 0.3 * sine(2 * f * 1.001, n)
    y *= 1.0 + 0.15 * np.sin(2 * np.pi * 0.7 * t)
    return _freeze(0.5 * y * adsr(n, 0.8, 1.0, 0.9, 1.0, gate))


@lru_cache(maxsize=None)
def organ(midi, dur=2.0, gate=1.6):
    """Reed-and-flue organ for the cemetery: drawbar partials, slow tremulant."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    t = time_axis(n)
    trem = 1.0 + 0.0025 * np.sin(2 * np.pi * 5.0 * t)
    y = harmonic(f * trem, n, [1.0, 0.7, 0.35, 0.45, 0.0, 0.25, 0.0, 0.18])
    y *= 1.0 + 0.12 * np.sin(2 * np.pi * 5.0 * t)
    return _freeze(y * adsr(n, 0.06, 0.4, 0.9, 0.35, gate))


def theremin(freq_curve):
    """Sine with wide vibrato that swells in, the ghostly lead. The caller
    gives a per-sample pitch curve so notes glide into each other."""
    n = len(freq_curve)
    t = time_axis(n)
    vib = 1.0 + 0.012 * np.sin(2 * np.pi * 5.6 * t)
    ph = phase_of(freq_curve * vib, n)
    return np.sin(ph) + 0.12 * np.sin(2 * ph) + 0.05 * np.sin(3 * ph)


@lru_cache(maxsize=None)
def flute(midi, dur=1.0, gate=0.8):
    """Soft pastoral flute: sine, a little second harmonic and breath."""
    f = float(midi_hz(midi))
    n = nsamp(dur)
    t = time_axis(n)
    vib = 1.0 + 0.005 * np.sin(2 * np.pi * 5.0 * t) * np.clip((t - 0.15) / 0.3, 0, 1)
    y = harmonic(f * vib, n, [1.0, 0.2, 0.06])
    rng = np.random.default_rng(int(midi) + 900)
    y += 0.12 * fft_filter(noise(n, rng), lo=f * 0.9, hi=f * 2.5, order=3)
    return _freeze(y * adsr(n, 0.06, 0.3, 0.85, 0.15, gate))


# ------------------------------------------------------------------- drums

@lru_cache(maxsize=None)
def kick(f_hi=150.0, f_lo=46.0, tau=0.16, dur=0.45, click=0.25):
    n = nsamp(dur)
    f = expo_env(n, [(0, f_hi), (0.045, f_lo * 1.4), (dur, f_lo)])
    y = sine(f, n) * perc_env(n, 0.0015, tau, release=0.05)
    rng = np.random.default_rng(11)
    m = nsamp(0.008)
    c = fft_filter(noise(m, rng), lo=800, hi=5000) * np.exp(-time_axis(m) / 0.002)
    y[:m] += click * c * ramp_in(m, 20)
    return _freeze(y)


@lru_cache(maxsize=None)
def clap(seed=3, dur=0.35):
    """Several hands a few milliseconds apart, then the room."""
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    z = fft_filter(noise(n, rng), lo=900, hi=6000)
    t = time_axis(n)
    env = np.zeros(n)
    for off in (0.0, 0.009, 0.018, 0.026):
        tt = t - off
        env += np.where(tt >= 0, np.exp(-np.maximum(tt, 0) / 0.006), 0.0)
    env += 0.5 * np.exp(-t / 0.09)
    return _freeze(fade_edges(z * env * 0.5, 0.0005, 0.05))


@lru_cache(maxsize=None)
def snare(seed=5, dur=0.3, tone=185.0, snappy=0.8):
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    t = time_axis(n)
    body = sine(expo_env(n, [(0, tone * 1.5), (0.03, tone)]), n) * np.exp(-t / 0.05)
    z = fft_filter(noise(n, rng), lo=1500, hi=9000) * np.exp(-t / 0.07)
    return _freeze(fade_edges(body * 0.7 + snappy * z, 0.0008, 0.04))


@lru_cache(maxsize=None)
def hat(open_=False, seed=7):
    """Six detuned squares through a high band, the classic metallic hat."""
    dur = 0.35 if open_ else 0.07
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    t = time_axis(n)
    metal = np.zeros(n)
    for fr in (205.3, 304.4, 369.6, 522.7, 540.0, 800.0):
        metal += np.sign(np.sin(2 * np.pi * fr * 1.7 * t + rng.uniform(0, 6.28)))
    z = 0.6 * metal / 6 + 0.6 * noise(n, rng)
    z = fft_filter(z, lo=7000, hi=15000, order=3)
    env = perc_env(n, 0.0005, 0.12 if open_ else 0.018, release=0.02)
    return _freeze(z * env)


@lru_cache(maxsize=None)
def shaker(seed=9, dur=0.09):
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    z = fft_filter(noise(n, rng), lo=5000, hi=12000, order=2)
    env = np.sin(np.pi * np.arange(n) / n) ** 2
    return _freeze(z * env)


@lru_cache(maxsize=None)
def sleigh(seed=13, dur=0.22):
    """Sleigh bells: a jingle of small high inharmonic bells plus rattle."""
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    t = time_axis(n)
    y = np.zeros(n)
    for _ in range(6):
        f = rng.uniform(2600, 5200)
        off = rng.uniform(0, 0.03)
        tt = np.maximum(t - off, 0)
        y += np.where(t >= off, np.sin(2 * np.pi * f * tt) * np.exp(-tt / 0.05), 0)
    y = y / 6 + 0.3 * fft_filter(noise(n, rng), lo=6000, hi=14000) * np.exp(-t / 0.04)
    return _freeze(fade_edges(y, 0.001, 0.03))


@lru_cache(maxsize=None)
def tick(pitch=3200.0, seed=17, dur=0.06):
    """Clock escapement: a tiny metal ping on a dry click."""
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    t = time_axis(n)
    ping = np.sin(2 * np.pi * pitch * t) * np.exp(-t / 0.008)
    click = fft_filter(noise(n, rng), lo=2000, hi=9000) * np.exp(-t / 0.002)
    return _freeze(fade_edges(0.6 * ping + 0.7 * click, 0.0003, 0.01))


@lru_cache(maxsize=None)
def clank(base=520.0, seed=19, dur=0.5, tau=0.12):
    """Struck iron - an anvil or a big gear tooth: stiff-bar partials."""
    n = nsamp(dur)
    modes = [(1.0, 1.0, tau), (2.76, 0.7, tau * 0.7), (5.40, 0.45, tau * 0.45),
            (8.93, 0.25, tau * 0.3), (13.3, 0.12, tau * 0.2)]
    y = partials(base, n, modes, phase_seed=seed)
    rng = np.random.default_rng(seed)
    t = time_axis(n)
    y += 0.6 * fft_filter(noise(n, rng), lo=1500, hi=8000) * np.exp(-t / 0.01)
    return _freeze(fade_edges(y * perc_env(n, 0.0008, 10.0, release=0.05), 0.0005, 0.03))


@lru_cache(maxsize=None)
def steam_puff(dur=0.6, seed=23, lo=2500.0, hi=9000.0):
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    z = fft_filter(noise(n, rng), lo=lo, hi=hi, order=2)
    env = line_env(n, [(0, 0), (0.05, 1.0), (dur * 0.4, 0.6), (dur, 0)])
    return _freeze(z * env)


@lru_cache(maxsize=None)
def tom(f0=110.0, dur=0.5, tau=0.18):
    n = nsamp(dur)
    f = expo_env(n, [(0, f0 * 1.6), (0.05, f0), (dur, f0 * 0.9)])
    rng = np.random.default_rng(int(f0))
    y = sine(f, n) + 0.2 * fft_filter(noise(n, rng), lo=300, hi=3000) * np.exp(-time_axis(n) / 0.02)
    return _freeze(y * perc_env(n, 0.002, tau, release=0.05))


@lru_cache(maxsize=None)
def crash(seed=29, dur=2.0):
    n = nsamp(dur)
    rng = np.random.default_rng(seed)
    z = noise(n, rng)
    z = swept_filter(z, lo=3000.0, hi=expo_env(n, [(0, 14000.0), (dur, 5000.0)]))
    return _freeze(z * perc_env(n, 0.001, 0.6, release=0.3))


def wind(n, rng, lo=200.0, hi=1200.0, speed=0.25):
    """Moving air: noise under a slowly wandering band (not cached - each
    caller wants its own stretch of weather)."""
    z = noise(n, rng)
    steps = max(4, int(n / SR * speed * 4) + 2)
    knots = rng.uniform(0, 1, steps)
    wander = np.interp(np.linspace(0, steps - 1, n), np.arange(steps), knots)
    centre = lo * (hi / lo) ** wander
    y = swept_filter(z, lo=centre * 0.6, hi=centre * 1.6, order=2, block=2048)
    return y * (0.5 + 0.5 * wander)
