"""The eight colour symbols, in colour-button order:
1 cyan, 2 magenta, 3 yellow, 4 black, 5 red, 6 green, 7 blue, 8 white.

Worlds 2 to 4 show colours by symbol, and a fox's symbol sits on a square
tinted with that very colour, so each one must be known by its shape alone:
circle, heart, star, square, triangle, cross, diamond, crescent. Each shape
is filled with its colour (a help, not the key), ringed in the world's dark
ink and haloed in the world's light tone so it reads on any art.
"""

import math

from common import hexc, src, poly, lighter

COLOURS = {
    1: hexc("2cc6e8"),  # cyan
    2: hexc("e2369e"),  # magenta
    3: hexc("ffd62e"),  # yellow
    4: hexc("2a2830"),  # black
    5: hexc("e43d2f"),  # red
    6: hexc("3db54b"),  # green
    7: hexc("2f62d8"),  # blue
    8: hexc("fbfbf7"),  # white
}

SHAPES = {1: "circle", 2: "heart", 3: "star", 4: "square",
          5: "triangle", 6: "cross", 7: "diamond", 8: "crescent"}

# halo (light ring), ink (outline) per world
STYLE = {
    "": (hexc("fffaf0"), hexc("3a2616")),
    "_s": (hexc("f6dd94"), hexc("2a1a0e")),
    "_z": (hexc("f0f9ff"), hexc("1f3550")),
    "_c": (hexc("e2f6df"), hexc("0e1118")),
}


def _path(ctx, n):
    """Append shape n in unit coordinates (about -1..1)."""
    s = SHAPES[n]
    if s == "circle":
        ctx.new_sub_path()
        ctx.arc(0, 0, 0.8, 0, 2 * math.pi)
    elif s == "heart":
        ctx.move_to(0, 0.86)
        ctx.curve_to(-0.35, 0.55, -0.95, 0.2, -0.92, -0.28)
        ctx.curve_to(-0.9, -0.75, -0.32, -0.95, 0, -0.48)
        ctx.curve_to(0.32, -0.95, 0.9, -0.75, 0.92, -0.28)
        ctx.curve_to(0.95, 0.2, 0.35, 0.55, 0, 0.86)
        ctx.close_path()
    elif s == "star":
        pts = []
        for i in range(10):
            r = 0.98 if i % 2 == 0 else 0.42
            a = -math.pi / 2 + i * math.pi / 5
            pts.append((r * math.cos(a), r * math.sin(a) + 0.08))
        poly(ctx, pts)
    elif s == "square":
        r, e = 0.14, 0.7
        ctx.new_sub_path()
        ctx.arc(e - r, -e + r, r, -math.pi / 2, 0)
        ctx.arc(e - r, e - r, r, 0, math.pi / 2)
        ctx.arc(-e + r, e - r, r, math.pi / 2, math.pi)
        ctx.arc(-e + r, -e + r, r, math.pi, 3 * math.pi / 2)
        ctx.close_path()
    elif s == "triangle":
        poly(ctx, [(0, -0.92), (0.95, 0.74), (-0.95, 0.74)])
    elif s == "cross":
        a, b = 0.3, 0.9
        poly(ctx, [(-a, -b), (a, -b), (a, -a), (b, -a), (b, a), (a, a), (a, b),
                   (-a, b), (-a, a), (-b, a), (-b, -a), (-a, -a)])
    elif s == "diamond":
        poly(ctx, [(0, -0.98), (0.68, 0), (0, 0.98), (-0.68, 0)])
    elif s == "crescent":
        # outer circle minus an offset inner circle, drawn as one outline
        R, r, d = 0.86, 0.7, 0.5
        # intersection angles of the two circles
        x = (R * R - r * r + d * d) / (2 * d)
        y = math.sqrt(max(R * R - x * x, 0))
        a0 = math.atan2(y, x)
        b0 = math.atan2(y, x - d)
        ctx.save()
        ctx.rotate(-0.5)
        ctx.new_sub_path()
        ctx.arc(0, 0, R, a0, 2 * math.pi - a0)
        ctx.arc_negative(d, 0, r, -b0, b0)
        ctx.close_path()
        ctx.restore()


def draw_symbol(ctx, n, w, h, world):
    """Draw colour symbol n (1..8) centred in a w x h box for `world`
    ("", "_s", "_z", "_c")."""
    halo, ink = STYLE.get(world, STYLE[""])
    col = COLOURS[n]
    u = min(w, h) / 2.0 * 0.78  # unit radius of the shape in pixels
    lw_ink = max(1.2, u * 0.11)
    lw_halo = lw_ink + max(1.6, u * 0.16)
    ctx.save()
    ctx.translate(w / 2.0, h / 2.0)
    ctx.scale(u, u)
    ctx.set_line_join(1)  # round

    if world == "_c":
        # the pale light of the graveyard: a soft glow behind the shape
        for k, a in ((0.55, 0.10), (0.4, 0.14), (0.28, 0.2)):
            _path(ctx, n)
            src(ctx, halo, a)
            ctx.set_line_width((lw_halo / u) + k)
            ctx.stroke()

    _path(ctx, n)
    src(ctx, halo)
    ctx.set_line_width(2 * lw_halo / u)
    ctx.stroke()

    _path(ctx, n)
    src(ctx, col)
    ctx.fill_preserve()
    src(ctx, ink)
    ctx.set_line_width(2 * lw_ink / u * 0.9)
    ctx.stroke()

    # a small gloss on the upper left gives the flat shapes some body
    ctx.save()
    _path(ctx, n)
    ctx.clip()
    ctx.new_path()
    ctx.translate(-0.3, -0.38)
    ctx.scale(0.42, 0.24)
    ctx.rotate(-0.5)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    src(ctx, lighter(col, 0.7) if n != 8 else hexc("ffffff"), 0.55 if n != 4 else 0.3)
    ctx.fill()
    ctx.restore()

    if n == 8:
        # white needs a shade to stay white against pale art
        ctx.save()
        _path(ctx, n)
        ctx.clip()
        ctx.new_path()
        ctx.arc(0.35, 0.45, 0.7, 0, 2 * math.pi)
        src(ctx, hexc("c9ccd6"), 0.55)
        ctx.fill()
        ctx.restore()
        _path(ctx, n)
        src(ctx, ink)
        ctx.set_line_width(2 * lw_ink / u * 0.9)
        ctx.stroke()
    ctx.restore()
