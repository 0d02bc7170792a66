"""The first sheet of every world (tmap1, tmap1_s, tmap1_z, tmap1_c).

All four sheets share one layout: each frame sits at the same place in every
world, and only the few frames whose art needs another size (Steampunk's
foxes with their boilers, the icy Winter button, the Cemetery headstone
buttons, the logo and some label boards) change their width or height there.
The layout is packed once with every frame at its largest size, so a
world's frame never runs into a neighbour.
"""

import functools

from pack import pack
import actors
import ui_first
import terrain
from common import rotated, WORLDS

SHEET = 1024

NAMES = ["fox1", "fox2", "fox3", "background", "poof1", "poof2", "poof3", "poof4",
         "button", "feathers1", "feathers2", "feather", "kurnik", "egg1", "egg2",
         "egg3", "egg4", "scarf1", "scarf2", "scarf3", "scarf4", "scarf5", "scarf6",
         "rect", "playB", "pauseB", "muteB", "unmuteB", "logo", "Degg",
         "Quit the game", "Back to menu", "Connect to Twitter", "Back", "??",
         "Sound feather", "Credits", "plank"]

LABELS = ["Quit the game", "Back to menu", "Connect to Twitter", "Back", "??", "Credits"]

# Frames that keep their place whatever the packer does.
PINS = {"fox1": (10, 0), "background": (0, 383), "kurnik": (333, 6), "rect": (977, 675)}

# The round buttons hug the right edge: the sheet is 1024 wide and they end
# one pixel past it, which the loader accepts.
ROUND_X = 963
ROUND_Y = {"playB": 388, "pauseB": 456, "muteB": 524, "unmuteB": 588}

SCARF_SIZES = {1: (36, 36), 2: (30, 40), 3: (30, 38), 4: (28, 36), 5: (26, 34), 6: (26, 34)}

BASE_SIZES = {
    "fox1": (156, 54), "fox2": (156, 54), "fox3": (156, 54),
    "background": (960, 640),
    "poof1": (100, 100), "poof2": (100, 100), "poof3": (100, 100), "poof4": (100, 100),
    "button": (140, 140),
    "feathers1": (130, 130), "feathers2": (130, 130),
    "feather": (16, 36), "Sound feather": (16, 36),
    "kurnik": (95, 116),
    "egg1": (26, 32), "egg2": (26, 32), "egg3": (26, 32), "egg4": (26, 32),
    "rect": (25, 25),
    "playB": (62, 62), "pauseB": (62, 62), "muteB": (62, 62), "unmuteB": (62, 62),
    "logo": (420, 140),
    "Degg": (44, 50),
    "Quit the game": (240, 62), "Back to menu": (240, 62),
    "Connect to Twitter": (290, 62), "Back": (130, 62), "??": (80, 62),
    # A blank board the game writes on itself (the options' switches), stretched to its width.
    "Credits": (160, 62), "plank": (200, 62),
}
for _k, _s in SCARF_SIZES.items():
    BASE_SIZES["scarf%d" % _k] = _s

WORLD_SIZES = {
    "": {},
    "_s": {"fox1": (160, 55), "fox2": (160, 55), "fox3": (160, 55), "logo": (430, 146)},
    "_z": {"button": (140, 150), "logo": (420, 150), "Back to menu": (240, 70),
           "Connect to Twitter": (290, 70)},
    "_c": {"playB": (62, 66), "pauseB": (62, 66), "logo": (424, 144),
           "Back to menu": (246, 64), "Connect to Twitter": (296, 64), "Back": (136, 64)},
}


def size_of(name, world):
    return WORLD_SIZES[world].get(name, BASE_SIZES[name])


@functools.lru_cache(maxsize=None)
def layout():
    """Positions of every frame, shared by the four worlds."""
    frames = []
    for n in NAMES:
        w = max(size_of(n, wd)[0] for wd in WORLDS)
        h = max(size_of(n, wd)[1] for wd in WORLDS)
        f = dict(name=n, w=w, h=h, draw=None)
        if n in PINS:
            f["pin"] = PINS[n]
        elif n in ROUND_Y:
            f["pin"] = (ROUND_X, ROUND_Y[n])
        frames.append(f)
    return {f["name"]: (f["x"], f["y"]) for f in pack(frames, SHEET, SHEET)}


def _drawer(name, world, w, h):
    if name.startswith("fox"):
        return lambda ctx: actors.draw_fox(ctx, world, int(name[3]))
    if name == "background":
        return lambda ctx: terrain.draw_background(ctx, world)
    if name.startswith("poof"):
        return lambda ctx: actors.draw_poof(ctx, int(name[4]), world, w)
    if name == "button":
        return lambda ctx: ui_first.draw_button(ctx, world, w, h)
    if name.startswith("feathers"):
        return lambda ctx: actors.draw_feather_burst(ctx, int(name[8]), w)
    if name == "feather":
        return lambda ctx: actors.draw_feather(ctx, w, h)
    if name == "Sound feather":
        return lambda ctx: actors.draw_feather(ctx, w, h, empty=True)
    if name == "kurnik":
        # the game turns the hen house by -90 degrees; keep it turned back here
        d, _, _ = rotated(lambda ctx: actors.draw_kurnik_upright(ctx, world, h, w), h, w, -90)
        return d
    if name.startswith("egg"):
        return lambda ctx: actors.draw_egg(ctx, int(name[3]), w, h)
    if name.startswith("scarf"):
        return lambda ctx: actors.draw_scarf(ctx, int(name[5]), w, h)
    if name == "rect":
        return lambda ctx: actors.draw_rect_slot(ctx, world, w, h)
    if name in ROUND_Y:
        return lambda ctx: ui_first.draw_round_button(ctx, world, name, w, h)
    if name == "logo":
        return lambda ctx: ui_first.draw_logo(ctx, world, w, h)
    if name == "Degg":
        return lambda ctx: actors.draw_degg(ctx, w, h)
    if name == "plank":
        return lambda ctx: ui_first.draw_board(ctx, world, w, h, 4 if world == "_z" else 0)
    if name in LABELS:
        return lambda ctx: ui_first.draw_label(ctx, world, name, w, h)
    raise KeyError(name)


def first_frames(world):
    """The 38 frames of a world's first sheet, in atlas order, with positions."""
    pos = layout()
    out = []
    for n in NAMES:
        w, h = size_of(n, world)
        x, y = pos[n]
        out.append(dict(name=n, w=w, h=h, x=x, y=y, pin=(x, y), draw=_drawer(n, world, w, h)))
    return out
