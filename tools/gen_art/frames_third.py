"""The third sheets (tmap3, tmap3_z, tmap3_c): the eight colour symbols of
Classic (shown only with the option "Colour symbols"), Winter and Cemetery,
"C_s1" to "C_s8" in colour-button order."""

from classic_symbols import draw_classic_symbol
from symbols import draw_symbol

SHEET_W, SHEET_H = 464, 240

SIZES = {"": (92, 92), "_z": (92, 92), "_c": (90, 87)}
PINS = {"_c": {"C_s1": (3, 13)}}


def third_frames(world):
    w, h = SIZES[world]
    frames = []
    for n in range(1, 9):
        name = "C_s%d" % n
        f = dict(name=name, w=w, h=h,
                 draw=(lambda ctx, n=n: draw_classic_symbol(ctx, n, w, h)) if world == ""
                 else (lambda ctx, n=n: draw_symbol(ctx, n, w, h, world)))
        pin = PINS.get(world, {}).get(name)
        if pin:
            f["pin"] = pin
        frames.append(f)
    return frames
