#!/usr/bin/env python3
"""Builds every sound and piece of music of Quillhaven from the recipes in
this folder and writes them as MP3 files to DIR/soundsWithBooost/.

    python3 tools/gen_sound/main.py [--out DIR] [--only NAME ...] [--wav-dir DIR]

DIR defaults to the repository root. The output is byte-identical from run to
run: the synthesis is seeded, the WAV is plain 16-bit PCM, and lame runs with
fixed options and writes no ID3 tag (so no dates or versions of ours end up
in the files). The LAME info frame is kept on purpose: it records the encoder
delay and padding, which libmpg123 (SDL_mixer's MP3 decoder) uses to cut the
stream back to its exact length, so the music loops without a gap.
"""

import os
import sys

# keep the source folder free of __pycache__
sys.dont_write_bytecode = True

try:
    import numpy  # noqa: F401
except ImportError:
    # Debian's numpy lives with the system interpreter; a python3 earlier on
    # PATH (a version manager's) may not have it.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import argparse
import shutil
import subprocess
import tempfile
import wave
from concurrent.futures import ProcessPoolExecutor

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import music  # noqa: E402
import notes  # noqa: E402
import sfx  # noqa: E402
from synth import SR, normalise  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))
SOUND_DIR = "soundsWithBooost"

# Short sounds are mono: they are played from a phone speaker over the music,
# and half the size. Music is joint stereo at 128 kbit/s.
MONO_LAME = ["-m", "m", "-b", "96"]
STEREO_LAME = ["-m", "j", "-b", "128"]
LAME_COMMON = ["--silent", "--noreplaygain", "-q", "2", "--resample", "44.1"]


def catalogue():
    """(file name, module, stereo) for every file the game loads."""
    items = [(name, notes, False) for name in notes.NOTES]
    items += [(name, sfx, False) for name in sfx.SOUNDS]
    items += [(name, music, True) for name in music.TRACKS]
    return items


def write_wav(path, data, stereo):
    """16-bit PCM; data is mono (n,) or stereo (2, n) floats in -1..1."""
    if stereo:
        frames = np.clip(np.round(data.T * 32767.0), -32768, 32767).astype("<i2")
    else:
        frames = np.clip(np.round(data * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2 if stereo else 1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(frames.tobytes())


def render_one(args):
    name, modname, stereo, workdir = args
    mod = {"notes": notes, "sfx": sfx, "music": music}[modname]
    data, peak_db = mod.build(name)
    data = normalise(np.asarray(data, dtype=np.float64), peak_db)
    wav = os.path.join(workdir, name[:-4] + ".wav")
    write_wav(wav, data, stereo)
    mp3 = os.path.join(workdir, name)
    cmd = ["lame"] + LAME_COMMON + (STEREO_LAME if stereo else MONO_LAME) + [wav, mp3]
    subprocess.run(cmd, check=True)
    return name, wav, mp3


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=REPO, help="root folder (default: the repository)")
    ap.add_argument("--only", nargs="*", help="build only these file names")
    ap.add_argument("--wav-dir", help="also keep the WAV masters here")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    opts = ap.parse_args()

    if shutil.which("lame") is None:
        sys.exit("gen_sound: lame is needed (Debian package 'lame')")

    items = catalogue()
    if opts.only:
        wanted = set(opts.only)
        unknown = wanted - {i[0] for i in items}
        if unknown:
            sys.exit("gen_sound: unknown sound(s): " + ", ".join(sorted(unknown)))
        items = [i for i in items if i[0] in wanted]

    dest = os.path.join(opts.out, SOUND_DIR)
    os.makedirs(dest, exist_ok=True)
    if opts.wav_dir:
        os.makedirs(opts.wav_dir, exist_ok=True)

    with tempfile.TemporaryDirectory(prefix="gen_sound_") as work:
        jobs = [(n, m.__name__, st, work) for n, m, st in items]
        # the longest pieces first so the pool finishes evenly
        jobs.sort(key=lambda j: j[1] != "music")
        with ProcessPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
            for name, wav, mp3 in pool.map(render_one, jobs):
                shutil.copyfile(mp3, os.path.join(dest, name))
                if opts.wav_dir:
                    shutil.copyfile(wav, os.path.join(opts.wav_dir, os.path.basename(wav)))
                print("wrote", os.path.join(SOUND_DIR, name))


if __name__ == "__main__":
    main()
