"""Drawing helpers and palettes shared by the art modules.

Everything is plain pycairo. Colours are (r, g, b) tuples of floats 0..1 made
from hex strings so the palettes read like a paint box.
"""

import math
import random

import cairo

DISPLAY_FONT = "Leckerli One"
BODY_FONT = "Gentium Plus"
WORLDS = ("", "_s", "_z", "_c")


def hexc(s, a=None):
    s = s.lstrip("#")
    c = tuple(int(s[i:i + 2], 16) / 255.0 for i in (0, 2, 4))
    return c if a is None else c + (a,)


def mix(a, b, t):
    return tuple(a[i] * (1 - t) + b[i] * t for i in range(3))


def lighter(c, t=0.3):
    return mix(c, (1, 1, 1), t)


def darker(c, t=0.3):
    return mix(c, (0, 0, 0), t)


def src(ctx, c, a=1.0):
    if len(c) == 4:
        ctx.set_source_rgba(*c)
    else:
        ctx.set_source_rgba(c[0], c[1], c[2], a)


# One palette per world. "ink" is the outline colour of every drawing there.
PALETTES = {
    "": dict(ink=hexc("3a2616"), grass=hexc("7fc447"), grass2=hexc("5fa836"),
             grass3=hexc("9ed65e"), dirt=hexc("dcbb7e"), dirt2=hexc("c79f5e"),
             wood=hexc("b8793d"), wood2=hexc("8c5528"), roof=hexc("d2452d"),
             wall=hexc("e9c27a"), trim=hexc("fff6e0"), accent=hexc("e8a531"),
             btn=hexc("c98a46"), btn2=hexc("f1d29a"), glyph=hexc("fff8e8"),
             label=hexc("fff3d6"), label_ink=hexc("4a2a10"), board=hexc("c88a48"),
             sky=hexc("bfe6f7")),
    "_s": dict(ink=hexc("2a1a0e"), grass=hexc("8a6a43"), grass2=hexc("6b5134"),
               grass3=hexc("a4845a"), dirt=hexc("c8a55c"), dirt2=hexc("a7833e"),
               wood=hexc("b86b3a"), wood2=hexc("7d4323"), roof=hexc("b86b3a"),
               wall=hexc("d9b25a"), trim=hexc("f3e2a8"), accent=hexc("5fa392"),
               btn=hexc("a9772f"), btn2=hexc("e9c86c"), glyph=hexc("fbefc4"),
               label=hexc("f8e6b0"), label_ink=hexc("3a230e"), board=hexc("b98a3e"),
               sky=hexc("d8c8a8")),
    "_z": dict(ink=hexc("1f3550"), grass=hexc("eef5fb"), grass2=hexc("cfe0ef"),
               grass3=hexc("ffffff"), dirt=hexc("bfe0f2"), dirt2=hexc("96c6e2"),
               wood=hexc("8a6a52"), wood2=hexc("5e4535"), roof=hexc("c8413a"),
               wall=hexc("9fc1dc"), trim=hexc("ffffff"), accent=hexc("2f7a66"),
               btn=hexc("6fa3cf"), btn2=hexc("d9eefa"), glyph=hexc("ffffff"),
               label=hexc("f2fbff"), label_ink=hexc("1f3a5c"), board=hexc("7fb0d6"),
               sky=hexc("dbeefa")),
    "_c": dict(ink=hexc("0e1118"), grass=hexc("2f4440"), grass2=hexc("233431"),
               grass3=hexc("3d5852"), dirt=hexc("4a4a58"), dirt2=hexc("3a3946"),
               wood=hexc("5b4a42"), wood2=hexc("3d302b"), roof=hexc("4c3f66"),
               wall=hexc("8d95a0"), trim=hexc("dfe8d4"), accent=hexc("b7e3c6"),
               btn=hexc("6d7482"), btn2=hexc("c7cfd6"), glyph=hexc("e9f5df"),
               label=hexc("e4eede"), label_ink=hexc("141a24"), board=hexc("6d7482"),
               sky=hexc("1a2233")),
}


def pal(world):
    return PALETTES[world]


def rng(*key):
    """A random generator seeded from a readable key, so art is repeatable."""
    seed = 0
    for ch in repr(key):
        seed = (seed * 131 + ord(ch)) % 2147483647
    return random.Random(seed)


def rounded_rect(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2.0, h / 2.0))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry, angle=0.0):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def poly(ctx, pts, close=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


def fill_stroke(ctx, fill, ink, lw, fill_alpha=1.0):
    """Fill the current path, then outline it; the path is consumed."""
    if fill is not None:
        src(ctx, fill, fill_alpha)
        ctx.fill_preserve()
    if ink is not None and lw > 0:
        src(ctx, ink)
        ctx.set_line_width(lw)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
    else:
        ctx.new_path()


def vgrad(y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for t, c in stops:
        if len(c) == 4:
            g.add_color_stop_rgba(t, *c)
        else:
            g.add_color_stop_rgb(t, *c)
    return g


def rgrad(cx, cy, r0, r1, stops):
    g = cairo.RadialGradient(cx, cy, r0, cx, cy, r1)
    for t, c in stops:
        if len(c) == 4:
            g.add_color_stop_rgba(t, *c)
        else:
            g.add_color_stop_rgb(t, *c)
    return g


def rotated(draw, disp_w, disp_h, shown_rotation):
    """Wrap a drawing made upright (disp_w x disp_h) for a frame that the game
    shows turned by `shown_rotation` degrees: the sheet keeps it turned the
    other way, so it stands upright on screen."""
    sw, sh = (disp_h, disp_w) if shown_rotation % 180 else (disp_w, disp_h)

    def d(ctx):
        ctx.save()
        ctx.translate(sw / 2.0, sh / 2.0)
        ctx.rotate(math.radians(-shown_rotation))
        ctx.translate(-disp_w / 2.0, -disp_h / 2.0)
        draw(ctx)
        ctx.restore()
    return d, sw, sh


def scaled(draw, bw, bh, w, h):
    """Draw a picture designed for a bw x bh box into a w x h frame."""
    def d(ctx):
        ctx.save()
        ctx.scale(w / float(bw), h / float(bh))
        draw(ctx)
        ctx.restore()
    return d


# ---------------------------------------------------------------- lettering

def set_font(ctx, size, family=DISPLAY_FONT, bold=False):
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def fit_font(ctx, text, max_w, max_h, family=DISPLAY_FONT, start=80, bold=False):
    size = start
    while size > 6:
        set_font(ctx, size, family, bold)
        e = ctx.text_extents(text)
        if e.width <= max_w and e.height <= max_h:
            return size
        size -= 1
    return size


def lettering(ctx, text, cx, cy, max_w, max_h, fill, ink, outline=3.0,
              family=DISPLAY_FONT, shadow=None, start=80, bold=False):
    """Centred display lettering with an outline, fitted into max_w x max_h."""
    fit_font(ctx, text, max_w, max_h, family, start, bold)
    e = ctx.text_extents(text)
    x = cx - e.width / 2.0 - e.x_bearing
    y = cy - e.height / 2.0 - e.y_bearing
    if shadow is not None:
        ctx.move_to(x + 1.5, y + 2.5)
        ctx.text_path(text)
        src(ctx, shadow)
        ctx.fill()
    ctx.move_to(x, y)
    ctx.text_path(text)
    if ink is not None and outline > 0:
        src(ctx, ink)
        ctx.set_line_width(outline * 2)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke_preserve()
    src(ctx, fill)
    ctx.fill()
