"""Shared drawing helpers for the second sprite sheet and the achievement badges.

Everything here is plain pycairo.  The look is one cartoon style across the
four worlds: flat fills with a soft gradient, a dark rounded outline, and a
single highlight.  Worlds differ in palette and in the material of their
signs (wood, brass, ice, grave stone), never in line weight, so the sheets
read as one game.
"""
import math

import cairo

DISPLAY_FONT = "Leckerli One"
BODY_FONT = "Gentium Plus"

TAU = 2 * math.pi


def hexc(s, a=1.0):
    """'#rrggbb' -> (r, g, b, a) in 0..1."""
    s = s.lstrip("#")
    return (int(s[0:2], 16) / 255.0, int(s[2:4], 16) / 255.0,
            int(s[4:6], 16) / 255.0, a)


def mix(c1, c2, t):
    c1 = hexc(c1) if isinstance(c1, str) else c1
    c2 = hexc(c2) if isinstance(c2, str) else c2
    return tuple(c1[i] * (1 - t) + c2[i] * t for i in range(4))


def src(ctx, c):
    if isinstance(c, str):
        c = hexc(c)
    if isinstance(c, cairo.Pattern):
        ctx.set_source(c)
    elif len(c) == 3:
        ctx.set_source_rgb(*c)
    else:
        ctx.set_source_rgba(*c)


def lin(x0, y0, x1, y1, stops):
    g = cairo.LinearGradient(x0, y0, x1, y1)
    for off, c in stops:
        c = hexc(c) if isinstance(c, str) else c
        g.add_color_stop_rgba(off, *c) if len(c) == 4 else g.add_color_stop_rgb(off, *c)
    return g


def rad(cx, cy, r0, r1, stops, fx=None, fy=None):
    g = cairo.RadialGradient(cx if fx is None else fx, cy if fy is None else fy, r0, cx, cy, r1)
    for off, c in stops:
        c = hexc(c) if isinstance(c, str) else c
        g.add_color_stop_rgba(off, *c) if len(c) == 4 else g.add_color_stop_rgb(off, *c)
    return g


# ---------------------------------------------------------------- paths

def rrect(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2.0, h / 2.0))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry, rot=0.0):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(rot)
    ctx.scale(max(rx, 0.01), max(ry, 0.01))
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, TAU)
    ctx.close_path()
    ctx.restore()


def circle(ctx, cx, cy, r):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, TAU)
    ctx.close_path()


def poly(ctx, pts, close=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


def smooth(ctx, pts, close=True, k=0.5):
    """Catmull-Rom through the points, as cubic Beziers."""
    n = len(pts)
    if n < 3:
        poly(ctx, pts, close)
        return
    ctx.move_to(*pts[0])
    rng = range(n) if close else range(n - 1)
    for i in rng:
        p0 = pts[(i - 1) % n] if (close or i > 0) else pts[i]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if (close or i + 2 < n) else pts[(i + 1) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) * k / 3.0, p1[1] + (p2[1] - p0[1]) * k / 3.0)
        c2 = (p2[0] - (p3[0] - p1[0]) * k / 3.0, p2[1] - (p3[1] - p1[1]) * k / 3.0)
        ctx.curve_to(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
    if close:
        ctx.close_path()


def blob(ctx, cx, cy, r, n, amp, phase=0.0, sx=1.0, sy=1.0):
    """A soft round lumpy shape (clouds, snow caps, fur)."""
    pts = []
    for i in range(n):
        a = TAU * i / n + phase
        rr = r * (1 + amp * (1 if i % 2 == 0 else -0.4))
        pts.append((cx + math.cos(a) * rr * sx, cy + math.sin(a) * rr * sy))
    smooth(ctx, pts, True, 1.0)


def star(ctx, cx, cy, r_out, r_in, n, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rot + math.pi * i / n
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    poly(ctx, pts)


def heart(ctx, cx, cy, s):
    """Heart of width about 2*s centred at (cx, cy)."""
    ctx.move_to(cx, cy + s * 0.95)
    ctx.curve_to(cx - s * 1.35, cy + s * 0.05, cx - s * 0.95, cy - s * 1.05, cx, cy - s * 0.45)
    ctx.curve_to(cx + s * 0.95, cy - s * 1.05, cx + s * 1.35, cy + s * 0.05, cx, cy + s * 0.95)
    ctx.close_path()


def gear(ctx, cx, cy, r, teeth, depth=None, hole=None, rot=0.0):
    depth = r * 0.22 if depth is None else depth
    ri = r - depth
    ctx.new_sub_path()
    n = teeth * 4
    for i in range(n + 1):
        a = rot + TAU * i / n
        rr = r if (i % 4) in (1, 2) else ri
        x, y = cx + math.cos(a) * rr, cy + math.sin(a) * rr
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()
    if hole:
        ctx.new_sub_path()
        ctx.arc_negative(cx, cy, hole, TAU, 0)
        ctx.close_path()


# ---------------------------------------------------------------- painting

def paint(ctx, fill, line=None, lw=3.0, preserve=False):
    """Fill the current path and outline it with round joins."""
    if fill is not None:
        src(ctx, fill)
        if line is not None:
            ctx.fill_preserve()
        else:
            ctx.fill_preserve() if preserve else ctx.fill()
    if line is not None:
        src(ctx, line)
        ctx.set_line_width(lw)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke_preserve() if preserve else ctx.stroke()


def stroke(ctx, c, lw, cap=cairo.LINE_CAP_ROUND):
    src(ctx, c)
    ctx.set_line_width(lw)
    ctx.set_line_cap(cap)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def shine(ctx, cx, cy, rx, ry, a=0.45, rot=-0.5):
    ellipse(ctx, cx, cy, rx, ry, rot)
    src(ctx, (1, 1, 1, a))
    ctx.fill()


# ---------------------------------------------------------------- text

def text_size(ctx, text, size, font=DISPLAY_FONT, bold=False):
    ctx.select_font_face(font, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    return ctx.text_extents(text)


def letter(ctx, text, cx, cy, maxw, maxh, fill, line=None, lw=0.0, size=None,
           font=DISPLAY_FONT, glow=None, shadow=None, bold=False):
    """Centre text in a box, shrinking it to fit; outline drawn under the fill.

    The box is measured on the ink (text extents), so words with no descenders
    still sit in the optical middle of their sign.
    """
    size = size or maxh
    ext = text_size(ctx, text, size, font, bold)
    k = min(1.0, maxw / max(ext.width + lw, 1), maxh / max(ext.height + lw, 1))
    size *= k
    ext = text_size(ctx, text, size, font, bold)
    x = cx - ext.x_bearing - ext.width / 2.0
    y = cy - ext.y_bearing - ext.height / 2.0
    if glow is not None:
        for i, (gw, ga) in enumerate(((lw + 10, 0.12), (lw + 6, 0.2), (lw + 3, 0.3))):
            ctx.new_path()
            ctx.move_to(x, y)
            ctx.text_path(text)
            c = hexc(glow) if isinstance(glow, str) else glow
            stroke(ctx, (c[0], c[1], c[2], ga), gw)
    if shadow is not None:
        ctx.new_path()
        ctx.move_to(x + shadow[0], y + shadow[1])
        ctx.text_path(text)
        if lw > 0:
            src(ctx, shadow[2])
            ctx.set_line_width(lw)
            ctx.set_line_join(cairo.LINE_JOIN_ROUND)
            ctx.stroke_preserve()
        src(ctx, shadow[2])
        ctx.fill()
    ctx.new_path()
    ctx.move_to(x, y)
    ctx.text_path(text)
    if line is not None and lw > 0:
        src(ctx, line)
        ctx.set_line_width(lw)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke_preserve()
    src(ctx, fill)
    ctx.fill()
    ctx.new_path()
    return size


# ---------------------------------------------------------------- worlds

WORLDS = ("", "_s", "_z", "_c")


class Pal:
    """Colours of one world.  `ink` is the outline colour of everything."""

    def __init__(self, **kw):
        self.__dict__.update(kw)


PALETTES = {
    # farmyard by day: warm planks, leafy greens, cream lettering
    "": Pal(ink="#3a2616", wood_hi="#d9a05e", wood="#b7773a", wood_lo="#8a5226",
            grain="#7a4520", text="#fff3d2", text_line="#4a2410",
            panel="#fff6dc", panel_line="#8a5226", accent="#5fae3a", accent_lo="#3d7f23",
            accent2="#e9483b", metal="#c9c9c9", glow=None),
    # brass, copper, rivets
    "_s": Pal(ink="#2a1a0e", wood_hi="#f1d27a", wood="#c99a3c", wood_lo="#8c6420",
              grain="#7c5518", text="#3a220c", text_line="#f8e6b0",
              panel="#f4e3b8", panel_line="#7c5518", accent="#b8632f", accent_lo="#7d3d18",
              accent2="#5a8f86", metal="#8d8f94", glow=None),
    # snow and ice
    "_z": Pal(ink="#1f3550", wood_hi="#f4fbff", wood="#bfe3f7", wood_lo="#86bfe3",
              grain="#9fd0ee", text="#1e4b7d", text_line="#ffffff",
              panel="#f4fbff", panel_line="#6aa6d0", accent="#4d9bd6", accent_lo="#2a6ba6",
              accent2="#d94a5a", metal="#dfe8ef", glow=None),
    # night, grave stone, pale green light
    "_c": Pal(ink="#0e1118", wood_hi="#6c7183", wood="#4b5062", wood_lo="#2f3240",
              grain="#3a3d4c", text="#d9ffd6", text_line="#1a1b25",
              panel="#2a2c3a", panel_line="#8f7fb3", accent="#8fe39a", accent_lo="#4f9a63",
              accent2="#9a6fc8", metal="#9aa0ac", glow="#8fffa8"),
}


def pal(world):
    return PALETTES[world]


# ---------------------------------------------------------------- sign plates

def _nail(ctx, x, y, r, p):
    circle(ctx, x, y, r)
    paint(ctx, rad(x - r * 0.3, y - r * 0.3, 0, r, [(0, "#f0f0f0"), (1, "#6b6b6b")]), p.ink, 1.2)


def _rivet(ctx, x, y, r, p):
    circle(ctx, x, y, r)
    paint(ctx, rad(x - r * 0.35, y - r * 0.35, 0, r * 1.1,
                   [(0, "#fff2c0"), (0.5, "#d2a447"), (1, "#6e4a12")]), p.ink, 1.2)


def snow_cap(ctx, x, y, w, depth, seed=0, line="#1b3a5c", lw=2.5):
    """A lumpy snow crust along the top edge from x to x+w at height y."""
    pts = [(x - 2, y + depth * 0.55)]
    n = max(4, int(w / 22))
    for i in range(n + 1):
        t = i / n
        bump = depth * (0.55 + 0.45 * math.sin(i * 2.3 + seed))
        pts.append((x + w * t, y - depth * 0.35 + (bump if i % 2 else bump * 0.5)))
    pts.append((x + w + 2, y + depth * 0.55))
    ctx.move_to(*pts[0])
    for i in range(1, len(pts)):
        px, py = pts[i]
        qx, qy = pts[i - 1]
        ctx.curve_to(qx + (px - qx) * 0.5, qy - depth * 0.5, qx + (px - qx) * 0.5, py - depth * 0.5, px, py)
    # the crust's lower edge drips a little
    m = max(3, int(w / 30))
    for i in range(m, -1, -1):
        t = i / m
        drip = depth * (0.65 + 0.35 * math.cos(i * 1.7 + seed))
        ctx.line_to(x + w * t, y + drip)
    ctx.close_path()
    paint(ctx, lin(0, y - depth, 0, y + depth, [(0, "#ffffff"), (1, "#dcefff")]), line, lw)


def icicles(ctx, x, y, w, length, seed=0, line="#1b3a5c", lw=1.6):
    n = max(3, int(w / 18))
    for i in range(n):
        cx = x + (i + 0.5) * w / n
        ln = length * (0.45 + 0.55 * abs(math.sin(i * 1.9 + seed)))
        hw = min(5.0, w / n * 0.3)
        poly(ctx, [(cx - hw, y - 1), (cx + hw, y - 1), (cx + 0.6, y + ln), (cx - 0.6, y + ln)])
        paint(ctx, lin(cx, y, cx, y + ln, [(0, "#e9f8ff"), (1, "#9fd6f5")]), line, lw)


def plate(ctx, x, y, w, h, world, r=None, deco=True, seed=0):
    """The sign behind every label: wood, brass, ice or grave stone."""
    p = pal(world)
    r = min(h * 0.32, 18) if r is None else r
    ctx.save()
    if world == "":
        rrect(ctx, x, y, w, h, r)
        paint(ctx, lin(0, y, 0, y + h, [(0, p.wood_hi), (0.45, p.wood), (1, p.wood_lo)]))
        # wood grain: a few long wavy strokes, clipped to the plank
        rrect(ctx, x, y, w, h, r)
        ctx.clip()
        for i in range(4):
            gy = y + h * (0.2 + 0.2 * i)
            ctx.move_to(x, gy)
            for k in range(1, 9):
                ctx.line_to(x + w * k / 8, gy + math.sin(k * 1.3 + i * 2 + seed) * h * 0.035)
            stroke(ctx, (0.48, 0.27, 0.12, 0.35), 1.4)
        # a knot
        ellipse(ctx, x + w * (0.78 if seed % 2 else 0.22), y + h * 0.7, w * 0.025 + 2, h * 0.06 + 1)
        stroke(ctx, (0.42, 0.23, 0.1, 0.5), 1.3)
        ctx.reset_clip()
        rrect(ctx, x + 3, y + 3, w - 6, h * 0.35, r * 0.7)
        src(ctx, (1, 1, 1, 0.16))
        ctx.fill()
        rrect(ctx, x, y, w, h, r)
        paint(ctx, None, p.ink, 3.2)
        if deco and w > 90:
            _nail(ctx, x + 12, y + h / 2, 3.4, p)
            _nail(ctx, x + w - 12, y + h / 2, 3.4, p)
    elif world == "_s":
        rrect(ctx, x, y, w, h, r)
        paint(ctx, lin(0, y, 0, y + h, [(0, "#a56a2c"), (1, "#6e3f17")]))
        rrect(ctx, x + 4, y + 4, w - 8, h - 8, max(2, r - 4))
        paint(ctx, lin(0, y, 0, y + h, [(0, p.wood_hi), (0.5, p.wood), (1, p.wood_lo)]), "#6e4a12", 1.5)
        # brushed highlight band
        rrect(ctx, x + 8, y + 7, w - 16, h * 0.22, 4)
        src(ctx, (1, 1, 0.9, 0.25))
        ctx.fill()
        rrect(ctx, x, y, w, h, r)
        paint(ctx, None, p.ink, 3.0)
        if deco:
            for (rx, ry) in ((x + 10, y + 10), (x + w - 10, y + 10), (x + 10, y + h - 10), (x + w - 10, y + h - 10)):
                _rivet(ctx, rx, ry, 3.3, p)
    elif world == "_z":
        rrect(ctx, x, y, w, h, r)
        paint(ctx, lin(0, y, 0, y + h, [(0, "#f2fbff"), (0.5, p.wood), (1, p.wood_lo)]))
        # frosty streaks
        rrect(ctx, x, y, w, h, r)
        ctx.clip()
        for i in range(3):
            sx = x + w * (0.15 + 0.33 * i) + (seed * 7) % 11
            poly(ctx, [(sx, y + h), (sx + h * 0.35, y), (sx + h * 0.5, y), (sx + h * 0.15, y + h)])
            src(ctx, (1, 1, 1, 0.28))
            ctx.fill()
        ctx.reset_clip()
        rrect(ctx, x, y, w, h, r)
        paint(ctx, None, p.ink, 3.0)
        if deco:
            icicles(ctx, x + r, y + h - 1, w - 2 * r, min(14, h * 0.25), seed, p.ink)
            snow_cap(ctx, x + 2, y + 3, w - 4, min(11, h * 0.2), seed, p.ink)
    else:
        # grave stone slab with a faint violet rim light
        rrect(ctx, x, y, w, h, r)
        paint(ctx, lin(0, y, 0, y + h, [(0, p.wood_hi), (0.5, p.wood), (1, p.wood_lo)]))
        rrect(ctx, x, y, w, h, r)
        ctx.clip()
        # speckles and a crack: fixed positions, so the sheet never changes between runs
        for i in range(int(w * h / 260)):
            sx = x + (i * 53.7 + seed * 17) % w
            sy = y + (i * 31.3 + seed * 5) % h
            circle(ctx, sx, sy, 0.8 + (i % 3) * 0.5)
            src(ctx, (1, 1, 1, 0.06) if i % 2 else (0, 0, 0, 0.12))
            ctx.fill()
        cx0 = x + w * (0.82 if seed % 2 == 0 else 0.16)
        poly(ctx, [(cx0, y), (cx0 + 4, y + h * 0.25), (cx0 - 3, y + h * 0.45), (cx0 + 5, y + h * 0.7)], close=False)
        stroke(ctx, (0.05, 0.05, 0.08, 0.7), 1.4)
        # moss at the foot
        for i in range(max(3, int(w / 26))):
            mx = x + (i + 0.5) * w / max(3, int(w / 26))
            ellipse(ctx, mx, y + h, 10 + (i % 3) * 3, 5 + (i % 2) * 2)
            src(ctx, (0.33, 0.55, 0.33, 0.8))
            ctx.fill()
        ctx.reset_clip()
        rrect(ctx, x + 1.5, y + 1.5, w - 3, h - 3, r)
        paint(ctx, None, (0.62, 0.5, 0.85, 0.55), 2.0)
        rrect(ctx, x, y, w, h, r)
        paint(ctx, None, p.ink, 3.0)
    ctx.restore()


def label_text(ctx, text, cx, cy, maxw, maxh, world, size=None):
    p = pal(world)
    if world == "":
        return letter(ctx, text, cx, cy, maxw, maxh, p.text, p.text_line, 5.0, size,
                      shadow=(0, 2.5, (0.25, 0.12, 0.04, 0.55)))
    if world == "_s":
        return letter(ctx, text, cx, cy, maxw, maxh, p.text, p.text_line, 3.0, size,
                      shadow=(0, -1.2, (0.3, 0.18, 0.05, 0.5)))
    if world == "_z":
        return letter(ctx, text, cx, cy, maxw, maxh, p.text, "#ffffff", 5.0, size,
                      shadow=(0, 2, (0.1, 0.25, 0.45, 0.35)))
    return letter(ctx, text, cx, cy, maxw, maxh, p.text, p.text_line, 4.0, size, glow=p.glow)


def label(ctx, w, h, text, world, seed=0, inset=None):
    """A full label frame: a plate filling the frame and its word."""
    m = 3
    if world == "_z":
        plate(ctx, m, m + 6, w - 2 * m, h - 2 * m - 14, world, seed=seed)
        label_text(ctx, text, w / 2, m + 6 + (h - 2 * m - 14) / 2 + 1, w - 40, (h - 2 * m - 14) * 0.62, world)
    else:
        plate(ctx, m, m, w - 2 * m, h - 2 * m, world, seed=seed)
        pad = 34 if world in ("", "_s") else 24
        label_text(ctx, text, w / 2, h / 2, w - 2 * pad, (h - 2 * m) * 0.62, world)
