"""Signs, boards, HUD pieces, medals and power-up icons of the second sheet."""
import math

try:
    from . import second_style as st
    from . import second_beasts as bz
except ImportError:
    import second_style as st
    import second_beasts as bz


# plain names for the helpers used on every line below
TAU = st.TAU
circle, ellipse, rrect, poly, smooth = st.circle, st.ellipse, st.rrect, st.poly, st.smooth
paint, stroke, src, lin, rad = st.paint, st.stroke, st.src, st.lin, st.rad
letter, pal, plate, label_text = st.letter, st.pal, st.plate, st.label_text
star, heart, gear, shine, hexc = st.star, st.heart, st.gear, st.shine, st.hexc


# ---------------------------------------------------------------- labels

def label_frame(ctx, w, h, world, text, seed=0):
    st.label(ctx, w, h, text, world, seed)


def _inset(ctx, x, y, w, h, world, r=10):
    """Recessed panel where the game writes a number in its font colour."""
    p = pal(world)
    rrect(ctx, x, y, w, h, r)
    if world == "_c":
        paint(ctx, lin(0, y, 0, y + h, [(0, "#15161f"), (1, "#262838")]), "#9a86c4", 2.0)
    elif world == "_z":
        paint(ctx, lin(0, y, 0, y + h, [(0, "#dcefff"), (1, "#ffffff")]), p.ink, 2.2)
    elif world == "_s":
        paint(ctx, lin(0, y, 0, y + h, [(0, "#e6d3a4"), (1, "#fbf1d6")]), "#5a3a12", 2.2)
    else:
        paint(ctx, lin(0, y, 0, y + h, [(0, "#eedfb8"), (1, "#fff8e4")]), "#6b3d19", 2.2)
    # inner shadow along the top edge
    rrect(ctx, x + 2, y + 2, w - 4, h * 0.22, r * 0.6)
    src(ctx, (0, 0, 0, 0.10))
    ctx.fill()


def value_sign(ctx, w, h, world, word, split):
    """Word on the left, a light inset on the right for the value."""
    m = 3
    top = m + (6 if world == "_z" else 0)
    ph = h - top - m - (8 if world == "_z" else 0)
    plate(ctx, m, top, w - 2 * m, ph, world, deco=(world != "_s"), seed=len(word))
    sx = w * split
    label_text(ctx, word, (m + sx) / 2 + 4, top + ph / 2, sx - 22, ph * 0.6, world)
    _inset(ctx, sx + 2, top + 9, w - sx - 13, ph - 18, world)
    if world == "_s":
        for (rx, ry) in ((m + 9, top + 9), (m + 9, top + ph - 9)):
            st._rivet(ctx, rx, ry, 3, pal(world))


def score_plaque(ctx, w, h, world):
    st.label(ctx, w, h, "Score", world, seed=5)


def volume_label(ctx, w, h, world, word):
    """Word on the left half; the right half is a groove for the feathers."""
    m = 3
    top = m + (5 if world == "_z" else 0)
    ph = h - top - m - (6 if world == "_z" else 0)
    plate(ctx, m, top, w - 2 * m, ph, world, deco=False, seed=len(word))
    label_text(ctx, word, w * 0.25 + 2, top + ph / 2, w * 0.5 - 24, ph * 0.66, world)
    gx, gw = w / 2 + 6, w / 2 - 14
    rrect(ctx, gx, top + 8, gw, ph - 16, (ph - 16) / 2)
    if world == "_c":
        paint(ctx, (0.06, 0.06, 0.1, 0.55), (0.62, 0.5, 0.85, 0.6), 1.5)
    elif world == "_z":
        paint(ctx, (1, 1, 1, 0.55), (0.2, 0.4, 0.6, 0.5), 1.5)
    else:
        paint(ctx, (0.2, 0.1, 0.03, 0.28), (0.2, 0.1, 0.03, 0.45), 1.5)
    if world == "_z":
        st.snow_cap(ctx, m + 2, top + 2, w / 2 - 10, 8, 3, pal(world).ink, 2.2)
    if world == "_s":
        st._rivet(ctx, m + 9, top + ph / 2, 3, pal(world))


def round_button(ctx, w, h, world, sign):
    p = pal(world)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 3
    if world == "":
        circle(ctx, cx, cy, r)
        paint(ctx, rad(cx - r * 0.3, cy - r * 0.4, 0, r * 1.2, [(0, "#8fd36a"), (1, "#3f8a26")]), p.ink, 3)
        fg, ln = "#fff3d2", p.ink
    elif world == "_s":
        gear(ctx, cx, cy, r, 10, r * 0.18)
        paint(ctx, rad(cx - r * 0.3, cy - r * 0.4, 0, r * 1.2, [(0, "#f3d98a"), (1, "#9a6d22")]), p.ink, 2.5)
        circle(ctx, cx, cy, r * 0.66)
        paint(ctx, rad(cx, cy, 0, r, [(0, "#c8763c"), (1, "#7d3d18")]), p.ink, 2)
        fg, ln = "#f8e6b0", p.ink
    elif world == "_z":
        circle(ctx, cx, cy, r)
        paint(ctx, rad(cx - r * 0.3, cy - r * 0.4, 0, r * 1.2, [(0, "#ffffff"), (1, "#7fbfe6")]), p.ink, 3)
        fg, ln = "#1e4b7d", "#ffffff"
    else:
        circle(ctx, cx, cy, r)
        paint(ctx, rad(cx - r * 0.3, cy - r * 0.4, 0, r * 1.2, [(0, "#707689"), (1, "#2a2d3a")]), p.ink, 3)
        circle(ctx, cx, cy, r - 3)
        paint(ctx, None, (0.62, 0.5, 0.85, 0.6), 1.6)
        fg, ln = "#d9ffd6", p.ink
    if world != "_s":
        shine(ctx, cx - r * 0.35, cy - r * 0.45, r * 0.32, r * 0.16, 0.35)
    # the sign as two thick strokes: ink first, then the light core
    L = r * 0.5
    segs = [((cx - L, cy), (cx + L, cy))]
    if sign == "+":
        segs.append(((cx, cy - L), (cx, cy + L)))
    for c, wdt in (((0.56, 1, 0.66, 0.35), r * 0.62) if world == "_c" else (ln, r * 0.5),
                   (ln if world == "_c" else None, r * 0.5), (fg, r * 0.3)):
        if c is None:
            continue
        for (a, b) in segs:
            ctx.move_to(*a)
            ctx.line_to(*b)
        stroke(ctx, c, wdt)


def game_over(ctx, w, h, world, variant):
    """The game-over title; the variant a world shows is the large one."""
    p = pal(world)
    big = h > 100
    if world == "":
        # a plank hanging from two ropes
        top = h * 0.22
        for x in (w * 0.2, w * 0.8):
            poly(ctx, [(x - 12, top + 6), (x, 3), (x + 12, top + 6)], close=False)
            stroke(ctx, "#7a5a30", 3.2)
            circle(ctx, x, 4, 3)
            paint(ctx, "#9a9a9a", p.ink, 1.2)
        plate(ctx, 4, top, w - 8, h - top - 4, world, seed=variant)
        label_text(ctx, "Game Over", w / 2, top + (h - top - 4) / 2, w - 70, (h - top) * 0.64, world)
        if big:
            bz.feather(ctx, 30, h * 0.62, 20, -0.6, "#ffffff", p.ink)
            bz.feather(ctx, w - 30, h * 0.62, 20, 0.6 + math.pi, "#ffffff", p.ink)
    elif world == "_s":
        gr = h * 0.36
        for gx, rot in ((gr + 2, 0.1), (w - gr - 2, 0.3)):
            gear(ctx, gx, h / 2, gr, 12, gr * 0.2, gr * 0.35, rot)
            ctx.set_fill_rule(1)
            paint(ctx, rad(gx, h / 2 - gr * 0.3, 0, gr * 1.2, [(0, "#e7b777"), (1, "#8a4d1f")]), p.ink, 2.5)
            ctx.set_fill_rule(0)
        plate(ctx, gr * 1.1, h * 0.16, w - gr * 2.2, h * 0.68, world, seed=variant)
        label_text(ctx, "Game Over", w / 2, h / 2, w - gr * 2.2 - 40, h * 0.68 * 0.62, world)
        if variant == 3:
            for gx in (gr + 2, w - gr - 2):
                circle(ctx, gx, h / 2, gr * 0.22)
                paint(ctx, "#3a2a1a", p.ink, 1.5)
    elif world == "_z":
        plate(ctx, 4, h * 0.2, w - 8, h * 0.62, world, seed=variant)
        label_text(ctx, "Game Over", w / 2, h * 0.51, w - 60, h * 0.62 * 0.62, world)
        if big:
            for (fx, fy, fr) in ((26, 26, 16), (w - 24, 22, 13), (w - 52, h - 14, 9)):
                bz.snowflake(ctx, fx, fy, fr, "#ffffff", p.ink)
    else:
        # a wide grave stone with a rounded top
        x0, x1, y0, y1 = 8, w - 8, h * 0.1, h - 6
        ctx.move_to(x0, y1)
        ctx.line_to(x0, y0 + h * 0.3)
        ctx.curve_to(x0, y0 - 4, x1, y0 - 4, x1, y0 + h * 0.3)
        ctx.line_to(x1, y1)
        ctx.close_path()
        paint(ctx, lin(0, y0, 0, y1, [(0, p.wood_hi), (0.6, p.wood), (1, p.wood_lo)]), p.ink, 3)
        ctx.move_to(x0 + 4, y1 - 3)
        ctx.line_to(x0 + 4, y0 + h * 0.3)
        ctx.curve_to(x0 + 4, y0 + 1, x1 - 4, y0 + 1, x1 - 4, y0 + h * 0.3)
        stroke(ctx, (0.62, 0.5, 0.85, 0.55), 2)
        for i in range(7):
            ellipse(ctx, x0 + (i + 0.5) * (x1 - x0) / 7, y1, 16, 6)
            src(ctx, (0.33, 0.55, 0.33, 0.9))
            ctx.fill()
        label_text(ctx, "Game Over", w / 2, h * 0.58, w - 70, h * 0.42, world)
        if big:
            for (bx, by, s) in ((36, 24, 1.0), (w - 40, 20, 0.8)):
                bz.bat(ctx, bx, by, 16 * s, p.ink)


def _pill_button(ctx, w, h, world, seed):
    m = 3
    if world == "_z":
        plate(ctx, m, m + 6, w - 2 * m, h - 2 * m - 12, world, seed=seed)
        return m, m + 6, w - 2 * m, h - 2 * m - 12
    plate(ctx, m, m, w - 2 * m, h - 2 * m, world, deco=False, seed=seed)
    return m, m, w - 2 * m, h - 2 * m


def network_button(ctx, w, h, world):
    x, y, pw, ph = _pill_button(ctx, w, h, world, 2)
    p = pal(world)
    cx, cy, r = x + ph * 0.55, y + ph / 2, ph * 0.36
    # a little globe of linked players: the game network
    globe = {"": ("#9fe07a", "#2f8a3c"), "_s": ("#9fd6c8", "#3d6f68"), "_z": ("#bfe8ff", "#2a6ba6"),
             "_c": ("#b6ffbe", "#3f7a52")}[world]
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.3, [(0, globe[0]), (1, globe[1])]), p.ink, 2.2)
    for a in (0.0, 2.1, 4.2):
        nx, ny = cx + math.cos(a - 1.57) * r * 0.55, cy + math.sin(a - 1.57) * r * 0.55
        ctx.move_to(cx, cy)
        ctx.line_to(nx, ny)
        stroke(ctx, "#ffffff", 1.8)
        circle(ctx, nx, ny, r * 0.2)
        paint(ctx, "#ffe27a", p.ink, 1.2)
    circle(ctx, cx, cy, r * 0.2)
    paint(ctx, "#ffffff", p.ink, 1.2)
    tx = (cx + r + 6 + x + pw - 10) / 2
    tw = x + pw - 12 - (cx + r + 6)
    label_text(ctx, "Connect to", tx, y + ph * 0.31, tw * 0.85, ph * 0.28, world)
    label_text(ctx, "Game Center", tx, y + ph * 0.67, tw, ph * 0.38, world)


def trophy(ctx, cx, cy, s, line, lw=2.0, metal=("#fff1a0", "#e0a81c", "#9a6a08")):
    # cup
    ctx.move_to(cx - s * 0.55, cy - s * 0.6)
    ctx.line_to(cx + s * 0.55, cy - s * 0.6)
    ctx.curve_to(cx + s * 0.55, cy + s * 0.05, cx + s * 0.3, cy + s * 0.2, cx, cy + s * 0.22)
    ctx.curve_to(cx - s * 0.3, cy + s * 0.2, cx - s * 0.55, cy + s * 0.05, cx - s * 0.55, cy - s * 0.6)
    ctx.close_path()
    g = lin(cx - s * 0.5, 0, cx + s * 0.5, 0, [(0, metal[1]), (0.35, metal[0]), (1, metal[2])])
    paint(ctx, g, line, lw)
    for sgn in (-1, 1):
        ctx.new_sub_path()
        ctx.arc(cx + sgn * s * 0.58, cy - s * 0.32, s * 0.2, -math.pi / 2 if sgn > 0 else math.pi / 2,
                math.pi / 2 if sgn > 0 else 1.5 * math.pi)
        stroke(ctx, line, lw * 2.2)
        ctx.new_sub_path()
        ctx.arc(cx + sgn * s * 0.58, cy - s * 0.32, s * 0.2, -math.pi / 2 if sgn > 0 else math.pi / 2,
                math.pi / 2 if sgn > 0 else 1.5 * math.pi)
        stroke(ctx, metal[1], lw)
    rrect(ctx, cx - s * 0.1, cy + s * 0.2, s * 0.2, s * 0.25, 1)
    paint(ctx, metal[1], line, lw)
    rrect(ctx, cx - s * 0.38, cy + s * 0.44, s * 0.76, s * 0.18, 2)
    paint(ctx, g, line, lw)
    star(ctx, cx, cy - s * 0.25, s * 0.2, s * 0.09, 5)
    paint(ctx, "#ffffff", None)


def achievement_button(ctx, w, h, world):
    x, y, pw, ph = _pill_button(ctx, w, h, world, 4)
    p = pal(world)
    cx, cy = x + ph * 0.55, y + ph / 2 + 1
    trophy(ctx, cx, cy, ph * 0.42, p.ink)
    tx = (cx + ph * 0.4 + x + pw - 10) / 2
    tw = x + pw - 14 - (cx + ph * 0.4)
    label_text(ctx, "Achievements", tx, y + ph / 2, tw, ph * 0.42, world)


def reset_button(ctx, w, h, world):
    x, y, pw, ph = _pill_button(ctx, w, h, world, 6)
    p = pal(world)
    cx, cy, r = x + ph * 0.52, y + ph / 2, ph * 0.26
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0.6, TAU - 0.2)
    stroke(ctx, p.ink, 7)
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0.6, TAU - 0.2)
    stroke(ctx, p.accent2, 4)
    a = TAU - 0.2
    ax, ay = cx + math.cos(a) * r, cy + math.sin(a) * r
    poly(ctx, [(ax - 7, ay - 2), (ax + 6, ay - 3), (ax, ay + 8)])
    paint(ctx, p.accent2, p.ink, 1.8)
    label_text(ctx, "Reset", (cx + r + 8 + x + pw - 10) / 2, y + ph / 2, pw - ph - 20, ph * 0.5, world)


def _world_ring(ctx, x, y, w, h, r, world):
    """The frame around a social tile, in the world's material."""
    p = pal(world)
    rrect(ctx, x, y, w, h, r)
    fills = {"": lin(0, y, 0, y + h, [(0, p.wood_hi), (1, p.wood_lo)]),
             "_s": lin(0, y, 0, y + h, [(0, "#f1d27a"), (1, "#8c6420")]),
             "_z": lin(0, y, 0, y + h, [(0, "#ffffff"), (1, "#9fd0ee")]),
             "_c": lin(0, y, 0, y + h, [(0, "#6c7183"), (1, "#2f3240")])}
    paint(ctx, fills[world], p.ink, 2.5)


def social_tile(ctx, w, h, world, kind):
    p = pal(world)
    _world_ring(ctx, 3, 3, w - 6, h - 6, 16, world)
    x, y, tw, th = 9, 9, w - 18, h - 18
    if kind == "facebook":
        rrect(ctx, x, y, tw, th, 12)
        paint(ctx, lin(0, y, 0, y + th, [(0, "#5b7fd0"), (1, "#2f4f9a")]), p.ink, 2)
        letter(ctx, "f", x + tw / 2 + 2, y + th * 0.42, tw * 0.5, th * 0.6, "#ffffff", "#1c2f66", 3, th * 0.9)
        letter(ctx, "facebook", x + tw / 2, y + th * 0.82, tw - 8, th * 0.2, "#ffffff", "#1c2f66", 2.2)
    else:
        rrect(ctx, x, y, tw, th, 12)
        paint(ctx, lin(0, y, 0, y + th, [(0, "#7fd3ff"), (1, "#2b9be0")]), p.ink, 2)
        bz.songbird(ctx, x + tw / 2, y + th * 0.42, th * 0.3, "#ffffff", "#16507a")
        letter(ctx, "twitter", x + tw / 2, y + th * 0.82, tw - 8, th * 0.2, "#ffffff", "#16507a", 2.2)
    shine(ctx, x + tw * 0.3, y + th * 0.14, tw * 0.22, th * 0.06, 0.3, -0.2)
    if world == "_z":
        st.snow_cap(ctx, 6, 6, w - 12, 6, 1, p.ink, 1.8)


# ---------------------------------------------------------------- clock

def clock_face(ctx, cx, cy, r, world, hands=(-0.6, 1.3), lw=2.5):
    p = pal(world)
    if world == "":
        for sgn in (-1, 1):                       # alarm bells
            ellipse(ctx, cx + sgn * r * 0.62, cy - r * 0.8, r * 0.32, r * 0.24, sgn * 0.6)
            paint(ctx, "#e94a3b", p.ink, lw * 0.8)
        for sgn in (-1, 1):                       # feet
            ctx.move_to(cx + sgn * r * 0.5, cy + r * 0.75)
            ctx.line_to(cx + sgn * r * 0.7, cy + r * 0.98)
            stroke(ctx, p.ink, lw * 1.3)
        circle(ctx, cx, cy, r)
        paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.2, [(0, "#ff7a5c"), (1, "#c22a22")]), p.ink, lw)
        face, tick, hand = "#fffaf0", "#6b3d19", "#3f220e"
    elif world == "_s":
        rrect(ctx, cx - r * 0.16, cy - r * 1.12, r * 0.32, r * 0.26, 2)   # crown
        paint(ctx, "#e0b250", p.ink, lw * 0.7)
        circle(ctx, cx, cy - r * 1.16, r * 0.12)
        paint(ctx, None, p.ink, lw * 0.8)
        gear(ctx, cx, cy, r, 16, r * 0.1)
        paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.2, [(0, "#f6dc8e"), (1, "#93651f")]), p.ink, lw)
        face, tick, hand = "#f7ecd0", "#5a3a12", "#2e1d0e"
    elif world == "_z":
        circle(ctx, cx, cy, r)
        paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.2, [(0, "#bfe8ff"), (1, "#3f8ccc")]), p.ink, lw)
        face, tick, hand = "#ffffff", "#3f7fb5", "#1b3a5c"
    else:
        circle(ctx, cx, cy, r)
        paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.2, [(0, "#b8b3c4"), (1, "#5d5670")]), p.ink, lw)
        face, tick, hand = "#2a2438", "#8fe39a", "#d9ffd6"
    circle(ctx, cx, cy, r * 0.78)
    paint(ctx, face, p.ink, lw * 0.6)
    for i in range(12):
        a = TAU * i / 12
        r0 = r * (0.6 if i % 3 == 0 else 0.66)
        ctx.move_to(cx + math.cos(a) * r0, cy + math.sin(a) * r0)
        ctx.line_to(cx + math.cos(a) * r * 0.72, cy + math.sin(a) * r * 0.72)
        stroke(ctx, tick, lw * (0.8 if i % 3 == 0 else 0.45))
    for a, ln, wd in ((hands[0], 0.42, 1.0), (hands[1], 0.6, 0.7)):
        ctx.move_to(cx, cy)
        ctx.line_to(cx + math.cos(a) * r * ln, cy + math.sin(a) * r * ln)
        stroke(ctx, hand, lw * wd)
    circle(ctx, cx, cy, r * 0.07)
    paint(ctx, hand, None)
    if world == "_z":
        ctx.save()
        ctx.new_path()
        st.snow_cap(ctx, cx - r * 0.8, cy - r * 0.92, r * 1.6, r * 0.18, 2, p.ink, lw * 0.6)
        ctx.restore()
    if world == "_c":
        # a faint green glow at the rim: it is lit by the moon
        circle(ctx, cx, cy, r + 1)
        stroke(ctx, (0.56, 1, 0.66, 0.25), lw * 1.6)


def clock(ctx, w, h, world):
    r = min(w, h) / 2 - 6
    clock_face(ctx, w / 2, h / 2 + (2 if world in ("", "_s") else 0), r * (0.9 if world in ("", "_s") else 1), world)


# ---------------------------------------------------------------- boards

def board(ctx, w, h, world):
    """Row board of the score list, the achievement list and the banner."""
    p = pal(world)
    m = 3
    if world == "":
        rrect(ctx, m, m, w - 2 * m, h - 2 * m, 16)
        paint(ctx, lin(0, 0, 0, h, [(0, p.wood_hi), (1, p.wood_lo)]), p.ink, 3)
        rrect(ctx, m + 8, m + 7, w - 2 * m - 16, h - 2 * m - 14, 10)
        paint(ctx, lin(0, 0, 0, h, [(0, "#fff8e6"), (1, "#f2e2bd")]), "#7a4520", 2)
        for (x, y) in ((m + 8, h / 2), (w - m - 8, h / 2)):
            st._nail(ctx, x, y, 2.6, p)
    elif world == "_s":
        rrect(ctx, m, m, w - 2 * m, h - 2 * m, 12)
        paint(ctx, lin(0, 0, 0, h, [(0, "#f1d27a"), (0.5, "#c99a3c"), (1, "#8c6420")]), p.ink, 3)
        rrect(ctx, m + 10, m + 8, w - 2 * m - 20, h - 2 * m - 16, 6)
        paint(ctx, lin(0, 0, 0, h, [(0, "#fbf1d6"), (1, "#eadbb2")]), "#5a3a12", 2)
        for (x, y) in ((m + 6, m + 6), (w - m - 6, m + 6), (m + 6, h - m - 6), (w - m - 6, h - m - 6)):
            st._rivet(ctx, x, y, 2.6, p)
        for x in (m + 6, w - m - 6):
            st._rivet(ctx, x, h / 2, 2.6, p)
    elif world == "_z":
        rrect(ctx, m, m + 4, w - 2 * m, h - 2 * m - 4, 16)
        paint(ctx, lin(0, 0, 0, h, [(0, "#d9f1ff"), (1, "#86bfe3")]), p.ink, 3)
        rrect(ctx, m + 8, m + 11, w - 2 * m - 16, h - 2 * m - 19, 10)
        paint(ctx, lin(0, 0, 0, h, [(0, "#ffffff"), (1, "#eaf6ff")]), "#6aa6d0", 2)
        st.snow_cap(ctx, m + 6, m + 5, w * 0.4, 7, 1, p.ink, 2)
        st.snow_cap(ctx, w * 0.62, m + 5, w * 0.34, 6, 4, p.ink, 2)
    else:
        rrect(ctx, m, m, w - 2 * m, h - 2 * m, 14)
        paint(ctx, lin(0, 0, 0, h, [(0, "#5a5f72"), (1, "#2a2d3a")]), p.ink, 3)
        rrect(ctx, m + 8, m + 7, w - 2 * m - 16, h - 2 * m - 14, 9)
        paint(ctx, lin(0, 0, 0, h, [(0, "#1d1e2a"), (1, "#2b2c3c")]), (0.62, 0.5, 0.85, 0.8), 2)
        for (x, y) in ((m + 8, h / 2), (w - m - 8, h / 2)):
            circle(ctx, x, y, 2.5)
            paint(ctx, "#8fe39a", None)


def score_board(ctx, w, h, world):
    if world == "_s":
        # stored upright: the game turns it back by -90 degrees
        ctx.save()
        ctx.translate(w, 0)
        ctx.rotate(math.pi / 2)
        _score_board_flat(ctx, h, w, world)
        ctx.restore()
    else:
        _score_board_flat(ctx, w, h, world)


def _score_board_flat(ctx, w, h, world):
    p = pal(world)
    if world == "_s":
        lives_x = w / 2 + 90
    else:
        lives_x = w / 2 + 105
    board(ctx, w, h, world)
    # left cap: a small emblem of the world in the strip before the score
    ex, ey, er = 40, h / 2 + (2 if world == "_z" else 0), h * 0.24
    if world == "":
        bz.egg(ctx, ex, ey, er * 0.8, er, p.ink)
    elif world == "_s":
        gear(ctx, ex, ey, er, 9, er * 0.25, er * 0.35)
        ctx.set_fill_rule(1)
        paint(ctx, rad(ex, ey, 0, er, [(0, "#e7b777"), (1, "#8a4d1f")]), p.ink, 1.8)
        ctx.set_fill_rule(0)
    elif world == "_z":
        bz.snowflake(ctx, ex, ey, er, "#6aa6d0", p.ink)
    else:
        bz.skull_icon(ctx, ex, ey, er, "#e8e4d8", p.ink)
    # divider and a heart before the lives
    dx = lives_x - 72
    ctx.move_to(dx, 16 if world != "_z" else 20)
    ctx.line_to(dx, h - 14)
    stroke(ctx, (0.3, 0.2, 0.1, 0.35) if world != "_c" else (0.62, 0.5, 0.85, 0.6), 2)
    heart_shape(ctx, dx + 22, h / 2 + (2 if world == "_z" else 0), h * 0.18, world)


def heart_shape(ctx, cx, cy, s, world, lw=2.0):
    p = pal(world)
    heart(ctx, cx, cy, s)
    fills = {"": ("#ff7a6a", "#d3242a"), "_s": ("#f09a6a", "#9a3d18"),
             "_z": ("#ff8fa0", "#c8304a"), "_c": ("#c39be8", "#6a3f9a")}
    a, b = fills[world]
    paint(ctx, rad(cx - s * 0.4, cy - s * 0.4, 0, s * 1.6, [(0, a), (1, b)]), p.ink, lw)
    shine(ctx, cx - s * 0.45, cy - s * 0.35, s * 0.28, s * 0.16, 0.5)
    if world == "_s":
        for (rx, ry) in ((cx - s * 0.5, cy - s * 0.2), (cx + s * 0.5, cy - s * 0.2), (cx, cy + s * 0.45)):
            circle(ctx, rx, ry, max(1.2, s * 0.09))
            paint(ctx, "#f3d98a", p.ink, 0.6)
    if world == "_c":
        ctx.move_to(cx - s * 0.1, cy - s * 0.45)
        ctx.line_to(cx + s * 0.15, cy)
        ctx.line_to(cx - s * 0.05, cy + s * 0.4)
        stroke(ctx, p.ink, max(1.0, s * 0.1))


def heart_icon(ctx, w, h, world):
    heart_shape(ctx, w / 2, h / 2 + 2, min(w, h) * 0.42, world, 2.5)


def resume_upright(ctx, w, h, world):
    """"resume" is turned by -90 degrees in the pause menu, so it is stored a quarter turn clockwise."""
    ctx.save()
    ctx.translate(w, 0)
    ctx.rotate(math.pi / 2)
    W, H = h, w
    st.label(ctx, W, H, "Resume", world, seed=9)
    ctx.restore()


# ---------------------------------------------------------------- medals

TIERS = {1: ("#f3c08a", "#b86b2e", "#6e3a12"),   # bronze
         2: ("#ffffff", "#b8c2cc", "#5f6b78"),   # silver
         3: ("#fff3a0", "#e6b422", "#8a6208")}   # gold


def _medal_shape(ctx, cx, cy, r, world):
    if world == "":
        pts = []
        for i in range(32):
            a = TAU * i / 32
            rr = r if i % 2 == 0 else r * 0.9
            pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
        smooth(ctx, pts, True, 0.8)
    elif world == "_s":
        gear(ctx, cx, cy, r, 14, r * 0.14)
    elif world == "_z":
        pts = [(cx + math.cos(TAU * i / 6 - math.pi / 2) * r, cy + math.sin(TAU * i / 6 - math.pi / 2) * r)
               for i in range(6)]
        poly(ctx, pts)
    else:
        circle(ctx, cx, cy, r)


def medal(ctx, w, h, world, tier):
    p = pal(world)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 3
    hi, mid, lo = TIERS[tier]
    if world == "_c":
        # pale, ghostly metal in the moonlight
        hi, mid, lo = st.mix(hi, "#cfe9d2", 0.35), st.mix(mid, "#6a7d8f", 0.3), st.mix(lo, "#1a1d28", 0.3)
    _medal_shape(ctx, cx, cy, r, world)
    paint(ctx, rad(cx - r * .35, cy - r * .35, 0, r * 1.3, [(0, hi), (0.6, mid), (1, lo)]), p.ink, 2.6)
    circle(ctx, cx, cy, r * 0.72)
    paint(ctx, rad(cx, cy - r * 0.3, 0, r, [(0, st.mix(hi, "#ffffff", 0.5)), (1, mid)]), lo, 2)
    # tier pips at the bottom edge
    for i in range(tier):
        px = cx + (i - (tier - 1) / 2) * r * 0.28
        star(ctx, px, cy + r * 0.84, r * 0.12, r * 0.05, 5)
        paint(ctx, "#ffffff", p.ink, 1)
    if world == "_c":
        circle(ctx, cx, cy, r + 1)
        stroke(ctx, (0.56, 1, 0.66, 0.3), 2.5)


def hidden_medal(ctx, w, h, world):
    p = pal(world)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 3
    _medal_shape(ctx, cx, cy, r, world)
    paint(ctx, rad(cx - r * .35, cy - r * .35, 0, r * 1.3, [(0, "#9da3ad"), (1, "#4b505c")]), p.ink, 2.6)
    circle(ctx, cx, cy, r * 0.72)
    paint(ctx, "#3b3f4a", "#2a2d35", 2)
    letter(ctx, "?", cx, cy + 1, r, r * 0.95, "#e7e9ee", "#1f2228", 3)


def checkbox(ctx, w, h, world, on):
    p = pal(world)
    x, y, s = 4, 4, min(w, h) - 8
    fills = {"": "#fff6dc", "_s": "#f4e3b8", "_z": "#ffffff", "_c": "#2a2c3a"}
    rims = {"": p.wood, "_s": "#c99a3c", "_z": "#86bfe3", "_c": "#6c7183"}
    rrect(ctx, x, y, s, s, 8)
    paint(ctx, rims[world], p.ink, 2.5)
    rrect(ctx, x + 5, y + 5, s - 10, s - 10, 5)
    paint(ctx, fills[world], p.ink, 1.5)
    if on:
        pts = [(x + s * 0.22, y + s * 0.52), (x + s * 0.43, y + s * 0.74), (x + s * 0.84, y + s * 0.2)]
        poly(ctx, pts, close=False)
        stroke(ctx, p.ink, 8)
        poly(ctx, pts, close=False)
        stroke(ctx, {"": "#4caf2e", "_s": "#b8632f", "_z": "#2a6ba6", "_c": "#8fe39a"}[world], 4.5)


# ---------------------------------------------------------------- power slot

def stone(ctx, w, h, world):
    p = pal(world)
    cx, cy = w / 2, h / 2
    rx, ry = w / 2 - 4, h / 2 - 4
    if world == "":
        pts = []
        for i in range(14):
            a = TAU * i / 14
            k = 1 - 0.06 * math.sin(i * 2.7) - 0.04 * math.cos(i * 1.3)
            pts.append((cx + math.cos(a) * rx * k, cy + math.sin(a) * ry * k))
        smooth(ctx, pts, True, 1)
        paint(ctx, rad(cx - rx * .35, cy - ry * .4, 0, rx * 1.3, [(0, "#d9d6cc"), (0.6, "#a19d92"), (1, "#6f6b62")]),
              p.ink, 3)
        for (sx, sy, sr) in ((0.28, 0.7, 7), (0.7, 0.74, 5), (0.78, 0.3, 4)):
            ellipse(ctx, w * sx, h * sy, sr, sr * 0.6)
            src(ctx, (0.35, 0.33, 0.3, 0.35))
            ctx.fill()
        ellipse(ctx, cx - rx * 0.1, cy + ry * 0.82, rx * 0.6, ry * 0.12)   # a tuft of grass at its foot
        src(ctx, (0.37, 0.68, 0.23, 0.9))
        ctx.fill()
        shine(ctx, cx - rx * 0.38, cy - ry * 0.45, rx * 0.3, ry * 0.14, 0.35)
    elif world == "_s":
        gear(ctx, cx, cy, min(rx, ry), 12, min(rx, ry) * 0.14)
        paint(ctx, rad(cx - rx * .3, cy - ry * .3, 0, rx * 1.3, [(0, "#f3d98a"), (0.6, "#b98a36"), (1, "#6e4a12")]),
              p.ink, 3)
        circle(ctx, cx, cy, min(rx, ry) * 0.76)
        paint(ctx, rad(cx, cy, 0, rx, [(0, "#6b5a48"), (1, "#2e2418")]), p.ink, 2.5)
        for i in range(8):
            a = TAU * i / 8 + 0.2
            st._rivet(ctx, cx + math.cos(a) * rx * 0.7, cy + math.sin(a) * ry * 0.7, 2.6, p)
    elif world == "_z":
        rrect(ctx, 6, 8, w - 12, h - 14, 22)
        paint(ctx, lin(0, 8, w, h, [(0, "#f3fbff"), (0.5, "#a9d8f3"), (1, "#5ea3d4")]), p.ink, 3)
        for i in range(3):
            x0 = 18 + i * 26
            poly(ctx, [(x0, h - 12), (x0 + 24, 14), (x0 + 34, 14), (x0 + 10, h - 12)])
            src(ctx, (1, 1, 1, 0.3))
            ctx.fill()
        st.snow_cap(ctx, 10, 10, w - 20, 9, 2, p.ink, 2.2)
    else:
        pts = []
        for i in range(14):
            a = TAU * i / 14
            k = 1 - 0.07 * math.sin(i * 2.1) - 0.03 * math.cos(i * 3.3)
            pts.append((cx + math.cos(a) * rx * k, cy + math.sin(a) * ry * k))
        smooth(ctx, pts, True, 1)
        paint(ctx, rad(cx - rx * .35, cy - ry * .4, 0, rx * 1.3, [(0, "#787d90"), (0.6, "#4b5062"), (1, "#262833")]),
              p.ink, 3)
        for i in range(6):
            ellipse(ctx, cx - rx * 0.6 + i * rx * 0.24, cy + ry * 0.78, 9, 5)
            src(ctx, (0.33, 0.55, 0.33, 0.85))
            ctx.fill()
        smooth(ctx, pts, True, 1)
        stroke(ctx, (0.62, 0.5, 0.85, 0.45), 2)


# ---------------------------------------------------------------- power-up icons

def _stopwatch(ctx, cx, cy, r, world, lw=2.5):
    p = pal(world)
    rrect(ctx, cx - r * 0.18, cy - r * 1.32, r * 0.36, r * 0.28, 2)
    paint(ctx, p.metal if world != "_s" else "#e0b250", p.ink, lw * 0.8)
    ctx.move_to(cx + r * 0.7, cy - r * 0.72)
    ctx.line_to(cx + r * 0.9, cy - r * 0.92)
    stroke(ctx, p.ink, lw * 2)
    rims = {"": ("#ff7a5c", "#c22a22"), "_s": ("#f6dc8e", "#93651f"),
            "_z": ("#bfe8ff", "#3f8ccc"), "_c": ("#b8b3c4", "#5d5670")}
    a, b = rims[world]
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.2, [(0, a), (1, b)]), p.ink, lw)
    face = "#2a2438" if world == "_c" else "#fffaf0"
    tick = "#8fe39a" if world == "_c" else p.ink
    circle(ctx, cx, cy, r * 0.78)
    paint(ctx, face, p.ink, lw * 0.6)
    # the frozen seconds: a wedge of the dial
    ctx.move_to(cx, cy)
    ctx.arc(cx, cy, r * 0.66, -math.pi / 2, -math.pi / 2 + 1.6)
    ctx.close_path()
    src(ctx, (0.35, 0.65, 0.95, 0.45) if world != "_c" else (0.56, 1, 0.66, 0.35))
    ctx.fill()
    for i in range(12):
        ang = TAU * i / 12
        ctx.move_to(cx + math.cos(ang) * r * 0.62, cy + math.sin(ang) * r * 0.62)
        ctx.line_to(cx + math.cos(ang) * r * 0.72, cy + math.sin(ang) * r * 0.72)
        stroke(ctx, tick, lw * 0.6)
    ctx.move_to(cx, cy)
    ctx.line_to(cx + math.cos(-0.5) * r * 0.6, cy + math.sin(-0.5) * r * 0.6)
    stroke(ctx, tick if world == "_c" else p.ink, lw * 0.9)
    circle(ctx, cx, cy, r * 0.08)
    paint(ctx, tick if world == "_c" else p.ink, None)
    shine(ctx, cx - r * 0.35, cy - r * 0.5, r * 0.3, r * 0.13, 0.4)


def _bolt(ctx, cx, cy, s, fill, line, lw):
    pts = [(0.15, -1.0), (-0.55, 0.12), (-0.05, 0.12), (-0.25, 1.0), (0.58, -0.22), (0.08, -0.22), (0.4, -1.0)]
    poly(ctx, [(cx + x * s, cy + y * s) for x, y in pts])
    paint(ctx, fill, line, lw)


def _bomb(ctx, cx, cy, r, world, lw=2.5):
    p = pal(world)
    rrect(ctx, cx + r * 0.35, cy - r * 1.02, r * 0.42, r * 0.36, 3)
    paint(ctx, "#6b6b6b", p.ink, lw * 0.8)
    ctx.move_to(cx + r * 0.58, cy - r * 1.0)
    ctx.curve_to(cx + r * 0.7, cy - r * 1.35, cx + r * 1.0, cy - r * 1.2, cx + r * 0.95, cy - r * 1.45)
    stroke(ctx, "#8a6a3a", lw)
    star(ctx, cx + r * 0.95, cy - r * 1.48, r * 0.32, r * 0.12, 8)
    paint(ctx, "#ffd23a", "#e2561d", lw * 0.6)
    circle(ctx, cx, cy, r)
    body = [(0, "#6a6f7a"), (1, "#14161c")] if world != "_c" else [(0, "#6b5a86"), (1, "#1a1424")]
    paint(ctx, rad(cx - r * .35, cy - r * .35, 0, r * 1.2, body), p.ink, lw)
    shine(ctx, cx - r * 0.4, cy - r * 0.42, r * 0.28, r * 0.15, 0.45)
    if world == "_c":
        bz.skull_icon(ctx, cx + r * 0.05, cy + r * 0.1, r * 0.48, "#e8e4d8", p.ink)
    else:
        # radiation sticker
        circle(ctx, cx + r * 0.05, cy + r * 0.12, r * 0.5)
        paint(ctx, "#ffd23a", p.ink, lw * 0.6)
        _trefoil(ctx, cx + r * 0.05, cy + r * 0.12, r * 0.42, p.ink)


def _trefoil(ctx, cx, cy, r, c):
    for k in range(3):
        a = -math.pi / 2 + TAU * k / 3
        ctx.move_to(cx + math.cos(a - 0.5) * r * 0.25, cy + math.sin(a - 0.5) * r * 0.25)
        ctx.arc(cx, cy, r * 0.92, a - 0.5, a + 0.5)
        ctx.arc_negative(cx, cy, r * 0.28, a + 0.5, a - 0.5)
        ctx.close_path()
        src(ctx, c)
        ctx.fill()
    circle(ctx, cx, cy, r * 0.16)
    src(ctx, c)
    ctx.fill()


def _atom(ctx, cx, cy, r, world, lw=2.5):
    p = pal(world)
    orbit = {"_s": "#b8632f", "_z": "#2a6ba6"}.get(world, p.accent2)
    orbit_hi = {"_s": "#f1d27a", "_z": "#bfe8ff"}.get(world, "#ffffff")
    for k in range(3):
        ellipse(ctx, cx, cy, r, r * 0.36, k * math.pi / 3)
        stroke(ctx, p.ink, lw * 2.4)
        ellipse(ctx, cx, cy, r, r * 0.36, k * math.pi / 3)
        stroke(ctx, orbit, lw * 1.3)
        ellipse(ctx, cx, cy, r, r * 0.36, k * math.pi / 3)
        stroke(ctx, orbit_hi, lw * 0.4)
    circle(ctx, cx, cy, r * 0.26)
    core = [(0, "#fff2a0"), (1, "#e2561d")] if world == "_s" else [(0, "#ffffff"), (1, "#5ec8ff")]
    paint(ctx, rad(cx - r * 0.08, cy - r * 0.08, 0, r * 0.3, core), p.ink, lw * 0.8)
    for k in range(3):
        a = k * math.pi / 3
        ex, ey = math.cos(0.9) * r, math.sin(0.9) * r * 0.36
        x = cx + ex * math.cos(a) - ey * math.sin(a)
        y = cy + ex * math.sin(a) + ey * math.cos(a)
        circle(ctx, x, y, r * 0.11)
        paint(ctx, "#ffffff" if world != "_s" else "#ffe27a", p.ink, lw * 0.5)


def _hourglass(ctx, cx, cy, s, world, lw=2.5):
    p = pal(world)
    frame = {"": "#b7773a", "_s": "#c99a3c", "_z": "#86bfe3", "_c": "#6c7183"}[world]
    sand = {"": "#f2c14e", "_s": "#f2c14e", "_z": "#ffffff", "_c": "#8fe39a"}[world]
    glass = "#e9f6ff" if world != "_c" else "#3a3d52"
    pts = [(cx - s * 0.55, cy - s * 0.85), (cx + s * 0.55, cy - s * 0.85), (cx + s * 0.08, cy),
           (cx + s * 0.55, cy + s * 0.85), (cx - s * 0.55, cy + s * 0.85), (cx - s * 0.08, cy)]
    smooth(ctx, pts, True, 0.25)
    paint(ctx, glass, p.ink, lw)
    poly(ctx, [(cx - s * 0.3, cy - s * 0.42), (cx + s * 0.3, cy - s * 0.42), (cx, cy - s * 0.05)])
    paint(ctx, sand, None)
    poly(ctx, [(cx - s * 0.48, cy + s * 0.8), (cx + s * 0.48, cy + s * 0.8), (cx, cy + s * 0.4)])
    paint(ctx, sand, None)
    ctx.move_to(cx, cy)
    ctx.line_to(cx, cy + s * 0.55)
    stroke(ctx, sand, lw * 0.6)
    for y in (cy - s * 0.92, cy + s * 0.92):
        rrect(ctx, cx - s * 0.72, y - s * 0.11, s * 1.44, s * 0.22, 3)
        paint(ctx, frame, p.ink, lw)


def icon(ctx, w, h, world, kind):
    p = pal(world)
    cx, cy = w / 2, h / 2
    r = min(w, h) * 0.34
    if kind == "time":
        _stopwatch(ctx, cx, cy + r * 0.14, r * 1.02, world)
    elif kind == "frenzy":
        # a burst behind a fat lightning bolt; laid over the colour buttons too
        burst = {"": ("#ffe27a", "#ff8a2a"), "_s": ("#f6dc8e", "#c06a2a"),
                 "_z": ("#ffffff", "#5ec8ff"), "_c": ("#d9ffd6", "#8a5ad0")}[world]
        star(ctx, cx, cy, r * 1.3, r * 0.8, 12, 0.1)
        paint(ctx, rad(cx, cy, 0, r * 1.3, [(0, burst[0]), (1, burst[1])]), p.ink, 2.2)
        bolt = {"": "#fff36a", "_s": "#fff2c0", "_z": "#fff8a0", "_c": "#b6ffbe"}[world]
        _bolt(ctx, cx, cy, r * 0.95, bolt, p.ink, 2.8)
    elif kind == "nuke":
        if world in ("_s", "_z"):
            _atom(ctx, cx, cy, r * 1.15, world)
        else:
            _bomb(ctx, cx - r * 0.1, cy + r * 0.25, r * 0.9, world)
    elif kind == "geese":
        for (gx, gy, s) in ((cx, cy + r * 0.55, 0.5), (cx - r * 0.72, cy - r * 0.35, 0.4),
                            (cx + r * 0.72, cy - r * 0.35, 0.4)):
            ctx.save()
            ctx.translate(gx, gy)
            ctx.scale(s, s)
            bz.goose_body(ctx, 0, 0, world, 0, lw=3.4)
            ctx.restore()
    elif kind == "hen":
        # a shield with the guard hen's face
        sh = {"": ("#7fc85a", "#3d7f23"), "_s": ("#d08a4a", "#7d3d18"),
              "_z": ("#9fd6f5", "#2a6ba6"), "_c": ("#9a7fc8", "#4a3470")}[world]
        ctx.move_to(cx, cy - r * 1.25)
        ctx.curve_to(cx + r * 0.6, cy - r * 0.95, cx + r * 1.1, cy - r * 1.05, cx + r * 1.15, cy - r * 1.0)
        ctx.curve_to(cx + r * 1.15, cy + r * 0.3, cx + r * 0.6, cy + r * 0.95, cx, cy + r * 1.3)
        ctx.curve_to(cx - r * 0.6, cy + r * 0.95, cx - r * 1.15, cy + r * 0.3, cx - r * 1.15, cy - r * 1.0)
        ctx.curve_to(cx - r * 1.1, cy - r * 1.05, cx - r * 0.6, cy - r * 0.95, cx, cy - r * 1.25)
        ctx.close_path()
        paint(ctx, lin(0, cy - r, 0, cy + r, [(0, sh[0]), (1, sh[1])]), p.ink, 2.6)
        bz.hen_face(ctx, cx, cy + r * 0.05, r * 0.78, world)
    elif kind == "points":
        # a sack of grain with a multiplier tag
        sack = {"": ("#f1dcaa", "#b8935a"), "_s": ("#e9cf95", "#9c7440"),
                "_z": ("#ffffff", "#a9cfe6"), "_c": ("#8a8f9e", "#474b5a")}[world]
        ctx.move_to(cx - r * 0.45, cy - r * 0.75)
        ctx.curve_to(cx - r * 1.25, cy - r * 0.2, cx - r * 1.2, cy + r * 1.05, cx, cy + r * 1.05)
        ctx.curve_to(cx + r * 1.2, cy + r * 1.05, cx + r * 1.25, cy - r * 0.2, cx + r * 0.45, cy - r * 0.75)
        ctx.close_path()
        paint(ctx, rad(cx - r * .3, cy, 0, r * 1.4, [(0, sack[0]), (1, sack[1])]), p.ink, 2.5)
        for k in range(5):
            a = -math.pi / 2 + (k - 2) * 0.45
            ellipse(ctx, cx + math.cos(a) * r * 0.35, cy - r * 0.85 + math.sin(a) * r * 0.25 + r * 0.1,
                    r * 0.13, r * 0.2, a + math.pi / 2)
            paint(ctx, "#f2c14e", p.ink, 1.2)
        ctx.move_to(cx - r * 0.5, cy - r * 0.6)
        ctx.curve_to(cx - r * 0.2, cy - r * 0.45, cx + r * 0.2, cy - r * 0.45, cx + r * 0.5, cy - r * 0.6)
        stroke(ctx, p.ink, 3)
        tag = "#e94a3b" if world != "_c" else "#7a5a9a"
        circle(ctx, cx + r * 0.1, cy + r * 0.32, r * 0.5)
        paint(ctx, tag, p.ink, 2)
        letter(ctx, "x2", cx + r * 0.1, cy + r * 0.32, r * 0.72, r * 0.5, "#ffffff", p.ink, 2.2)
    elif kind == "cooldown":
        _hourglass(ctx, cx - r * 0.25, cy, r * 1.0, world)
        # a down arrow: shorter waits
        ax = cx + r * 0.8
        poly(ctx, [(ax - r * 0.18, cy - r * 0.6), (ax + r * 0.18, cy - r * 0.6), (ax + r * 0.18, cy + r * 0.15),
                   (ax + r * 0.42, cy + r * 0.15), (ax, cy + r * 0.75), (ax - r * 0.42, cy + r * 0.15),
                   (ax - r * 0.18, cy + r * 0.15)])
        paint(ctx, {"": "#5fae3a", "_s": "#b8632f", "_z": "#4d9bd6", "_c": "#8fe39a"}[world], p.ink, 2.2)


def small_icon(ctx, w, h, world, kind):
    """The extra brass badges of the Steampunk sheet."""
    p = pal(world)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 4
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.2, [(0, "#f6dc8e"), (1, "#93651f")]), p.ink, 2.5)
    circle(ctx, cx, cy, r * 0.78)
    paint(ctx, "#f7ecd0", p.ink, 1.5)
    if kind == "clock":
        gear(ctx, cx + r * 0.35, cy + r * 0.35, r * 0.3, 8, r * 0.08, r * 0.1)
        ctx.set_fill_rule(1)
        paint(ctx, "#c8763c", p.ink, 1.2)
        ctx.set_fill_rule(0)
        for a, ln in ((-2.0, 0.45), (-0.9, 0.62)):
            ctx.move_to(cx, cy)
            ctx.line_to(cx + math.cos(a) * r * ln, cy + math.sin(a) * r * ln)
            stroke(ctx, p.ink, 2.5)
        circle(ctx, cx, cy, 2.5)
        paint(ctx, p.ink, None)
    elif kind == "aim":
        for k in (0.55, 0.3):
            circle(ctx, cx, cy, r * k)
            stroke(ctx, "#b8632f", 2.5)
        for a in range(4):
            ang = a * math.pi / 2
            ctx.move_to(cx + math.cos(ang) * r * 0.2, cy + math.sin(ang) * r * 0.2)
            ctx.line_to(cx + math.cos(ang) * r * 0.74, cy + math.sin(ang) * r * 0.74)
            stroke(ctx, p.ink, 2.2)
        circle(ctx, cx, cy, 2.5)
        paint(ctx, "#c22a22", None)
    else:
        circle(ctx, cx, cy, r * 0.7)
        paint(ctx, "#ffd23a", None)
        _trefoil(ctx, cx, cy, r * 0.62, p.ink)


def balloon(ctx, w, h, world):
    """A brass-rigged hot-air balloon."""
    p = pal(world)
    cx = w / 2
    ry = h * 0.3
    cy = ry + 4
    rx = w / 2 - 5
    ctx.move_to(cx, cy + ry * 1.25)
    ctx.curve_to(cx - rx * 1.3, cy + ry * 0.5, cx - rx * 1.1, cy - ry * 1.1, cx, cy - ry)
    ctx.curve_to(cx + rx * 1.1, cy - ry * 1.1, cx + rx * 1.3, cy + ry * 0.5, cx, cy + ry * 1.25)
    ctx.close_path()
    paint(ctx, rad(cx - rx * 0.3, cy - ry * 0.4, 0, rx * 1.5, [(0, "#e98a5a"), (1, "#8a3516")]), p.ink, 2.5)
    for k in (-0.55, 0, 0.55):
        ctx.move_to(cx, cy - ry)
        ctx.curve_to(cx + k * rx * 1.4, cy - ry * 0.4, cx + k * rx * 1.3, cy + ry * 0.6, cx, cy + ry * 1.25)
        stroke(ctx, "#f1d27a", 2)
    by = cy + ry * 1.25
    for sx in (-0.3, 0.3):
        ctx.move_to(cx + sx * rx * 0.5, by - 2)
        ctx.line_to(cx + sx * rx * 0.9, h - 22)
        stroke(ctx, p.ink, 1.5)
    rrect(ctx, cx - rx * 0.4, h - 24, rx * 0.8, 18, 4)
    paint(ctx, lin(0, h - 24, 0, h - 6, [(0, "#c99a3c"), (1, "#6e4a12")]), p.ink, 2)
    for sx in (-0.25, 0.25):
        st._rivet(ctx, cx + sx * rx * 0.8, h - 15, 2, p)
    shine(ctx, cx - rx * 0.4, cy - ry * 0.4, rx * 0.2, ry * 0.3, 0.3, 0.3)


def colour_symbol(ctx, w, h, world, n):
    """Steampunk keeps its eight colour symbols in this sheet; the shapes are
    the shared ones, so a symbol means the same colour on every sheet."""
    from symbols import draw_symbol
    draw_symbol(ctx, n, w, h, world)
