"""Small play-field pieces of the first sheet: the fox, poofs, feathers,
eggs, scarf pieces and the hen house.

The fox is seen from above, nose to the right (rotation 0 faces right in the
game), and is shown at 0.4, so its outlines are thick and its shapes simple.
Pieces that the game tints (poofs, eggs, scarf, feathers) are drawn near
white, so the tint comes through clean.
"""

import math

from common import (hexc, mix, lighter, darker, src, rng, ellipse, poly,
                    fill_stroke, rgrad, vgrad, rounded_rect, pal)

# ---------------------------------------------------------------- fox

FOX_COLOURS = {
    "": dict(fur=hexc("ea7a2c"), fur_d=hexc("b8521c"), cream=hexc("fff2de"),
             sock=hexc("3a2616"), ink=hexc("3a2616"), eye=hexc("2a1a10")),
    "_s": dict(fur=hexc("d9742e"), fur_d=hexc("9c4a1e"), cream=hexc("fbe9c8"),
               sock=hexc("2a1a0e"), ink=hexc("2a1a0e"), eye=hexc("2a1a0e")),
    "_z": dict(fur=hexc("ee8a3e"), fur_d=hexc("c0602a"), cream=hexc("ffffff"),
               sock=hexc("3a3040"), ink=hexc("1f3550"), eye=hexc("1f2a40")),
    "_c": dict(fur=hexc("a196bc"), fur_d=hexc("675c86"), cream=hexc("e6f2dc"),
               sock=hexc("1c1828"), ink=hexc("0e1118"), eye=hexc("c8ffb0")),
}


def _leg(ctx, x0, y0, x1, y1, c):
    ctx.set_line_cap(1)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    src(ctx, c["ink"])
    ctx.set_line_width(10)
    ctx.stroke()
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    src(ctx, c["fur_d"])
    ctx.set_line_width(6.5)
    ctx.stroke()
    ellipse(ctx, x1, y1, 5, 4.2)
    fill_stroke(ctx, c["sock"], c["ink"], 1.5)


def _fox_head_path(ctx):
    ctx.move_to(100, 14)
    ctx.curve_to(110, 10, 123, 14, 135, 20)
    ctx.curve_to(145, 24, 152, 25, 153, 27)
    ctx.curve_to(152, 29, 145, 30, 135, 34)
    ctx.curve_to(123, 40, 110, 44, 100, 40)
    ctx.curve_to(93, 36, 93, 18, 100, 14)
    ctx.close_path()


def _fox_tail_path(ctx, ty):
    ctx.move_to(50, 19)
    ctx.curve_to(36, 13, 16, 15 + ty, 5, 27 + ty)
    ctx.curve_to(16, 39 + ty, 36, 41, 50, 35)
    ctx.close_path()


def draw_fox(ctx, world, phase):
    """One frame of the walk: phase 1 and 3 are the two strides, 2 between."""
    c = FOX_COLOURS[world]
    ink = c["ink"]
    s = {1: 1.0, 2: 0.0, 3: -1.0}[phase]
    ctx.save()
    if world == "_s":
        ctx.translate(2, 0.5)
    ty = -4 * s
    # tail
    _fox_tail_path(ctx, ty)
    fill_stroke(ctx, c["fur"], ink, 3)
    ctx.save()
    _fox_tail_path(ctx, ty)
    ctx.clip()
    ellipse(ctx, 8, 27 + ty, 13, 14)
    src(ctx, c["cream"] if world != "_c" else hexc("c8ffb0"))
    ctx.fill()
    ellipse(ctx, 32, 22 + ty * 0.5, 16, 3.5)
    src(ctx, lighter(c["fur"], 0.3), 0.8)
    ctx.fill()
    ctx.restore()
    _fox_tail_path(ctx, ty)
    src(ctx, ink)
    ctx.set_line_width(3)
    ctx.stroke()
    # legs: a trotting pair of diagonals
    sw = 9 * s
    _leg(ctx, 94, 21, 96 + sw, 6, c)
    _leg(ctx, 94, 33, 96 - sw, 48, c)
    _leg(ctx, 54, 21, 52 - sw, 6, c)
    _leg(ctx, 54, 33, 52 + sw, 48, c)
    # body
    ellipse(ctx, 73, 27, 33, 13.5)
    fill_stroke(ctx, c["fur"], ink, 3)
    ellipse(ctx, 72, 27, 24, 4.5)
    src(ctx, c["fur_d"], 0.55)
    ctx.fill()
    ellipse(ctx, 76, 20, 18, 3)
    src(ctx, lighter(c["fur"], 0.35), 0.7)
    ctx.fill()
    if world == "_c":  # pale rib marks of the night fox
        ctx.set_line_width(2)
        for x in (62, 70, 78, 86):
            ctx.move_to(x, 17)
            ctx.curve_to(x + 3, 22, x + 3, 32, x, 37)
            src(ctx, c["cream"], 0.75)
            ctx.stroke()
    # ears (behind the head line), head, cheeks
    for sign in (-1, 1):
        y = lambda v: 27 + sign * v
        poly(ctx, [(103, y(10)), (98, y(23)), (117, y(12))])
        fill_stroke(ctx, c["fur"], ink, 2.6)
        poly(ctx, [(104, y(12)), (101, y(19)), (112, y(13))])
        src(ctx, c["sock"])
        ctx.fill()
    _fox_head_path(ctx)
    fill_stroke(ctx, c["fur"], ink, 3)
    ctx.save()
    _fox_head_path(ctx)
    ctx.clip()
    for sign in (-1, 1):
        ellipse(ctx, 124, 27 + sign * 11, 13, 5, sign * 0.25)
        src(ctx, c["cream"])
        ctx.fill()
    ellipse(ctx, 114, 27, 12, 3.5)
    src(ctx, lighter(c["fur"], 0.3), 0.8)
    ctx.fill()
    ctx.restore()
    _fox_head_path(ctx)
    src(ctx, ink)
    ctx.set_line_width(3)
    ctx.stroke()
    # eyes and nose
    for sign in (-1, 1):
        ellipse(ctx, 131, 27 + sign * 6.5, 2.8, 2.2)
        src(ctx, c["eye"])
        ctx.fill()
        if world == "_c":
            ellipse(ctx, 131, 27 + sign * 6.5, 6, 5)
            ctx.set_source(rgrad(131, 27 + sign * 6.5, 1, 6,
                                 [(0, hexc("c8ffb0", 0.6)), (1, hexc("c8ffb0", 0))]))
            ctx.fill()
        else:
            ctx.arc(131.8, 27 + sign * 6.5 - 0.8, 0.9, 0, 2 * math.pi)
            src(ctx, hexc("ffffff"))
            ctx.fill()
    ellipse(ctx, 151, 27, 3.6, 3.2)
    src(ctx, c["sock"] if world != "_c" else hexc("1c1828"))
    ctx.fill()
    # world touches
    if world == "_s":
        # goggles on the brow and a little boiler on the back
        ctx.rectangle(110, 15, 5, 24)
        fill_stroke(ctx, hexc("6b4a2e"), ink, 1.5)
        for sign in (-1, 1):
            ctx.arc(117, 27 + sign * 6, 5, 0, 2 * math.pi)
            fill_stroke(ctx, hexc("d8b45e"), ink, 2)
            ctx.arc(117, 27 + sign * 6, 2.8, 0, 2 * math.pi)
            src(ctx, hexc("7fc8c0"))
            ctx.fill()
        rounded_rect(ctx, 56, 18, 26, 18, 5)
        fill_stroke(ctx, hexc("c9a24a"), ink, 2.2)
        ctx.rectangle(56, 25, 26, 4)
        src(ctx, hexc("b86b3a"))
        ctx.fill()
        for (rx, ry) in ((59, 21), (79, 21), (59, 33), (79, 33)):
            ctx.arc(rx, ry, 1.3, 0, 2 * math.pi)
            src(ctx, ink)
            ctx.fill()
        ctx.arc(66, 27, 5.5, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("e8cf86"), ink, 1.5)
        ctx.arc(66, 27, 2, 0, 2 * math.pi)
        src(ctx, ink)
        ctx.fill()
    elif world == "_z":
        # a knitted cap with a bobble between the ears
        ellipse(ctx, 110, 27, 9, 11)
        fill_stroke(ctx, hexc("3f7ec2"), ink, 2.2)
        ctx.set_line_width(1.6)
        for dy in (-5, 0, 5):
            ctx.move_to(103, 27 + dy)
            ctx.line_to(117, 27 + dy)
        src(ctx, hexc("ffffff"), 0.9)
        ctx.stroke()
        ctx.arc(103, 27, 4.5, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("ffffff"), ink, 1.5)
    ctx.restore()


# ---------------------------------------------------------------- poofs

POOF_INK = hexc("9c9ca8")
POOF_FILL = hexc("fbfbfd")
POOF_SHADE = hexc("d6d7de")


def _puff(ctx, lumps):
    for x, y, r in lumps:
        ctx.new_sub_path()
        ctx.arc(x, y, r, 0, 2 * math.pi)


def draw_poof(ctx, k, world, size=100):
    """Four stages of a puff of smoke: gather, swell, break, drift away."""
    cx = cy = size / 2.0
    g = rng("poof", k)
    if k == 1:
        ring, n, lr, alpha = 12, 6, 12, 1.0
    elif k == 2:
        ring, n, lr, alpha = 22, 7, 16, 1.0
    elif k == 3:
        ring, n, lr, alpha = 31, 9, 15, 0.95
    else:
        ring, n, lr, alpha = 38, 9, 8, 0.75
    lumps = []
    for i in range(n):
        a = i * 2 * math.pi / n + g.uniform(-0.2, 0.2) + k * 0.4
        r = lr * g.uniform(0.85, 1.15)
        lumps.append((cx + ring * math.cos(a), cy + ring * math.sin(a), r))
    if k <= 2:
        lumps.append((cx, cy, ring * 0.9))
    ctx.push_group()
    _puff(ctx, lumps)
    src(ctx, POOF_INK)
    ctx.set_line_width(4)
    ctx.stroke()
    _puff(ctx, lumps)
    src(ctx, POOF_FILL)
    ctx.fill()
    ctx.save()
    _puff(ctx, lumps)
    ctx.clip()
    for x, y, r in lumps:
        ctx.arc(x + r * 0.35, y + r * 0.4, r * 0.7, 0, 2 * math.pi)
        src(ctx, POOF_SHADE, 0.8)
        ctx.fill()
    for x, y, r in lumps:
        ctx.arc(x - r * 0.3, y - r * 0.35, r * 0.35, 0, 2 * math.pi)
        src(ctx, hexc("ffffff"))
        ctx.fill()
    ctx.restore()
    if k == 3:  # the puff tears open in the middle
        ctx.set_operator(0)  # CLEAR
        ctx.arc(cx, cy, 10, 0, 2 * math.pi)
        ctx.fill()
        ctx.set_operator(2)  # OVER
    # sparks that tell the worlds apart without colouring the puff
    sparks = 3 if k in (2, 3) else 0
    for i in range(sparks):
        a = g.uniform(0, 2 * math.pi)
        d = ring + lr + 6
        x, y = cx + d * math.cos(a), cy + d * math.sin(a)
        if x < 6 or y < 6 or x > size - 6 or y > size - 6:
            continue
        _spark(ctx, x, y, 5, world)
    ctx.pop_group_to_source()
    ctx.paint_with_alpha(alpha)


def _spark(ctx, x, y, r, world):
    if world == "_z":  # a snowflake
        ctx.set_line_width(1.6)
        for i in range(3):
            a = i * math.pi / 3
            ctx.move_to(x - r * math.cos(a), y - r * math.sin(a))
            ctx.line_to(x + r * math.cos(a), y + r * math.sin(a))
        src(ctx, POOF_INK)
        ctx.stroke()
    elif world == "_s":  # a tiny cog
        pts = []
        for i in range(24):
            a = i * 2 * math.pi / 24
            rr = r if i % 4 in (1, 2) else r * 0.7
            pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
        poly(ctx, pts)
        fill_stroke(ctx, POOF_FILL, POOF_INK, 1.2)
    else:  # a four-point twinkle
        poly(ctx, [(x, y - r), (x + r * 0.3, y - r * 0.3), (x + r, y), (x + r * 0.3, y + r * 0.3),
                   (x, y + r), (x - r * 0.3, y + r * 0.3), (x - r, y), (x - r * 0.3, y - r * 0.3)])
        fill_stroke(ctx, POOF_FILL, POOF_INK, 1.2)


# ---------------------------------------------------------------- feathers and eggs

FEATHER_INK = hexc("7a6a5a")


def feather_path(ctx, w, h):
    cx = w / 2.0
    ctx.move_to(cx, 1)
    ctx.curve_to(cx + w * 0.55, h * 0.2, cx + w * 0.5, h * 0.62, cx + 1, h * 0.8)
    ctx.line_to(cx - 1, h * 0.8)
    ctx.curve_to(cx - w * 0.5, h * 0.6, cx - w * 0.55, h * 0.2, cx, 1)
    ctx.close_path()


def draw_feather(ctx, w, h, fill=hexc("fcfbf6"), shade=hexc("dcd6c8"), empty=False):
    if empty:
        # the empty slot of a volume row: a pale ghost of the feather
        feather_path(ctx, w, h)
        src(ctx, hexc("ffffff"), 0.35)
        ctx.fill_preserve()
        src(ctx, FEATHER_INK, 0.75)
        ctx.set_line_width(1.3)
        ctx.set_dash([2.5, 2])
        ctx.stroke()
        ctx.set_dash([])
        ctx.move_to(w / 2.0, h * 0.25)
        ctx.line_to(w / 2.0, h - 1.5)
        src(ctx, FEATHER_INK, 0.6)
        ctx.set_line_width(1.2)
        ctx.stroke()
        return
    feather_path(ctx, w, h)
    src(ctx, fill)
    ctx.fill()
    ctx.save()
    feather_path(ctx, w, h)
    ctx.clip()
    ctx.rectangle(w / 2.0, 0, w / 2.0, h)
    src(ctx, shade, 0.8)
    ctx.fill()
    ctx.set_line_width(0.9)
    for i in range(4):  # barbs
        y = h * (0.28 + i * 0.13)
        ctx.move_to(w / 2.0, y)
        ctx.line_to(w * 0.05, y - h * 0.08)
        ctx.move_to(w / 2.0, y + 2)
        ctx.line_to(w * 0.95, y - h * 0.06)
    src(ctx, FEATHER_INK, 0.35)
    ctx.stroke()
    ctx.restore()
    feather_path(ctx, w, h)
    src(ctx, FEATHER_INK)
    ctx.set_line_width(1.3)
    ctx.stroke()
    ctx.move_to(w / 2.0, h * 0.2)
    ctx.line_to(w / 2.0, h - 1.5)
    src(ctx, FEATHER_INK)
    ctx.set_line_width(1.3)
    ctx.stroke()


def draw_feather_at(ctx, x, y, w, h, angle, **kw):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(angle)
    ctx.translate(-w / 2.0, -h / 2.0)
    draw_feather(ctx, w, h, **kw)
    ctx.restore()


def draw_feather_burst(ctx, k, size=130):
    """Feathers flying from the hen house; two frames that alternate."""
    g = rng("burst", k)
    c = size / 2.0
    # a little puff of down in the middle
    for i in range(7):
        a = i * 2 * math.pi / 7 + k
        ctx.arc(c + 12 * math.cos(a), c + 12 * math.sin(a), 9 if k == 1 else 7, 0, 2 * math.pi)
        src(ctx, hexc("fffdf6"), 0.85)
        ctx.fill()
    n = 9
    for i in range(n):
        a = i * 2 * math.pi / n + (0.0 if k == 1 else math.pi / n) + g.uniform(-0.15, 0.15)
        d = (30 if k == 1 else 42) + g.uniform(-5, 5)
        fw, fh = (16, 34) if i % 3 else (13, 28)
        tint = [hexc("fcfbf6"), hexc("f6ead2"), hexc("fcfbf6")][i % 3]
        draw_feather_at(ctx, c + d * math.cos(a), c + d * math.sin(a), fw, fh,
                        a + math.pi / 2 + g.uniform(-0.6, 0.6), fill=tint)
    for i in range(5 if k == 1 else 8):
        a = g.uniform(0, 2 * math.pi)
        d = g.uniform(48, 58)
        ctx.arc(c + d * math.cos(a), c + d * math.sin(a), g.uniform(2, 3.5), 0, 2 * math.pi)
        fill_stroke(ctx, hexc("fffdf6"), FEATHER_INK, 1)


EGG_INK = hexc("8a8478")


def egg_path(ctx, x, y, w, h):
    cx = x + w / 2.0
    ctx.move_to(cx, y)
    ctx.curve_to(x + w * 0.95, y, x + w, y + h * 0.62, x + w, y + h * 0.64)
    ctx.curve_to(x + w, y + h * 0.9, x + w * 0.78, y + h, cx, y + h)
    ctx.curve_to(x + w * 0.22, y + h, x, y + h * 0.9, x, y + h * 0.64)
    ctx.curve_to(x, y + h * 0.62, x + w * 0.05, y, cx, y)
    ctx.close_path()


def draw_egg(ctx, k, w=26, h=32):
    x, y, ew, eh = 2, 1.5, w - 4, h - 3
    egg_path(ctx, x, y, ew, eh)
    src(ctx, hexc("fdfdfa"))
    ctx.fill()
    ctx.save()
    egg_path(ctx, x, y, ew, eh)
    ctx.clip()
    ellipse(ctx, x + ew * 0.7, y + eh * 0.72, ew * 0.55, eh * 0.45)
    src(ctx, hexc("dedbd2"), 0.8)
    ctx.fill()
    g = rng("egg", k)
    if k == 2:
        for _ in range(9):
            ellipse(ctx, g.uniform(x + 3, x + ew - 3), g.uniform(y + 4, y + eh - 4), 1.3, 1)
            src(ctx, hexc("b9b2a2"))
            ctx.fill()
    elif k == 3:
        ctx.set_line_width(1.6)
        ctx.move_to(x, y + eh * 0.55)
        for i in range(7):
            ctx.line_to(x + ew * (i + 0.5) / 7, y + eh * (0.48 if i % 2 == 0 else 0.6))
        ctx.line_to(x + ew, y + eh * 0.55)
        src(ctx, hexc("c8c2b4"))
        ctx.stroke()
    elif k == 4:
        for (dx, dy) in ((0.35, 0.35), (0.65, 0.5), (0.4, 0.72), (0.7, 0.25)):
            ctx.arc(x + ew * dx, y + eh * dy, 1.8, 0, 2 * math.pi)
            src(ctx, hexc("cfc9bb"))
            ctx.fill()
    ellipse(ctx, x + ew * 0.32, y + eh * 0.3, ew * 0.14, eh * 0.12, -0.5)
    src(ctx, hexc("ffffff"))
    ctx.fill()
    ctx.restore()
    egg_path(ctx, x, y, ew, eh)
    src(ctx, EGG_INK)
    ctx.set_line_width(1.6)
    ctx.stroke()


def draw_degg(ctx, w=44, h=50):
    """A broken egg: the yolk spilt in front of the lower shell, the cap
    tipped over on top."""
    ink = EGG_INK
    # lower half shell with a zigzag rim
    ctx.move_to(w * 0.12, h * 0.46)
    for p in [(w * 0.22, h * 0.38), (w * 0.32, h * 0.47), (w * 0.42, h * 0.37), (w * 0.52, h * 0.47),
              (w * 0.62, h * 0.37), (w * 0.72, h * 0.47), (w * 0.8, h * 0.39), (w * 0.88, h * 0.46)]:
        ctx.line_to(*p)
    ctx.curve_to(w * 0.92, h * 0.68, w * 0.75, h * 0.8, w * 0.5, h * 0.8)
    ctx.curve_to(w * 0.25, h * 0.8, w * 0.08, h * 0.68, w * 0.12, h * 0.46)
    ctx.close_path()
    fill_stroke(ctx, hexc("fdfdfa"), ink, 1.6)
    ellipse(ctx, w * 0.62, h * 0.66, w * 0.16, h * 0.08)
    src(ctx, hexc("dedbd2"), 0.8)
    ctx.fill()
    # white and yolk spilling out in front
    ctx.move_to(w * 0.1, h * 0.84)
    ctx.curve_to(w * 0.05, h * 0.72, w * 0.3, h * 0.7, w * 0.45, h * 0.76)
    ctx.curve_to(w * 0.6, h * 0.7, w * 0.98, h * 0.74, w * 0.92, h * 0.88)
    ctx.curve_to(w * 0.85, h * 0.98, w * 0.2, h * 0.99, w * 0.1, h * 0.84)
    ctx.close_path()
    fill_stroke(ctx, hexc("fffaf0"), ink, 1.4)
    ellipse(ctx, w * 0.5, h * 0.84, w * 0.17, h * 0.08)
    fill_stroke(ctx, hexc("ffc531"), hexc("c98a12"), 1.4)
    ellipse(ctx, w * 0.45, h * 0.82, 2.5, 1.3)
    src(ctx, hexc("fff2b0"))
    ctx.fill()
    # the cap, tipped over on top
    ctx.save()
    ctx.translate(w * 0.6, h * 0.22)
    ctx.rotate(0.45)
    ctx.move_to(-11, 5)
    for p in [(-7, 0), (-3, 5), (1, 0), (5, 5), (9, 0), (11, 5)]:
        ctx.line_to(*p)
    ctx.curve_to(11, -7, 6, -13, 0, -13)
    ctx.curve_to(-6, -13, -11, -7, -11, 5)
    ctx.close_path()
    fill_stroke(ctx, hexc("fdfdfa"), ink, 1.6)
    ctx.restore()


# ---------------------------------------------------------------- scarf and slot

SCARF_INK = hexc("8c8c92")


def draw_scarf(ctx, k, w, h):
    """Scarf piece k (1 = the knot at the neck, 6 = the fringed end).

    The game turns each piece by -90 degrees, so the top of the piece here
    trails towards the fox's tail on screen."""
    cx = w / 2.0
    if k == 1:
        ellipse(ctx, cx, h / 2.0, w * 0.42, h * 0.42)
        fill_stroke(ctx, hexc("f7f7f8"), SCARF_INK, 2)
        ctx.set_line_width(1.6)
        ctx.move_to(cx - w * 0.2, h * 0.3)
        ctx.curve_to(cx, h * 0.45, cx, h * 0.55, cx - w * 0.2, h * 0.7)
        ctx.move_to(cx + w * 0.2, h * 0.3)
        ctx.curve_to(cx, h * 0.45, cx, h * 0.55, cx + w * 0.2, h * 0.7)
        src(ctx, hexc("c4c4ca"))
        ctx.stroke()
        return
    wave = (1 if k % 2 else -1) * w * 0.08
    top, bot = 2, h - 2
    ctx.move_to(cx - w * 0.36, bot)
    ctx.curve_to(cx - w * 0.45 + wave, h * 0.6, cx - w * 0.3 - wave, h * 0.3, cx - w * 0.3, top)
    ctx.line_to(cx + w * 0.3, top)
    ctx.curve_to(cx + w * 0.3 - wave, h * 0.3, cx + w * 0.45 + wave, h * 0.6, cx + w * 0.36, bot)
    ctx.close_path()
    fill_stroke(ctx, hexc("f7f7f8"), SCARF_INK, 2)
    ctx.set_line_width(1.4)
    ctx.move_to(cx - w * 0.3, h * 0.5)
    ctx.line_to(cx + w * 0.3, h * 0.5)
    src(ctx, hexc("d2d2d8"))
    ctx.stroke()
    if k == 6:  # fringe
        ctx.set_line_width(1.5)
        for i in range(4):
            x = cx - w * 0.22 + i * w * 0.145
            ctx.move_to(x, top + 1)
            ctx.line_to(x - 1, 0.5)
        src(ctx, SCARF_INK)
        ctx.stroke()


def draw_rect_slot(ctx, world, w=25, h=25):
    face = {"": hexc("f6f6f4"), "_s": hexc("f4ecd6"), "_z": hexc("f0f8ff"),
            "_c": hexc("e6ece2")}[world]
    ink = {"": hexc("4a4a4a"), "_s": hexc("5a4630"), "_z": hexc("3a5878"),
           "_c": hexc("2a3038")}[world]
    rounded_rect(ctx, 1, 1, w - 2, h - 2, 6)
    fill_stroke(ctx, face, ink, 1.6)
    rounded_rect(ctx, 3.5, 3.5, w - 7, h - 7, 4)
    src(ctx, hexc("ffffff"), 0.7)
    ctx.set_line_width(1)
    ctx.stroke()
    if world == "_s":
        for (x, y) in ((4, 4), (w - 4, 4), (4, h - 4), (w - 4, h - 4)):
            ctx.arc(x, y, 1.1, 0, 2 * math.pi)
            src(ctx, ink)
            ctx.fill()


# ---------------------------------------------------------------- hen house

def _hen_face(ctx, x, y, r, ink):
    ctx.arc(x, y, r, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("fffaf0"), ink, 1.6)
    # comb
    for dx in (-3, 0, 3):
        ctx.arc(x + dx, y - r - 1, 2.6, 0, 2 * math.pi)
        src(ctx, hexc("e4362a"))
        ctx.fill()
    ctx.arc(x - 3, y - 1, 1.4, 0, 2 * math.pi)
    ctx.arc(x + 3, y - 1, 1.4, 0, 2 * math.pi)
    src(ctx, ink)
    ctx.fill()
    poly(ctx, [(x - 2.5, y + 1.5), (x + 2.5, y + 1.5), (x, y + 5)])
    fill_stroke(ctx, hexc("f6a823"), ink, 1)


def draw_kurnik_upright(ctx, world, w=116, h=95):
    """The hen house as it stands on screen (the sheet keeps it turned)."""
    p = pal(world)
    ink = p["ink"]
    if world == "":
        wall, wall_d, roof, roof_d, trim = hexc("d9573a"), hexc("a83e28"), hexc("8a5a34"), hexc("6a4026"), hexc("fff6e0")
    elif world == "_s":
        wall, wall_d, roof, roof_d, trim = hexc("d0a64e"), hexc("9c7a32"), hexc("b86b3a"), hexc("874a26"), hexc("f3e2a8")
    elif world == "_z":
        wall, wall_d, roof, roof_d, trim = hexc("c8553c"), hexc("963c2a"), hexc("6b4e3a"), hexc("4d382a"), hexc("ffffff")
    else:
        wall, wall_d, roof, roof_d, trim = hexc("7e8794"), hexc("59616d"), hexc("4c3f66"), hexc("35294a"), hexc("c8d0c0")
    # shadow
    ellipse(ctx, w / 2, h - 6, w * 0.44, 5)
    src(ctx, hexc("000000"), 0.18)
    ctx.fill()
    # walls
    bx0, bx1, by0, by1 = 14, w - 14, 38, h - 8
    ctx.rectangle(bx0, by0, bx1 - bx0, by1 - by0)
    fill_stroke(ctx, wall, ink, 3)
    ctx.save()
    ctx.rectangle(bx0, by0, bx1 - bx0, by1 - by0)
    ctx.clip()
    ctx.set_line_width(1.4)
    if world == "_s":
        for x in (bx0 + 8, bx1 - 8):
            for y in range(by0 + 6, by1, 10):
                ctx.arc(x, y, 1.6, 0, 2 * math.pi)
                src(ctx, ink, 0.7)
                ctx.fill()
    elif world == "_c":
        for row, y in enumerate(range(by0, by1, 9)):
            ctx.move_to(bx0, y)
            ctx.line_to(bx1, y)
            for x in range(bx0 + (row % 2) * 9, bx1, 18):
                ctx.move_to(x, y)
                ctx.line_to(x, y + 9)
        src(ctx, wall_d, 0.8)
        ctx.stroke()
    else:
        for x in range(bx0 + 9, bx1, 9):
            ctx.move_to(x, by0)
            ctx.line_to(x, by1)
        src(ctx, wall_d, 0.8)
        ctx.stroke()
    ctx.rectangle(bx0, by0, 7, by1 - by0)
    src(ctx, lighter(wall, 0.25), 0.6)
    ctx.fill()
    ctx.restore()
    # door with ramp
    dx0, dx1 = w / 2 - 13, w / 2 + 13
    ctx.move_to(dx0, by1)
    ctx.line_to(dx0, by1 - 22)
    ctx.arc(w / 2, by1 - 22, 13, math.pi, 2 * math.pi)
    ctx.line_to(dx1, by1)
    ctx.close_path()
    fill_stroke(ctx, hexc("3a2a22") if world != "_c" else hexc("1a1e26"), ink, 2.2)
    if world == "_c":
        ctx.arc(w / 2, by1 - 18, 14, 0, 2 * math.pi)
        ctx.set_source(rgrad(w / 2, by1 - 18, 1, 14, [(0, hexc("e8ffc8", 0.7)), (1, hexc("e8ffc8", 0))]))
        ctx.fill()
    poly(ctx, [(dx0 - 2, by1), (dx1 + 2, by1), (dx1 + 10, h - 1), (dx0 - 10, h - 1)])
    fill_stroke(ctx, hexc("c79a5e") if world != "_c" else hexc("6d7482"), ink, 2)
    # round window with a hen
    wx, wy = 30, by0 + 16
    ctx.arc(wx, wy, 9, 0, 2 * math.pi)
    win = {"": hexc("fff3c4"), "_s": hexc("9fd8d0"), "_z": hexc("ffe38a"), "_c": hexc("d8f8c0")}[world]
    fill_stroke(ctx, win, ink, 2.2)
    _hen_face(ctx, wx, wy + 2, 5, ink)
    ctx.arc(wx, wy, 9, 0, 2 * math.pi)
    src(ctx, trim)
    ctx.set_line_width(2.5)
    ctx.stroke()
    # right window: a square one with cross bars
    ctx.rectangle(w - 40, by0 + 8, 16, 16)
    fill_stroke(ctx, win, ink, 2.2)
    ctx.move_to(w - 32, by0 + 8)
    ctx.line_to(w - 32, by0 + 24)
    ctx.move_to(w - 40, by0 + 16)
    ctx.line_to(w - 24, by0 + 16)
    src(ctx, trim)
    ctx.set_line_width(2)
    ctx.stroke()
    # roof
    poly(ctx, [(2, by0 + 6), (w / 2, 4), (w - 2, by0 + 6), (w - 8, by0 + 12), (w / 2, 14), (8, by0 + 12)])
    fill_stroke(ctx, roof, ink, 3)
    ctx.save()
    poly(ctx, [(2, by0 + 6), (w / 2, 4), (w - 2, by0 + 6), (w - 8, by0 + 12), (w / 2, 14), (8, by0 + 12)])
    ctx.clip()
    ctx.set_line_width(1.3)
    for i in range(1, 6):
        t = i / 6.0
        ctx.move_to(2 + (w / 2 - 2) * t, by0 + 6 - (by0 + 2) * t)
        ctx.line_to(8 + (w / 2 - 8) * t, by0 + 12 - (by0 - 2) * t)
        ctx.move_to(w - 2 - (w / 2 - 2) * t, by0 + 6 - (by0 + 2) * t)
        ctx.line_to(w - 8 - (w / 2 - 8) * t, by0 + 12 - (by0 - 2) * t)
    src(ctx, roof_d)
    ctx.stroke()
    ctx.restore()
    # gable under the roof
    poly(ctx, [(bx0 + 2, by0), (w / 2, 16), (bx1 - 2, by0)])
    fill_stroke(ctx, wall_d, ink, 2)
    ctx.arc(w / 2, by0 - 8, 4, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("2a1e18"), ink, 1.5)
    # world props on the roof
    if world == "_s":
        ctx.rectangle(w - 34, 4, 9, 18)
        fill_stroke(ctx, hexc("4a4038"), ink, 2)
        ctx.rectangle(w - 36, 2, 13, 4)
        fill_stroke(ctx, hexc("c9a24a"), ink, 1.5)
        for i in range(3):
            ctx.arc(w - 26 + i * 6, 2 - i * 0.5, 3.5 + i, 0, 2 * math.pi)
            src(ctx, hexc("f2ece0"), 0.7)
            ctx.fill()
        pts = []
        for i in range(32):
            a = i * 2 * math.pi / 32
            rr = 10 if i % 4 in (1, 2) else 7.5
            pts.append((w / 2 + rr * math.cos(a), by0 - 8 + rr * math.sin(a)))
        poly(ctx, pts)
        fill_stroke(ctx, hexc("e8cf86"), ink, 1.5)
        ctx.arc(w / 2, by0 - 8, 3, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("4a4038"), ink, 1.2)
    elif world == "_z":
        ctx.move_to(0, by0 + 8)
        ctx.curve_to(10, by0 - 2, w / 2 - 20, 2, w / 2, 1)
        ctx.curve_to(w / 2 + 20, 2, w - 10, by0 - 2, w, by0 + 8)
        ctx.curve_to(w - 8, by0 + 12, w / 2 + 12, 10, w / 2, 10)
        ctx.curve_to(w / 2 - 12, 10, 8, by0 + 12, 0, by0 + 8)
        ctx.close_path()
        fill_stroke(ctx, hexc("ffffff"), ink, 2)
        for x in (18, 30, w - 30, w - 18):
            yy = by0 + 8 - (abs(x - w / 2) < 40) * 4
            poly(ctx, [(x - 3, yy), (x + 3, yy), (x, yy + 9)])
            fill_stroke(ctx, hexc("d8f0ff"), ink, 1.2)
    elif world == "_c":
        # a lantern with pale light on the gable
        lx, ly = w / 2, 7
        ctx.arc(lx, ly + 4, 16, 0, 2 * math.pi)
        ctx.set_source(rgrad(lx, ly + 4, 1, 16, [(0, hexc("e8ffc8", 0.55)), (1, hexc("e8ffc8", 0))]))
        ctx.fill()
        rounded_rect(ctx, lx - 4, ly, 8, 9, 2)
        fill_stroke(ctx, hexc("e8ffc8"), ink, 1.5)
    else:
        # a weathervane cockerel
        ctx.move_to(w / 2, 6)
        ctx.line_to(w / 2, 0.5)
        src(ctx, ink)
        ctx.set_line_width(1.5)
        ctx.stroke()
        poly(ctx, [(w / 2 - 6, 3), (w / 2 + 5, 1), (w / 2 + 7, 4), (w / 2 - 3, 5)])
        fill_stroke(ctx, hexc("3a2616"), None, 0)
