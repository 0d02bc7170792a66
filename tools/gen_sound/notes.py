"""The eight colour-button notes, D4 up to D5, at concert pitch.

The buttons run up the white keys from D, so any run of taps - and the
skunk's rising three-note call - stays in one mode and never clashes.
"""

import numpy as np

from instruments import marimba

# file name -> midi note (equal temperament, A4 = 440 Hz)
NOTES = {
    "D4.mp3": 62,
    "E4.mp3": 64,
    "F4.mp3": 65,
    "G4.mp3": 67,
    "A4.mp3": 69,
    "B4.mp3": 71,
    "C5.mp3": 72,
    "D5.mp3": 74,
}

# Several notes can sound at once (a fast player, a skunk's call on top of
# the buttons), and SDL_mixer simply adds the channels, so each note keeps
# its peak well below full scale.
NOTE_PEAK_DB = -5.0


def build(name):
    y = np.array(marimba(NOTES[name], 0.6))
    return y, NOTE_PEAK_DB
