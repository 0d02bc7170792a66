"""The menu music and the four worlds' game music.

Every piece is written as a loop: notes are placed on a LoopBus of exactly
the loop's length, so whatever rings past the last bar (note tails, echoes,
the reverb) wraps round under the first bar. The file therefore ends in the
very material that its beginning continues, and looping it - SDL_mixer
restarts the stream with the gapless trim from the LAME info frame - has no
seam. Tempos and lengths are chosen so each loop runs at least 30 s.

All keys stay on the white keys where they can (D dorian, C major, F lydian,
A and E minor), the same notes the colour buttons play, so the player's taps
never sound wrong over the music.
"""

import numpy as np

import instruments as ins
from synth import (SR, LoopBus, circular_echo, convolve, fft_filter,
                   midi_hz, nsamp, reverb_ir, soft_clip, time_axis)

MUSIC_PEAK_DB = -4.5


class Song:
    def __init__(self, bpm, bars, beats_per_bar=4):
        self.bpm = bpm
        self.bars = bars
        self.bpb = beats_per_bar
        self.spb = 60.0 / bpm * SR          # samples per beat (not whole)
        self.beat_s = 60.0 / bpm
        self.L = int(round(bars * beats_per_bar * self.spb))
        self.dry = LoopBus(self.L)
        self.pump = LoopBus(self.L)         # ducked under the kick
        self.verb = LoopBus(self.L)
        self.echo = LoopBus(self.L)
        self.kicks = []

    def pos(self, bar, beat=0.0):
        return int(round((bar * self.bpb + beat) * self.spb))

    def play(self, sig, bar, beat=0.0, gain=1.0, pan=0.0, verb=0.0, echo=0.0, pump=False):
        p = self.pos(bar, beat)
        (self.pump if pump else self.dry).add(sig, p, pan, gain)
        if verb:
            self.verb.add(sig, p, pan, gain * verb)
        if echo:
            self.echo.add(sig, p, pan, gain * echo)

    def kick(self, sig, bar, beat, gain=1.0):
        self.play(sig, bar, beat, gain)
        self.kicks.append(self.pos(bar, beat))

    def bed(self, sig, gain=1.0, verb=0.0, xfade=2.0):
        """A sound as long as the loop or longer (wind, a drone): its overrun
        is cross-faded into its head so the bed itself has no seam."""
        L = self.L
        x = np.array(sig[: L + nsamp(xfade)], dtype=np.float64)
        if len(x) > L:
            over = len(x) - L
            ramp = np.sin(0.5 * np.pi * np.arange(over) / over)
            head = x[:over] * ramp + x[L:] * np.cos(0.5 * np.pi * np.arange(over) / over)
            x = x[:L].copy()
            x[:over] = head
        self.dry.add(x, 0, 0.0, gain)
        if verb:
            self.verb.add(x, 0, 0.0, gain * verb)

    def mix(self, seed, t60=1.6, verb_len=2.5, bright=6000.0, dark=1500.0,
            echo_beats=0.75, echo_fb=0.38, echo_hi=4000.0, duck=0.0, drive=1.3):
        rng = np.random.default_rng(seed)
        ir = reverb_ir(verb_len, t60, rng, bright=bright, dark=dark)
        wet = np.array([convolve(self.verb.buf[c], ir[c], circular_len=self.L) for c in range(2)])
        d = int(round(echo_beats * self.spb))
        echoes = circular_echo(self.echo.buf, d, echo_fb, taps=6, hi=echo_hi)
        pumped = self.pump.buf
        if duck and self.kicks:
            env = np.zeros(self.L)
            t = time_axis(nsamp(0.25))
            shape = np.exp(-t / 0.07)
            bump = LoopBus(self.L)
            for k in self.kicks:
                bump.add(shape, k)
            env = 1.0 - duck * np.clip(bump.buf[0] / np.sqrt(0.5), 0, 1)
            pumped = pumped * env
            wet = wet * (0.5 + 0.5 * env)
        out = self.dry.buf + pumped + wet + echoes
        # a touch of saturation glues the mix and tames single peaks
        out = out / np.max(np.abs(out))
        out = soft_clip(out, drive)
        # Start the file at the quietest instant of the last 30 ms before the
        # downbeat. Turning a loop round keeps it seamless, and the first
        # play then rises from near zero instead of jumping in mid-wave.
        w = nsamp(0.03)
        cand = np.max(np.abs(out[:, self.L - w:]), axis=0)
        start = self.L - w + int(np.argmin(cand))
        return np.roll(out, -start, axis=1)


# ----------------------------------------------------------------- menu

def ambient():
    """Menu: a slow, warm morning on the farm - pad chords two bars each,
    a marimba arpeggio like the buttons' own voice, a shy flute, birds."""
    s = Song(72, 12)
    chords = [(41, [53, 57, 60, 64]),      # Fmaj7
              (43, [55, 59, 62, 64]),      # G6
              (40, [52, 55, 59, 62]),      # Em7
              (45, [55, 57, 60, 64]),      # Am7
              (38, [53, 57, 62, 64]),      # Dm9
              (43, [55, 60, 62, 67])]      # Gsus4
    rng = np.random.default_rng(1)
    two_bars = 8 * s.beat_s
    for i, (root, ch) in enumerate(chords):
        bar = 2 * i
        for m in ch:
            s.play(ins.pad(m, two_bars + 2.0, two_bars - 0.3, 1700.0, 1.2, 1.6), bar, 0,
                   0.15, pan=0.25 * np.sin(m), verb=0.6)
        s.play(ins.sub_bass(root, two_bars + 1.0, two_bars - 0.4), bar, 0, 0.16)
        tones = [m + 12 for m in ch] + [ch[0] + 24]
        for b in range(2):
            for k, idx in enumerate([0, 2, 1, 3, 2, 4, 3, 1]):
                gain = 0.26 if k == 0 else 0.18
                s.play(ins.marimba(tones[idx], 0.6), bar + b, k * 0.5,
                       gain * rng.uniform(0.85, 1.0), pan=(-0.35 if k % 2 else 0.35),
                       verb=0.5, echo=0.35)
    melody = [(4, [(0, 1.5, 71), (1.5, 0.5, 72), (2, 2, 74)]),
              (5, [(0, 3, 71), (3, 1, 67)]),
              (6, [(0, 1.5, 69), (1.5, 0.5, 71), (2, 2, 72)]),
              (7, [(0, 2, 76), (2, 2, 74)]),
              (8, [(0, 1.5, 72), (1.5, 0.5, 74), (2, 2, 76)]),
              (9, [(0, 3, 74), (3, 1, 69)]),
              (10, [(0, 2, 72), (2, 2, 74)]),
              (11, [(0, 4, 67)])]
    for bar, notes in melody:
        for beat, dur, m in notes:
            g = dur * s.beat_s
            s.play(ins.flute(m, g + 0.6, g - 0.05), bar, beat, 0.28, pan=0.1, verb=0.7, echo=0.15)
    for bar in range(4, 12):
        for k in range(8):
            s.play(ins.shaker(seed=9 + k % 3), bar, k * 0.5 + 0.02 * (k % 2),
                   0.09 if k % 2 else 0.14, pan=0.3)
    # birds: little groups of chirps here and there, sparse and far away
    for _ in range(7):
        bar = rng.uniform(0, 12)
        base = rng.uniform(2600, 3800)
        for j in range(int(rng.integers(2, 5))):
            n = nsamp(0.07)
            f = np.linspace(base * 1.25, base * 0.85, n) if j % 2 else np.linspace(base * 0.9, base * 1.3, n)
            ch = np.sin(2 * np.pi * np.cumsum(f) / SR) * np.sin(np.pi * np.arange(n) / n) ** 2
            s.play(ch, 0, bar * 4 + j * 0.16, 0.06, pan=rng.uniform(-0.7, 0.7), verb=0.8)
    return s.mix(seed=2, t60=2.8, verb_len=3.5, echo_beats=0.75, echo_fb=0.4, drive=1.1)


# ---------------------------------------------------------------- classic

def techno_classic():
    """Classic: light farmyard techno at 130 bpm in D dorian. Three eight-bar
    sections: groove; groove with the tune; a breakdown that builds back up,
    its snare roll landing on bar one of the loop."""
    s = Song(130, 24)
    prog = [(38, [62, 65, 69, 72]),       # Dm7
            (40, [62, 64, 67, 71]),       # Em7
            (41, [60, 64, 65, 69]),       # Fmaj7
            (43, [62, 67, 69, 71])]       # G(add9)
    rng = np.random.default_rng(3)
    kick = ins.kick()
    beat = s.beat_s
    for bar in range(24):
        root, ch = prog[bar % 4]
        breakdown = 16 <= bar < 20
        # drums
        if not breakdown:
            for b in range(4):
                s.kick(kick, bar, b, 0.75)
            for b in (1, 3):
                s.play(ins.clap(), bar, b, 0.5, verb=0.25)
        for k in range(16):
            if k % 4 == 2:
                s.play(ins.hat(True), bar, k * 0.25, 0.3, pan=0.2, pump=True)
            elif not breakdown:
                s.play(ins.hat(False, seed=7 + k % 2), bar, k * 0.25,
                       (0.22 if k % 2 else 0.32) * rng.uniform(0.85, 1.0), pan=0.25)
        # a farmyard cowbell answering the clap while the tune plays
        if 8 <= bar < 16 and bar % 2 == 1:
            for p in (1.75, 3.5):
                s.play(cowbell(), bar, p, 0.16, pan=-0.3, verb=0.2)
        # bass
        if breakdown:
            s.play(ins.sub_bass(root, 4 * beat + 0.5, 4 * beat - 0.1), bar, 0, 0.3)
        else:
            for k, m in ((2, root), (6, root), (10, root), (13, root + 12), (14, root)):
                s.play(ins.acid_bass(m, 0.2, 1400.0 + 300 * (bar % 2)), bar, k * 0.25, 0.36, pump=True)
        # chord stabs, dub-echoed
        if not breakdown:
            for k in (3, 10):
                for m in ch:
                    s.play(ins.pluck(m, 0.3, 2600.0, 0.1), bar, k * 0.25, 0.11,
                           verb=0.3, echo=0.5, pump=True)
        # arpeggio from bar 4 on
        if bar >= 4:
            tones = [m + 12 for m in ch] + [ch[0] + 24]
            bright = 1800.0 if breakdown else 3200.0
            for k, idx in enumerate([0, 1, 2, 3, 4, 3, 2, 1] * 2):
                s.play(ins.pluck(tones[idx], 0.25, bright, 0.08), bar, k * 0.25,
                       (0.07 if k % 2 else 0.1), pan=(-0.4 if k % 2 else 0.4),
                       verb=0.3, pump=True)
        # pad in the breakdown and its build
        if bar >= 16:
            for m in ch:
                s.play(ins.pad(m, 4 * beat + 1.2, 4 * beat - 0.1, 1800.0, 0.3, 0.8), bar, 0,
                       0.09, pan=0.3 * np.cos(m), verb=0.5, pump=True)
    # the tune, twice through bars 8-15
    tune = [[(0, .5, 69), (.5, .5, 74), (1, .5, 77), (1.5, .5, 76), (2, .75, 74), (2.75, .25, 72), (3, 1, 74)],
            [(0, .5, 76), (.5, .5, 79), (1, .5, 71), (1.5, 1, 74), (2.5, .5, 76), (3, 1, 79)],
            [(0, .75, 81), (.75, .25, 79), (1, .5, 77), (1.5, .5, 76), (2, .5, 72), (2.5, .5, 76), (3, 1, 77)],
            [(0, .5, 79), (.5, .5, 77), (1, .5, 76), (1.5, .5, 74), (2, 1, 71), (3.5, .5, 69)]]
    ending = [(0, 1.5, 79), (1.5, .5, 81), (2, 2, 83)]
    for rep in range(2):
        for i, bar_notes in enumerate(tune):
            if rep == 1 and i == 3:
                bar_notes = ending
            for b, d, m in bar_notes:
                g = d * beat
                s.play(ins.square_lead(m, g + 0.25, g * 0.9), 8 + rep * 4 + i, b, 0.3,
                       pan=0.1, verb=0.3, echo=0.3)
    # the build: a snare roll over the last bar, getting louder and denser
    for k in range(16):
        s.play(ins.snare(seed=50 + k % 3), 23, k * 0.25, 0.08 + 0.3 * k / 15, verb=0.3)
    for k in range(8):
        s.play(ins.snare(seed=60 + k % 2), 23, 2 + k * 0.125 + 0.0625, 0.1 + 0.2 * k / 7, verb=0.3)
    s.play(ins.crash(), 0, 0, 0.25, pan=-0.2, verb=0.3)
    return s.mix(seed=4, t60=1.3, verb_len=2.0, echo_beats=0.75, echo_fb=0.4,
                 echo_hi=3500.0, duck=0.55, drive=1.6)


def cowbell():
    n = nsamp(0.25)
    t = time_axis(n)
    y = np.sign(np.sin(2 * np.pi * 540 * t)) + np.sign(np.sin(2 * np.pi * 800 * t))
    y = fft_filter(y, lo=500.0, hi=3000.0)
    return y * np.exp(-t / 0.06) * np.minimum(1, np.arange(n) / 30.0)


# -------------------------------------------------------------- steampunk

def steampunk():
    """Steampunk: a clockwork march in A harmonic minor at 104 bpm - tuba
    oom-pah, brass on the off-beats, escapement ticks and anvil, steam; a
    music box the first time round, the calliope's tune the second."""
    s = Song(104, 16)
    prog = [(45, 40, [57, 60, 64]),      # Am
            (38, 45, [57, 62, 65]),      # Dm
            (40, 47, [56, 59, 64]),      # E
            (45, 40, [57, 60, 64]),      # Am
            (41, 48, [57, 60, 65]),      # F
            (43, 50, [55, 59, 62]),      # G
            (40, 47, [56, 59, 64]),      # E
            (45, 40, [57, 60, 64])]      # Am
    rng = np.random.default_rng(5)
    thud = ins.kick(f_hi=120.0, f_lo=50.0, tau=0.12, dur=0.35, click=0.5)
    for bar in range(16):
        root, fifth, ch = prog[bar % 8]
        second = bar >= 8
        s.play(ins.tuba(root, 0.5, 0.32), bar, 0, 0.36)
        s.play(ins.tuba(fifth, 0.5, 0.32), bar, 2, 0.32)
        if bar % 2 == 1:
            s.play(ins.tuba(fifth + 2 if bar % 8 != 7 else root + 11, 0.3, 0.15), bar, 3.5, 0.3)
        for b in (1, 3):
            for j, m in enumerate(ch):
                s.play(ins.brass(m, 0.35, 0.16, 5.0), bar, b, 0.14, pan=(-0.3 + 0.3 * j), verb=0.3)
        s.play(thud, bar, 0, 0.4)
        s.play(thud, bar, 2, 0.32)
        for b in (1, 3):
            s.play(ins.snare(seed=70, tone=210.0, snappy=0.6), bar, b, 0.22, verb=0.2)
            s.play(ins.clank(520.0, seed=71, dur=0.4, tau=0.07), bar, b, 0.1, pan=0.35, verb=0.25)
        for k in range(8):
            s.play(ins.tick(3600.0 if k % 2 == 0 else 2700.0, seed=72 + k % 2), bar, k * 0.5,
                   0.17 * rng.uniform(0.85, 1.0), pan=-0.4 + 0.8 * (k % 2))
        if bar % 4 == 3:
            s.play(ins.steam_puff(0.7, seed=73 + bar), bar, 3.4, 0.16, pan=0.5, verb=0.3)
        if bar == 15:                       # ratchet fill back to the top
            for k in range(8):
                s.play(ins.tick(2200.0 + 150 * k, seed=80), bar, 2 + k * 0.25, 0.1 + 0.02 * k)
        if not second:
            tones = [m + 12 for m in ch] + [ch[0] + 24]
            for k, idx in enumerate([0, 1, 2, 3, 2, 1, 2, 3]):
                s.play(ins.music_box(tones[idx], 0.9), bar, k * 0.5, 0.1, pan=0.3, verb=0.4)
    tune = [[(0, 1.5, 76), (1.5, .5, 72), (2, 1, 69), (3, .5, 71), (3.5, .5, 72)],
            [(0, 1.5, 74), (1.5, .5, 77), (2, 1.5, 81), (3.5, .5, 79)],
            [(0, .75, 76), (.75, .25, 74), (1, .5, 72), (1.5, .5, 71), (2, 1, 68), (3, 1, 71)],
            [(0, 1, 69), (1, .5, 72), (1.5, .5, 76), (2, 2, 81)],
            [(0, 1.5, 81), (1.5, .5, 79), (2, 1, 77), (3, 1, 76)],
            [(0, .75, 74), (.75, .25, 76), (1, .5, 77), (1.5, .5, 79), (2, 1, 74), (3, 1, 71)],
            [(0, .5, 72), (.5, .5, 71), (1, .5, 69), (1.5, .5, 68), (2, 1, 71), (3, 1, 76)],
            [(0, 2, 69), (2, .5, 64), (2.5, .5, 69)]]
    for i, bar_notes in enumerate(tune):
        for b, d, m in bar_notes:
            g = d * s.beat_s
            s.play(ins.calliope(m, g + 0.3, g * 0.92), 8 + i, b, 0.26, pan=-0.1, verb=0.35, echo=0.1)
    return s.mix(seed=6, t60=1.1, verb_len=1.8, bright=5000.0, dark=1800.0,
                 echo_beats=0.5, echo_fb=0.3, drive=1.4)


# ----------------------------------------------------------------- winter

def winter():
    """Winter: snow falling at 92 bpm - glass and string pads, a harp,
    celesta tune (an octave higher the second time, with sleigh bells),
    wind, and now and then an ice crystal tinkling."""
    s = Song(92, 16)
    prog = [(41, [53, 57, 60, 64]),      # Fmaj7
            (43, [55, 59, 62, 64]),      # G6
            (40, [52, 55, 59, 62]),      # Em7
            (45, [55, 57, 60, 64]),      # Am7
            (38, [53, 57, 60, 62]),      # Dm7
            (43, [55, 59, 62, 65]),      # G7
            (48, [55, 59, 60, 64]),      # Cmaj7
            (48, [55, 60, 62, 64])]      # Cadd9
    rng = np.random.default_rng(7)
    bar_s = 4 * s.beat_s
    for bar in range(16):
        root, ch = prog[bar % 8]
        second = bar >= 8
        for m in ch:
            s.play(ins.glass_pad(m + 12, bar_s + 1.5, bar_s - 0.2), bar, 0, 0.1,
                   pan=0.4 * np.sin(m * 1.3), verb=0.6)
            s.play(ins.pad(m, bar_s + 1.5, bar_s - 0.2, 900.0, 0.6, 1.2, 0.004), bar, 0, 0.07,
                   verb=0.5)
        s.play(ins.sub_bass(root, bar_s + 0.8, bar_s - 0.3), bar, 0, 0.15)
        tones = [m + 12 for m in ch] + [ch[0] + 24]
        for k, idx in enumerate([0, 2, 1, 3, 2, 4, 3, 2]):
            s.play(ins.harp(tones[idx], 1.4), bar, k * 0.5, 0.1 * rng.uniform(0.85, 1.0),
                   pan=-0.3 + 0.6 * (k % 2), verb=0.4)
        if second:
            for k in range(8):
                s.play(ins.sleigh(seed=13 + k % 4), bar, k * 0.5, 0.12 if k % 2 else 0.17,
                       pan=0.35, verb=0.3)
            s.play(ins.tom(58.0, 0.6, 0.25), bar, 0, 0.2)
            s.play(ins.tom(58.0, 0.6, 0.25), bar, 2, 0.15)
    tune = [[(0, 1.5, 76), (1.5, .5, 77), (2, 1, 81), (3, 1, 79)],
            [(0, 1.5, 74), (1.5, .5, 76), (2, 1, 79), (3, 1, 83)],
            [(0, 1.5, 81), (1.5, .5, 79), (2, 1, 76), (3, 1, 74)],
            [(0, 3, 76)],
            [(0, 1.5, 77), (1.5, .5, 76), (2, 1, 74), (3, 1, 81)],
            [(0, 1.5, 79), (1.5, .5, 77), (2, 1, 74), (3, 1, 71)],
            [(0, 1, 72), (1, 1, 76), (2, 1, 79), (3, 1, 83)],
            [(0, 3, 84)]]
    for rep in range(2):
        for i, bar_notes in enumerate(tune):
            for b, d, m in bar_notes:
                up = 12 if rep else 0
                s.play(ins.celesta(m + up, 1.6), rep * 8 + i, b, 0.3 if rep else 0.34,
                       pan=0.1, verb=0.55, echo=0.2)
                if rep:
                    s.play(ins.bell(m, 2.0, ratio=3.5, index=1.2, tau=0.9), rep * 8 + i, b, 0.1,
                           pan=-0.2, verb=0.5)
    for _ in range(14):                      # ice crystals
        at = rng.uniform(0, 64)
        m = int(rng.choice([96, 98, 100, 101, 103, 105]))
        s.play(ins.celesta(m, 0.8), 0, at, 0.08, pan=rng.uniform(-0.8, 0.8), verb=0.8)
    s.bed(ins.wind(s.L + nsamp(2.0), np.random.default_rng(8), lo=250.0, hi=1400.0, speed=0.3),
          gain=0.05, verb=0.3)
    return s.mix(seed=9, t60=2.6, verb_len=3.5, bright=9000.0, dark=3000.0,
                 echo_beats=1.5, echo_fb=0.35, echo_hi=5000.0, drive=1.15)


# --------------------------------------------------------------- cemetery

def cemetery():
    """Cemetery: a ghostly waltz in E minor, 3/4 at 120 bpm - plucked bass,
    harpsichord on two and three, a theremin tune, then a music-box verse
    over the organ, then the theremin again; a bell tolls in every verse,
    the wind never stops, an owl calls once."""
    s = Song(120, 24, beats_per_bar=3)
    prog = [(40, [59, 64, 67]),           # Em
            (45, [57, 60, 64]),           # Am
            (47, [57, 59, 63, 66]),       # B7
            (40, [59, 64, 67]),           # Em
            (48, [55, 60, 64]),           # C
            (45, [57, 60, 64]),           # Am
            (47, [57, 59, 63, 66]),       # B7
            (40, [59, 64, 67])]           # Em
    rng = np.random.default_rng(10)
    bar_s = 3 * s.beat_s
    for bar in range(24):
        root, ch = prog[bar % 8]
        middle = 8 <= bar < 16
        s.play(ins.pizz_bass(root - 12 if root > 44 else root, 0.9), bar, 0, 0.36)
        for b in (1, 2):
            for m in ch:
                s.play(ins.harpsichord(m, 0.5), bar, b, 0.08 if middle else 0.11,
                       pan=0.2, verb=0.35)
        if middle:
            for m in ch:
                s.play(ins.organ(m, bar_s + 0.8, bar_s - 0.1), bar, 0, 0.06, pan=-0.2, verb=0.6)
            tones = [m + 12 for m in ch[:3]] + [ch[0] + 24]
            for k, idx in enumerate([0, 1, 2, 3, 2, 1]):
                s.play(ins.music_box(tones[idx] + 12, 1.2), bar, k * 0.5, 0.14,
                       pan=0.3 * np.sin(k), verb=0.6, echo=0.2)
        if bar % 8 == 0:
            s.play(ins.toll(40, 5.0), bar, 0, 0.22, verb=0.6)
    tune = [[(0, 2, 76), (2, 1, 71)],
            [(0, 1.5, 72), (1.5, .5, 71), (2, 1, 69)],
            [(0, 1.5, 71), (1.5, .5, 72), (2, 1, 75)],
            [(0, 3, 76)],
            [(0, 1.5, 79), (1.5, .5, 76), (2, 1, 72)],
            [(0, 1, 69), (1, 1, 72), (2, 1, 76)],
            [(0, 1.5, 75), (1.5, .5, 72), (2, 1, 71)],
            [(0, 2, 64), (2, 1, 71)]]
    for start, up in ((0, 0), (16, 12)):
        s.play(theremin_line(tune, s, up), start, 0, 0.2, pan=-0.1, verb=0.6, echo=0.15)
    # owl, far off in the middle verse
    for j, (at, f) in enumerate(((0.0, 392.0), (0.45, 370.0), (0.62, 370.0))):
        n = nsamp(0.35 if j == 0 else 0.2)
        tt = time_axis(n)
        hoot = np.sin(2 * np.pi * f * tt * (1 - 0.05 * tt)) * np.sin(np.pi * tt / tt[-1]) ** 1.5
        s.play(hoot, 12, 1 + at / s.beat_s, 0.05, pan=0.6, verb=0.8)
    s.bed(ins.wind(s.L + nsamp(2.0), np.random.default_rng(11), lo=180.0, hi=900.0, speed=0.35),
          gain=0.07, verb=0.4)
    return s.mix(seed=12, t60=3.0, verb_len=4.0, bright=4500.0, dark=1200.0,
                 echo_beats=1.0, echo_fb=0.35, echo_hi=3000.0, drive=1.15)


def theremin_line(tune, s, up):
    """One legato phrase: the pitch glides between notes, the volume dips
    a little at each new note and breathes out at the end."""
    total = len(tune) * s.bpb * s.beat_s + 1.0
    n = nsamp(total)
    t = time_axis(n)
    pts_t, pts_f, amp_t, amp_v = [], [], [], []
    for i, bar_notes in enumerate(tune):
        for b, d, m in bar_notes:
            t0 = (i * s.bpb + b) * s.beat_s
            t1 = t0 + d * s.beat_s
            f = float(midi_hz(m + up))
            pts_t += [t0 + 0.06, t1 - 0.001]
            pts_f += [f, f]
            amp_t += [t0 + 0.01, t0 + 0.12, t1 - 0.06]
            amp_v += [0.55, 1.0, 0.85]
    freq = np.exp(np.interp(t, pts_t, np.log(pts_f)))
    amp = np.interp(t, [0.0] + amp_t + [amp_t[-1] + 0.5, total], [0.0] + amp_v + [0.0, 0.0])
    return ins.theremin(freq) * amp


TRACKS = {
    "#ambient#.mp3": ambient,
    "#130bpm#technosmall.mp3": techno_classic,
    "Steampunk.mp3": steampunk,
    "Zima.mp3": winter,
    "Cmentarz.mp3": cemetery,
}


def build(name):
    return TRACKS[name](), MUSIC_PEAK_DB
