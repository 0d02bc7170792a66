"""Power-up sounds, one set per world.

Each sound plays once, on its own channel, when the player fires the
power-up, and is cut off if the same slot fires again; so each is a short
stinger (1.5 to 3.5 s) that tells what happened and fades out by itself
rather than a loop that has to last as long as the effect.
"""

import numpy as np

import instruments as ins
from synth import (SR, adsr, convolve, expo_env, fade_edges, fft_filter,
                   harmonic, line_env, midi_hz, noise, nsamp, partials, peaking,
                   perc_env, phase_of, ramp_in, reverb_ir, saw_amps, sine,
                   soft_clip, swept_filter, time_axis)

SFX_PEAK_DB = -1.5


class Clip:
    """A mono sound of fixed length built from timed layers."""

    def __init__(self, seconds):
        self.n = nsamp(seconds)
        self.y = np.zeros(self.n)

    def add(self, sig, at, gain=1.0):
        s = nsamp(at)
        if s >= self.n:
            return
        e = min(self.n, s + len(sig))
        self.y[s:e] += gain * np.asarray(sig)[: e - s]

    def room(self, seconds, t60, wet, seed, bright=6000.0, dark=1500.0):
        rng = np.random.default_rng(seed)
        ir = reverb_ir(seconds, t60, rng, bright=bright, dark=dark, stereo=False)
        self.y = self.y + wet * convolve(self.y, ir)[: self.n]

    def done(self, fade_out=0.25):
        return fade_edges(self.y, 0.001, fade_out)


def smooth_noise(n, rng, rate):
    """Noise that wanders `rate` times a second, for jitter and wobble."""
    steps = max(2, int(n / SR * rate) + 2)
    knots = rng.standard_normal(steps)
    return np.interp(np.linspace(0, steps - 1, n), np.arange(steps), knots)


# ------------------------------------------------------------ bird voices

def honk(f0, dur, rng, rough=0.35, drive=1.0, warble=0.0, formants=(1050, 2300)):
    """A goose's 'ha-onk': a nasal buzz whose pitch jumps up and sags."""
    n = nsamp(dur)
    f = expo_env(n, [(0, f0 * 0.85), (dur * 0.18, f0 * 1.12), (dur * 0.6, f0), (dur, f0 * 0.82)])
    f = f * (1.0 + 0.012 * smooth_noise(n, rng, 40.0))
    if warble:
        f = f * (1.0 + warble * np.sin(2 * np.pi * 7.0 * time_axis(n) + rng.uniform(0, 6)))
    y = harmonic(f, n, saw_amps(40), cutoff=4000.0, slope=1.5)
    # period doubling: every other cycle louder, the honk's rasp
    y *= 1.0 + rough * np.sin(phase_of(f * 0.5, n))
    for fc, g in zip(formants, (11.0, 8.0)):
        y = peaking(y, fc, 2.5, g)
    y = fft_filter(y, lo=280.0, hi=5000.0)
    if drive > 1.0:
        y = soft_clip(y / np.max(np.abs(y)), drive)
    env = adsr(n, 0.02, dur * 0.5, 0.7, 0.05, dur - 0.05)
    return y / (np.max(np.abs(y)) + 1e-9) * env


def caw(f0, dur, rng):
    """A raven's 'kraa': a harsh, breathy voice falling in pitch."""
    n = nsamp(dur)
    f = expo_env(n, [(0, f0 * 1.1), (dur * 0.25, f0 * 1.05), (dur, f0 * 0.78)])
    f = f * (1.0 + 0.04 * smooth_noise(n, rng, 90.0))
    y = harmonic(f, n, saw_amps(30), cutoff=3500.0, slope=1.0)
    # roughness: fast random amplitude flutter of the syrinx
    y *= 1.0 + 0.6 * smooth_noise(n, rng, 120.0)
    hiss = fft_filter(noise(n, rng), lo=1000, hi=4500) * 0.8
    y = y / (np.max(np.abs(y)) + 1e-9) + hiss * 0.35
    y = peaking(y, 1300.0, 2.0, 10.0)
    y = peaking(y, 2200.0, 3.0, 6.0)
    y = fft_filter(y, lo=400.0, hi=5500.0)
    env = adsr(n, 0.015, dur * 0.4, 0.6, 0.05, dur - 0.05)
    return y / (np.max(np.abs(y)) + 1e-9) * env


def cluck(f0, dur, rng, vowel=(900, 1700), rise=1.0):
    """A hen's short 'bok': a tone burst that drops fast."""
    n = nsamp(dur)
    f = expo_env(n, [(0, f0 * 1.25 * rise), (dur * 0.3, f0), (dur, f0 * 0.8)])
    f = f * (1.0 + 0.015 * smooth_noise(n, rng, 60.0))
    y = harmonic(f, n, saw_amps(24), cutoff=3000.0, slope=1.5)
    y = peaking(y, vowel[0], 2.5, 10.0)
    y = peaking(y, vowel[1], 3.0, 7.0)
    y = fft_filter(y, lo=300.0, hi=5000.0)
    env = perc_env(n, 0.004, dur * 0.45, release=0.01)
    return y / (np.max(np.abs(y)) + 1e-9) * env


def bagawk(f0, dur, rng):
    """The closing 'ba-GAWK!': a short syllable, then a long rising squawk."""
    a = cluck(f0, 0.07, rng)
    n = nsamp(dur)
    f = expo_env(n, [(0, f0 * 1.2), (dur * 0.35, f0 * 1.9), (dur * 0.8, f0 * 1.6), (dur, f0 * 1.2)])
    f = f * (1.0 + 0.02 * smooth_noise(n, rng, 70.0))
    y = harmonic(f, n, saw_amps(24), cutoff=3500.0, slope=1.2)
    y *= 1.0 + 0.3 * np.sin(phase_of(f * 0.5, n))
    y = peaking(y, 1100.0, 2.0, 10.0)
    y = peaking(y, 2000.0, 3.0, 6.0)
    y = fft_filter(y, lo=300.0, hi=6000.0)
    y = y / (np.max(np.abs(y)) + 1e-9) * adsr(n, 0.02, 0.3, 0.6, 0.05, dur - 0.06)
    out = np.zeros(len(a) + nsamp(0.03) + n)
    out[: len(a)] += a
    out[len(a) + nsamp(0.03):] += y
    return out


def wing_flaps(seconds, rate, rng, lo=120.0, hi=900.0, jitter=0.15):
    """Wing beats of a bird or a flock: soft low thumps of air."""
    n = nsamp(seconds)
    y = np.zeros(n)
    t = 0.0
    while t < seconds:
        m = nsamp(0.09)
        z = fft_filter(noise(m, rng), lo=lo, hi=hi)
        z *= perc_env(m, 0.012, 0.03, release=0.01)
        s = nsamp(t)
        e = min(n, s + m)
        y[s:e] += z[: e - s] * rng.uniform(0.6, 1.0)
        t += (1.0 / rate) * (1.0 + rng.uniform(-jitter, jitter))
    return y


def flyby(n, t_in, t_out, seconds):
    return line_env(n, [(0, 0.15), (t_in, 1.0), (t_out, 1.0), (seconds, 0.0)])


# --------------------------------------------------------- goose squadron

def geese_classic():
    """Classic: a skein of geese honks overhead, wings beating."""
    dur = 3.2
    c = Clip(dur)
    rng = np.random.default_rng(101)
    times = [0.05, 0.32, 0.55, 0.7, 0.98, 1.2, 1.45, 1.62, 1.9, 2.15, 2.4]
    for i, t in enumerate(times):
        doppler = 1.05 - 0.08 * t / dur
        f0 = rng.uniform(330, 470) * doppler
        c.add(honk(f0, rng.uniform(0.16, 0.24), rng), t, rng.uniform(0.5, 0.9))
    for bird in range(3):
        c.add(wing_flaps(dur, 4.5 + bird * 0.7, rng), 0.0, 0.35)
    c.y *= flyby(c.n, 0.5, 2.3, dur)
    c.room(1.2, 0.8, 0.25, 102)
    return c.done(0.4)


def geese_steampunk():
    """Steampunk: clockwork geese - honks through a copper horn, a
    propeller whirring and gears ticking in their chests."""
    dur = 3.2
    c = Clip(dur)
    rng = np.random.default_rng(111)
    n = c.n
    # propeller: a buzz at blade rate, rising as the squadron comes near
    blade = expo_env(n, [(0, 28.0), (1.3, 42.0), (dur, 30.0)])
    prop = harmonic(blade, n, saw_amps(60), cutoff=1800.0, slope=1.5)
    prop = fft_filter(prop, lo=80.0)
    c.add(prop / np.max(np.abs(prop)), 0.0, 0.35)
    for i, tt in enumerate([0.1, 0.45, 0.75, 1.1, 1.4, 1.75, 2.1, 2.4]):
        f0 = rng.uniform(300, 420)
        h = honk(f0, rng.uniform(0.18, 0.25), rng, rough=0.2, formants=(900, 2600))
        # ring-modulated: the metal horn's clang on the voice
        hm = h * (0.6 + 0.4 * np.sin(2 * np.pi * 170.0 * time_axis(len(h))))
        c.add(hm, tt, 0.8)
    for k in range(int(dur / 0.125)):
        c.add(ins.tick(4200.0 if k % 2 else 3100.0, seed=200 + k % 4), k * 0.125, 0.18)
    c.add(ins.steam_puff(0.7, seed=113), 2.3, 0.45)
    c.y *= flyby(n, 0.5, 2.3, dur)
    c.room(1.0, 0.6, 0.2, 112)
    return c.done(0.4)


def ravens_winter():
    """Winter: ravens instead of geese - a cold wind, heavy wings, caws."""
    dur = 3.2
    c = Clip(dur)
    rng = np.random.default_rng(121)
    c.add(ins.wind(c.n, rng, lo=300.0, hi=1500.0, speed=0.6), 0.0, 0.12)
    for tt in [0.1, 0.45, 0.62, 1.1, 1.5, 1.66, 2.1, 2.45]:
        f0 = rng.uniform(480, 620)
        c.add(caw(f0, rng.uniform(0.22, 0.32), rng), tt, rng.uniform(0.55, 0.9))
    for bird in range(2):
        c.add(wing_flaps(dur, 3.2 + bird * 0.5, rng, lo=90.0, hi=700.0), 0.0, 0.45)
    c.y *= flyby(c.n, 0.4, 2.4, dur)
    c.room(1.8, 1.4, 0.3, 122, bright=8000.0, dark=2500.0)
    return c.done(0.4)


def geese_zombie():
    """Cemetery: undead geese - slow, warbling, rotten honks and a groan."""
    dur = 3.4
    c = Clip(dur)
    rng = np.random.default_rng(131)
    n = c.n
    # the groan under it all: a low buzz with a slowly opening vowel
    f = expo_env(n, [(0, 85.0), (1.5, 95.0), (dur, 70.0)])
    g = harmonic(f * (1 + 0.02 * smooth_noise(n, rng, 6.0)), n, saw_amps(48), cutoff=900.0)
    g = swept_filter(g, lo=120.0, hi=expo_env(n, [(0, 400.0), (1.2, 1300.0), (dur, 500.0)]))
    c.add(g / np.max(np.abs(g)) * line_env(n, [(0, 0), (0.4, 1), (2.6, 0.8), (dur, 0)]), 0.0, 0.3)
    for tt in [0.1, 0.55, 0.9, 1.4, 1.8, 2.3]:
        f0 = rng.uniform(210, 290)
        c.add(honk(f0, rng.uniform(0.3, 0.4), rng, rough=0.6, drive=3.0, warble=0.03),
              tt, rng.uniform(0.6, 0.9))
    c.add(wing_flaps(dur, 2.6, rng, lo=80.0, hi=500.0, jitter=0.3), 0.0, 0.4)
    c.y *= flyby(n, 0.5, 2.5, dur)
    c.room(2.5, 2.0, 0.45, 132, bright=4000.0, dark=900.0)
    return c.done(0.5)


# ----------------------------------------------------------------- frenzy

def frenzy_classic():
    """Classic: a bright rising arpeggio over a snare roll, then a stab
    and a crash - 'go go go!'."""
    dur = 1.9
    c = Clip(dur)
    run = [62, 65, 69, 72, 74, 77, 81, 84, 86]   # D dorian, climbing
    for i, m in enumerate(run):
        c.add(ins.square_lead(m, 0.18, 0.08, 7000.0), i * 0.055, 0.5)
    for i in range(10):
        c.add(ins.snare(seed=40 + i % 3), i * 0.05, 0.15 + 0.05 * i)
    hit = 9 * 0.055
    for m in (67, 71, 74, 79, 83):                # G major: the lift
        c.add(ins.brass(m, 1.1, 0.35, 7.0), hit, 0.28)
    c.add(ins.kick(), hit, 0.9)
    c.add(ins.crash(seed=41, dur=1.4), hit, 0.5)
    c.room(1.2, 0.9, 0.2, 142)
    return c.done(0.3)


def frenzy_steampunk():
    """Steampunk: a ratchet winds up, the steam whistle shrieks, the brass
    answers."""
    dur = 2.2
    c = Clip(dur)
    rng = np.random.default_rng(151)
    # ratchet, speeding up
    t = 0.0
    k = 0
    while t < 0.6:
        c.add(ins.tick(2600.0 + 120 * (k % 3), seed=150 + k % 5), t, 0.4)
        t += 0.06 * (1.0 - t * 0.9)
        k += 1
    # steam whistle: two pipes a minor third apart, a scoop up in pitch
    n = nsamp(1.3)
    tt = time_axis(n)
    bend = expo_env(n, [(0, 0.85), (0.12, 1.0), (1.3, 1.01)])
    w = sine(1174.7 * bend, n) + 0.8 * sine(1396.9 * bend, n) + 0.2 * sine(2349.3 * bend, n)
    w *= 1 + 0.03 * smooth_noise(n, rng, 30.0)
    hiss = fft_filter(noise(n, rng), lo=3000, hi=9000) * 0.5
    env = adsr(n, 0.05, 0.3, 0.8, 0.15, 1.1)
    c.add((w / 2.0 + hiss) * env, 0.55, 0.45)
    # brass answer: A minor climbing to E
    for i, m in enumerate([57, 60, 64, 69]):
        c.add(ins.brass(m, 0.5, 0.12), 0.6 + i * 0.09, 0.35)
    for m in (64, 68, 71, 76):
        c.add(ins.brass(m, 0.9, 0.4, 7.0), 0.98, 0.3)
    c.add(ins.clank(300.0, seed=152, dur=0.8, tau=0.25), 0.98, 0.5)
    c.add(ins.steam_puff(0.8, seed=153), 1.35, 0.4)
    c.room(1.0, 0.7, 0.2, 154)
    return c.done(0.3)


def frenzy_winter():
    """Winter: an icy sweep of bells up two octaves, then a glittering
    chord and a gust."""
    dur = 2.2
    c = Clip(dur)
    rng = np.random.default_rng(161)
    scale = [72, 74, 76, 77, 79, 81, 83, 84, 86, 88, 89, 91, 93, 95, 96]
    for i, m in enumerate(scale):
        c.add(ins.celesta(m, 0.9), i * 0.04, 0.35)
    top = len(scale) * 0.04
    for m in (77, 81, 84, 88, 91):                # F lydian shimmer
        c.add(ins.bell(m, 1.8, ratio=3.5, index=1.8, tau=0.8), top, 0.22)
    n = nsamp(1.2)
    gust = swept_filter(noise(n, rng), lo=expo_env(n, [(0, 600.0), (0.6, 3000.0), (1.2, 1500.0)]),
                        hi=expo_env(n, [(0, 2000.0), (0.6, 9000.0), (1.2, 4000.0)]))
    c.add(gust * line_env(n, [(0, 0), (0.5, 1), (1.2, 0)]), 0.1, 0.25)
    for k in range(12):
        c.add(ins.sleigh(seed=160 + k % 4, dur=0.2), top + k * 0.07, 0.18 * (1 - k / 12))
    c.room(2.0, 1.6, 0.35, 162, bright=9000.0, dark=3000.0)
    return c.done(0.4)


def frenzy_cemetery():
    """Cemetery: an organ chord strikes, a ghost's wail rises, and a
    witch's cackle runs down."""
    dur = 2.4
    c = Clip(dur)
    rng = np.random.default_rng(171)
    for m in (40, 52, 55, 58, 64):                 # E diminished over E: dread
        c.add(ins.organ(m, 1.4, 1.0), 0.0, 0.22)
    n = nsamp(1.2)
    wail = ins.theremin(expo_env(n, [(0, 330.0), (0.7, 990.0), (1.2, 880.0)]))
    c.add(wail * adsr(n, 0.1, 0.5, 0.8, 0.2, 1.0), 0.15, 0.35)
    # cackle: 'ha' syllables falling in pitch, on an 'ah' vowel
    for i in range(7):
        m = nsamp(0.08)
        f0 = 720.0 * (0.93 ** i)
        f = expo_env(m, [(0, f0 * 1.1), (0.08, f0 * 0.9)])
        y = harmonic(f, m, saw_amps(20), cutoff=3500.0)
        y = peaking(peaking(y, 850.0, 2.5, 10.0), 1250.0, 3.0, 7.0)
        y += 0.6 * fft_filter(noise(m, rng), lo=700, hi=3000) * np.max(np.abs(y)) * 0.3
        y = fade_edges(y / np.max(np.abs(y)), 0.005, 0.03)
        c.add(y, 1.05 + i * 0.11, 0.5)
    c.add(ins.toll(40, 2.0), 0.0, 0.25)
    c.room(2.5, 2.2, 0.45, 172, bright=5000.0, dark=1000.0)
    return c.done(0.4)


# --------------------------------------------------------------- time stop

def stop_time():
    """Time Stop (Classic, Winter, Cemetery): a breath drawn in, a deep
    'thoom' as the world halts, the clock's last ticks drawn out."""
    dur = 2.4
    c = Clip(dur)
    rng = np.random.default_rng(181)
    n = nsamp(0.7)
    rise = swept_filter(noise(n, rng), lo=expo_env(n, [(0, 200.0), (0.7, 2500.0)]),
                        hi=expo_env(n, [(0, 600.0), (0.7, 8000.0)]))
    c.add(rise * line_env(n, [(0, 0), (0.6, 1), (0.7, 0.2)]) ** 2, 0.0, 0.8)
    # a chord that winds down like a tape stopping
    m = nsamp(1.2)
    slow = expo_env(m, [(0, 1.0), (1.2, 0.25)])
    tape = np.zeros(m)
    for note in (57, 64, 69, 72):
        tape += harmonic(midi_hz(note) * slow, m, saw_amps(12), cutoff=2500.0)
    c.add(tape / np.max(np.abs(tape)) * line_env(m, [(0, 1), (1.2, 0)]), 0.65, 0.3)
    boom = ins.kick(f_hi=110.0, f_lo=32.0, tau=0.5, dur=1.4, click=0.1)
    c.add(boom, 0.68, 0.45)
    for i, at in enumerate([0.9, 1.35, 1.95]):
        c.add(ins.tick(2800.0 if i % 2 == 0 else 2200.0, seed=182 + i, dur=0.08), at, 0.7 - 0.15 * i)
    c.room(1.8, 1.5, 0.35, 183)
    return c.done(0.4)


def stop_time_steampunk():
    """Steampunk Time Stop: a spring is wound, the escapement ticks, the
    clock strikes and the gears grind to a standstill."""
    dur = 2.8
    c = Clip(dur)
    rng = np.random.default_rng(191)
    for k in range(8):                            # winding the spring
        c.add(ins.tick(1800.0 + 90 * k, seed=190 + k % 3, dur=0.05), k * 0.045, 0.45)
    for k in range(4):                            # tick, tock
        c.add(ins.tick(3600.0 if k % 2 == 0 else 2700.0, seed=195, dur=0.07), 0.42 + k * 0.22, 0.55)
    for i in range(2):                            # two chimes of the clock
        c.add(ins.bell(76 - 4 * i, 1.8, ratio=2.76, index=2.0, tau=0.9), 0.5 + i * 0.45, 0.35)
    # gears grinding to a halt: a clank train slowing down
    t = 1.4
    gap = 0.05
    while t < 2.2:
        c.add(ins.clank(260.0 + 40 * rng.uniform(), seed=196, dur=0.25, tau=0.05), t, 0.3)
        t += gap
        gap *= 1.35
    c.add(ins.steam_puff(0.9, seed=197, lo=1500.0, hi=7000.0), 1.5, 0.3)
    c.add(ins.kick(f_hi=90.0, f_lo=40.0, tau=0.35, dur=1.0, click=0.2), 1.4, 0.6)
    c.room(1.2, 0.9, 0.25, 198)
    return c.done(0.4)


# --------------------------------------------------------------- hen guard

def hens(zombie=False):
    """Hen Guard: the bravest hens come out clucking and squawk a battle
    cry. The cemetery's hens are undead: lower, slower, rotten."""
    dur = 2.4 if zombie else 2.0
    c = Clip(dur)
    rng = np.random.default_rng(203 if zombie else 201)
    s = 0.72 if zombie else 1.0            # pitch of the flock
    slow = 1.35 if zombie else 1.0         # and how sluggish it is
    t = 0.05
    for i in range(9):
        f0 = rng.uniform(420, 560) * s
        y = cluck(f0, rng.uniform(0.05, 0.08) * slow, rng)
        if zombie:
            y = soft_clip(y * 2.0, 2.5)
        c.add(y, t, rng.uniform(0.5, 0.85))
        t += rng.uniform(0.09, 0.16) * slow
    y = bagawk(430.0 * s, 0.38 * slow, rng)
    if zombie:
        y = soft_clip(y * 2.0, 2.5) * (1 + 0.3 * np.sin(2 * np.pi * 9.0 * time_axis(len(y))))
    c.add(y, t + 0.05, 0.9)
    c.add(wing_flaps(0.6, 9.0, rng, lo=200.0, hi=1500.0), t + 0.1, 0.25)
    if zombie:
        n = c.n
        f = expo_env(n, [(0, 95.0), (dur, 75.0)])
        g = harmonic(f, n, saw_amps(40), cutoff=700.0)
        c.add(g / np.max(np.abs(g)) * line_env(n, [(0, 0), (0.5, 1), (1.8, 0.7), (dur, 0)]), 0.0, 0.22)
        c.room(2.2, 1.8, 0.4, 204, bright=4000.0, dark=900.0)
    else:
        c.room(0.6, 0.35, 0.12, 202)
    return c.done(0.3)


# -------------------------------------------------------------------- nuke

def explosion(rng, dur, low=1.0):
    n = nsamp(dur)
    t = time_axis(n)
    crack = fft_filter(noise(n, rng), lo=300.0) * np.exp(-t / 0.02) * ramp_in(n, nsamp(0.003))
    thump = sine(expo_env(n, [(0, 95.0 * low), (0.5, 32.0 * low), (dur, 26.0 * low)]), n)
    thump *= perc_env(n, 0.003, 0.45, release=0.2)
    rumble = swept_filter(noise(n, rng), lo=25.0, hi=expo_env(n, [(0, 4000.0), (0.4, 1200.0), (dur, 250.0)]))
    rumble *= perc_env(n, 0.01, 0.9, release=0.3) * (1.0 + 0.4 * smooth_noise(n, rng, 12.0))
    rumble /= np.max(np.abs(rumble))
    debris = np.zeros(n)
    for _ in range(60):
        at = rng.uniform(0.05, dur * 0.8)
        m = nsamp(0.01)
        s = nsamp(at)
        if s + m < n:
            debris[s:s + m] += noise(m, rng) * np.exp(-time_axis(m) / 0.002) * np.exp(-at / 0.7)
    debris = fft_filter(debris, lo=1500.0, hi=8000.0)
    y = 0.8 * crack + 0.7 * thump + 1.0 * rumble + 0.7 * debris
    return soft_clip(y / np.max(np.abs(y)) * 1.4, 1.6)


def nuke():
    """Nuke (Classic, Cemetery): one big boom, rolling away."""
    dur = 3.2
    c = Clip(dur)
    rng = np.random.default_rng(211)
    c.add(explosion(rng, dur), 0.0, 1.0)
    c.room(2.0, 1.6, 0.25, 212, bright=3000.0, dark=600.0)
    return c.done(0.6)


def atom():
    """Atom (Steampunk, Winter): the reactor charges with a rising whine,
    then the blast, with a ringing metal shell and a shockwave whoosh."""
    dur = 3.4
    c = Clip(dur)
    rng = np.random.default_rng(221)
    n = nsamp(0.6)
    f = expo_env(n, [(0, 180.0), (0.6, 1900.0)])
    whine = sine(f, n) + 0.4 * sine(f * 1.5, n)
    whine *= (0.6 + 0.4 * np.sin(2 * np.pi * expo_env(n, [(0, 8.0), (0.6, 40.0)]) * time_axis(n)))
    c.add(whine * line_env(n, [(0, 0), (0.5, 1), (0.6, 0.3)]), 0.0, 0.3)
    c.add(explosion(rng, dur - 0.55, low=0.9), 0.55, 1.0)
    ring = partials(140.0, nsamp(2.5), [(1.0, 1.0, 0.8), (2.76, 0.6, 0.5), (5.4, 0.4, 0.3), (8.9, 0.2, 0.2)],
                    phase_seed=222)
    c.add(ring * ramp_in(len(ring), 40), 0.56, 0.2)
    m = nsamp(1.6)
    wave_ = swept_filter(noise(m, rng), lo=expo_env(m, [(0, 2000.0), (1.6, 200.0)]),
                         hi=expo_env(m, [(0, 9000.0), (1.6, 900.0)]))
    c.add(wave_ * line_env(m, [(0, 0), (0.15, 1), (1.6, 0)]), 0.6, 0.3)
    c.room(2.0, 1.6, 0.25, 223, bright=3500.0, dark=700.0)
    return c.done(0.6)


SOUNDS = {
    "gesi.mp3": geese_classic,
    "gesiSteampunk.mp3": geese_steampunk,
    "kruki.mp3": ravens_winter,
    "gesiZombie.mp3": geese_zombie,
    "frenzy Classic.mp3": frenzy_classic,
    "frenzy Steampunk2.mp3": frenzy_steampunk,
    "frenzy Zima.mp3": frenzy_winter,
    "frenzy.mp3": frenzy_cemetery,
    "stopTime.mp3": stop_time,
    "steampunk_czas.mp3": stop_time_steampunk,
    "kurnik.mp3": lambda: hens(False),
    "henDefZombie.mp3": lambda: hens(True),
    "nuke.mp3": nuke,
    "atom.mp3": atom,
}


def build(name):
    return SOUNDS[name](), SFX_PEAK_DB
