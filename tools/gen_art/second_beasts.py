"""Creatures of the second sheet: skunk, bear, goose (raven in Winter), guard
hen, fox head, skull and toxic cloud, plus the little motifs the signs use.

Every actor is seen from above and faces down at rotation 0, the way the game
turns its sprites (rotation = heading - 90).  Outlines are thick because the
game shows these at 0.5 to 0.7 of their size.
"""
import math

try:
    from . import second_style as st
except ImportError:
    import second_style as st

TAU = st.TAU
circle, ellipse, rrect, poly, smooth = st.circle, st.ellipse, st.rrect, st.poly, st.smooth
paint, stroke, src, lin, rad = st.paint, st.stroke, st.src, st.lin, st.rad
pal, star, gear, shine, mix = st.pal, st.star, st.gear, st.shine, st.mix


# ---------------------------------------------------------------- small motifs

def feather(ctx, x, y, ln, ang, fill, line, lw=1.6):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(ang)
    ctx.move_to(-ln / 2, 0)
    ctx.curve_to(-ln * 0.2, -ln * 0.32, ln * 0.3, -ln * 0.22, ln / 2, 0)
    ctx.curve_to(ln * 0.3, ln * 0.22, -ln * 0.2, ln * 0.32, -ln / 2, 0)
    ctx.close_path()
    paint(ctx, fill, line, lw)
    ctx.move_to(-ln / 2 - 2, 0)
    ctx.line_to(ln * 0.45, 0)
    stroke(ctx, line, lw * 0.7)
    ctx.restore()


def snowflake(ctx, x, y, r, fill, line, lw=None):
    lw = lw or max(1.2, r * 0.16)
    for pass_, (c, wdt) in enumerate(((line, lw * 2.2), (fill, lw))):
        for k in range(6):
            a = TAU * k / 6 - math.pi / 2
            ex, ey = x + math.cos(a) * r, y + math.sin(a) * r
            ctx.move_to(x, y)
            ctx.line_to(ex, ey)
            for sgn in (-1, 1):
                bx, by = x + math.cos(a) * r * 0.55, y + math.sin(a) * r * 0.55
                ctx.move_to(bx, by)
                ctx.line_to(bx + math.cos(a + sgn * 0.8) * r * 0.35, by + math.sin(a + sgn * 0.8) * r * 0.35)
        stroke(ctx, c, wdt)


def bat(ctx, x, y, s, line):
    ctx.move_to(x, y + s * 0.2)
    ctx.curve_to(x - s * 0.3, y - s * 0.3, x - s * 0.8, y - s * 0.5, x - s * 1.2, y - s * 0.15)
    ctx.curve_to(x - s * 0.95, y - s * 0.05, x - s * 0.9, y + s * 0.15, x - s * 0.8, y + s * 0.3)
    ctx.curve_to(x - s * 0.6, y + s * 0.05, x - s * 0.4, y + s * 0.15, x - s * 0.3, y + s * 0.35)
    ctx.curve_to(x - s * 0.15, y + s * 0.2, x + s * 0.15, y + s * 0.2, x + s * 0.3, y + s * 0.35)
    ctx.curve_to(x + s * 0.4, y + s * 0.15, x + s * 0.6, y + s * 0.05, x + s * 0.8, y + s * 0.3)
    ctx.curve_to(x + s * 0.9, y + s * 0.15, x + s * 0.95, y - s * 0.05, x + s * 1.2, y - s * 0.15)
    ctx.curve_to(x + s * 0.8, y - s * 0.5, x + s * 0.3, y - s * 0.3, x, y + s * 0.2)
    ctx.close_path()
    paint(ctx, "#2a2238", line, 1.5)
    for sgn in (-1, 1):
        circle(ctx, x + sgn * s * 0.1, y, s * 0.07)
        paint(ctx, "#b6ffbe", None)


def songbird(ctx, x, y, s, fill, line):
    """A round little bird (the picture of the Twitter card)."""
    ellipse(ctx, x, y, s * 1.0, s * 0.78, -0.15)
    paint(ctx, fill, line, 2)
    ctx.move_to(x - s * 0.9, y - s * 0.1)
    ctx.line_to(x - s * 1.45, y - s * 0.55)
    ctx.line_to(x - s * 1.2, y + s * 0.05)
    ctx.close_path()
    paint(ctx, fill, line, 2)
    ctx.move_to(x - s * 0.35, y + s * 0.05)
    ctx.curve_to(x - s * 0.1, y + s * 0.6, x + s * 0.45, y + s * 0.4, x + s * 0.4, y + s * 0.05)
    paint(ctx, None, line, 1.8)
    poly(ctx, [(x + s * 0.9, y - s * 0.28), (x + s * 1.4, y - s * 0.18), (x + s * 0.92, y + s * 0.02)])
    paint(ctx, "#ffc43a", line, 1.6)
    circle(ctx, x + s * 0.5, y - s * 0.3, s * 0.13)
    paint(ctx, line, None)


def egg(ctx, x, y, rx, ry, line):
    ctx.save()
    ctx.translate(x, y)
    ctx.move_to(0, -ry)
    ctx.curve_to(rx * 0.9, -ry, rx * 1.05, ry * 0.2, rx * 0.95, ry * 0.45)
    ctx.curve_to(rx * 0.8, ry * 1.0, -rx * 0.8, ry * 1.0, -rx * 0.95, ry * 0.45)
    ctx.curve_to(-rx * 1.05, ry * 0.2, -rx * 0.9, -ry, 0, -ry)
    ctx.close_path()
    paint(ctx, rad(-rx * 0.3, -ry * 0.3, 0, ry * 1.4, [(0, "#fffdf5"), (1, "#e8d2a8")]), line, 2)
    ctx.restore()


def skull_icon(ctx, x, y, r, fill, line, open_mouth=False):
    ctx.move_to(x - r * 0.8, y + r * 0.2)
    ctx.curve_to(x - r * 1.05, y - r * 1.1, x + r * 1.05, y - r * 1.1, x + r * 0.8, y + r * 0.2)
    ctx.line_to(x + r * 0.5, y + r * 0.45)
    ctx.line_to(x + r * 0.45, y + r * 0.8)
    ctx.line_to(x - r * 0.45, y + r * 0.8)
    ctx.line_to(x - r * 0.5, y + r * 0.45)
    ctx.close_path()
    paint(ctx, fill, line, max(1.0, r * 0.12))
    for sgn in (-1, 1):
        ellipse(ctx, x + sgn * r * 0.38, y - r * 0.15, r * 0.24, r * 0.28)
        paint(ctx, line, None)
    poly(ctx, [(x, y + r * 0.12), (x - r * 0.1, y + r * 0.32), (x + r * 0.1, y + r * 0.32)])
    paint(ctx, line, None)
    for k in (-1, 0, 1):
        ctx.move_to(x + k * r * 0.18, y + r * 0.5)
        ctx.line_to(x + k * r * 0.18, y + r * 0.78)
        stroke(ctx, line, max(0.8, r * 0.08))


def _eye(ctx, x, y, r, blink=0, iris="#1c1c22", glow=None, x_eye=False, line="#111"):
    """Cartoon eye; blink 1 = half shut, 2 = shut."""
    if x_eye:
        for s in (-1, 1):
            ctx.move_to(x - r * 0.8, y - s * r * 0.8)
            ctx.line_to(x + r * 0.8, y + s * r * 0.8)
        stroke(ctx, line, r * 0.55)
        return
    if blink == 2:
        ellipse(ctx, x, y, r, r * 0.75)
        paint(ctx, "#8a8898", line, r * 0.3)
        ctx.new_sub_path()
        ctx.arc(x, y - r * 0.1, r * 0.75, 0.3, math.pi - 0.3)
        stroke(ctx, line, r * 0.35)
        return
    circle(ctx, x, y, r)
    paint(ctx, "#ffffff" if glow is None else glow, line, r * 0.3)
    circle(ctx, x, y + r * 0.15, r * 0.55)
    paint(ctx, iris, None)
    circle(ctx, x - r * 0.2, y - r * 0.1, r * 0.2)
    paint(ctx, "#ffffff", None)
    if blink == 1:
        ctx.save()
        circle(ctx, x, y, r)
        ctx.clip()
        ctx.rectangle(x - r * 2, y - r * 2, r * 4, r * 2.0)
        src(ctx, "#8a8898")
        ctx.fill()
        ctx.restore()
        ctx.move_to(x - r, y)
        ctx.line_to(x + r, y)
        stroke(ctx, line, r * 0.35)


def _stitches(ctx, x0, y0, x1, y1, n, line, lw=1.6, tick=4):
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    stroke(ctx, line, lw)
    dx, dy = x1 - x0, y1 - y0
    ln = math.hypot(dx, dy) or 1
    nx, ny = -dy / ln, dx / ln
    for i in range(n):
        t = (i + 0.5) / n
        px, py = x0 + dx * t, y0 + dy * t
        ctx.move_to(px - nx * tick, py - ny * tick)
        ctx.line_to(px + nx * tick, py + ny * tick)
    stroke(ctx, line, lw)


# ---------------------------------------------------------------- fox head (HUD)

def fox_head(ctx, w, h, world):
    p = pal(world)
    cx, cy = w / 2, h / 2 + 2
    s = min(w / 66.0, h / 60.0)
    fur = {"": ("#ff9a3a", "#d95e12"), "_s": ("#f28a3a", "#b4521a"),
           "_z": ("#ffa24a", "#d8641c"), "_c": ("#a398c4", "#5d5378")}[world]
    # the night fox keeps a dark face: the multiplier is written on it in white there
    mask = {"": "#fff4e0", "_s": "#fbe9cf", "_z": "#ffffff", "_c": "#3a3350"}[world]
    lw = 2.4
    for sgn in (-1, 1):      # ears
        poly(ctx, [(cx + sgn * 10 * s, cy - 14 * s), (cx + sgn * 29 * s, cy - 28 * s), (cx + sgn * 25 * s, cy - 2 * s)])
        paint(ctx, fur[1], p.ink, lw)
        poly(ctx, [(cx + sgn * 14 * s, cy - 13 * s), (cx + sgn * 25 * s, cy - 22 * s), (cx + sgn * 23 * s, cy - 7 * s)])
        paint(ctx, "#3a2418" if world != "_c" else "#1a1424", None)
    # head: wide cheeks, pointed chin
    pts = [(cx - 30 * s, cy - 2 * s), (cx - 18 * s, cy - 18 * s), (cx, cy - 21 * s), (cx + 18 * s, cy - 18 * s),
           (cx + 30 * s, cy - 2 * s), (cx + 20 * s, cy + 12 * s), (cx, cy + 24 * s), (cx - 20 * s, cy + 12 * s)]
    smooth(ctx, pts, True, 0.7)
    paint(ctx, rad(cx, cy - 10 * s, 0, 34 * s, [(0, fur[0]), (1, fur[1])]), p.ink, lw)
    # the pale face mask the multiplier text sits on
    pts = [(cx - 26 * s, cy + 1 * s), (cx - 10 * s, cy - 6 * s), (cx, cy - 2 * s), (cx + 10 * s, cy - 6 * s),
           (cx + 26 * s, cy + 1 * s), (cx + 14 * s, cy + 13 * s), (cx, cy + 23 * s), (cx - 14 * s, cy + 13 * s)]
    smooth(ctx, pts, True, 0.7)
    paint(ctx, mask, None)
    for sgn in (-1, 1):
        glow = "#b6ffbe" if world == "_c" else None
        ellipse(ctx, cx + sgn * 10 * s, cy - 9 * s, 3.3 * s, 4 * s)
        paint(ctx, glow or "#1c1c22", None)
        circle(ctx, cx + sgn * 10 * s - 1 * s, cy - 10.5 * s, 1.2 * s)
        paint(ctx, "#ffffff", None)
    ellipse(ctx, cx, cy + 20 * s, 4 * s, 3 * s)
    paint(ctx, "#1c1c22" if world != "_c" else "#b6ffbe", None)
    if world == "_s":      # goggles pushed up on the forehead
        rrect(ctx, cx - 24 * s, cy - 21 * s, 48 * s, 5 * s, 2)
        paint(ctx, "#5a3a12", p.ink, 1.2)
        for sgn in (-1, 1):
            circle(ctx, cx + sgn * 10 * s, cy - 19 * s, 6 * s)
            paint(ctx, rad(cx + sgn * 10 * s, cy - 19 * s, 0, 6 * s, [(0, "#ffe9a8"), (1, "#c99a3c")]), p.ink, 1.6)
            circle(ctx, cx + sgn * 10 * s, cy - 19 * s, 3.6 * s)
            paint(ctx, "#7fd3d0", p.ink, 1)
    elif world == "_z":    # earmuffs
        ctx.move_to(cx - 24 * s, cy - 4 * s)
        ctx.curve_to(cx - 24 * s, cy - 32 * s, cx + 24 * s, cy - 32 * s, cx + 24 * s, cy - 4 * s)
        stroke(ctx, p.ink, 5)
        ctx.move_to(cx - 24 * s, cy - 4 * s)
        ctx.curve_to(cx - 24 * s, cy - 32 * s, cx + 24 * s, cy - 32 * s, cx + 24 * s, cy - 4 * s)
        stroke(ctx, "#4d9bd6", 2.5)
        for sgn in (-1, 1):
            st.blob(ctx, cx + sgn * 26 * s, cy - 3 * s, 7 * s, 10, 0.12)
            paint(ctx, "#ffffff", p.ink, 1.6)
    elif world == "_c":
        circle(ctx, cx, cy, 31 * s)
        stroke(ctx, (0.56, 1, 0.66, 0.22), 3)


# ---------------------------------------------------------------- skunk

SKUNK = {
    "": dict(fur="#2b2a35", fur_hi="#4a4858", stripe="#f6f6f2", nose="#f29bb0"),
    "_s": dict(fur="#4a4d57", fur_hi="#7b7f8a", stripe="#e2b450", nose="#c8763c"),
    "_z": dict(fur="#2b2a35", fur_hi="#4a4858", stripe="#ffffff", nose="#f29bb0"),
    "_c": dict(fur="#3c4a42", fur_hi="#5f7466", stripe="#c9dcbf", nose="#8a5a7a"),
}


def skunk(ctx, w, h, world, phase, blink):
    """Top view, head down.  phase 0..2 swings the legs; blink 1/2 shuts the eyes."""
    p = pal(world)
    c = SKUNK[world]
    ctx.save()
    ctx.scale(w / 96.0, h / 128.0)
    ink, lw = p.ink, 3.2
    cx = 48
    swing = (-1, 0, 1)[phase] if blink is False else 0
    sway = swing * 4.0
    # legs first, so the body overlaps them
    for (lx, ly, side) in ((24, 58, -1), (72, 58, 1), (26, 88, -1), (70, 88, 1)):
        front = ly > 70
        d = swing * 6 * (1 if (side < 0) == front else -1)
        ellipse(ctx, lx + side * 4, ly + d, 7, 9, side * 0.4)
        paint(ctx, c["fur"], ink, lw * 0.8)
        if world == "_s":
            circle(ctx, lx + side * 4, ly + d, 2.5)
            paint(ctx, "#e2b450", None)
    # tail: a big plume over the back, swaying with the walk
    tx = cx + sway
    # narrow where it leaves the body, full and round at the top
    tail = [(cx - 9, 56), (tx - 20, 46), (tx - 30, 32), (tx - 30, 16), (tx - 20, 5), (tx - 4, 1),
            (tx + 12, 2), (tx + 26, 10), (tx + 31, 24), (tx + 26, 40), (tx + 14, 50), (cx + 9, 56)]
    smooth(ctx, tail, True, 0.9)
    if world == "_s":
        paint(ctx, lin(0, 0, 96, 0, [(0, "#5b3418"), (0.5, "#b8632f"), (1, "#5b3418")]), ink, lw)
        for yy in (14, 24, 34, 44):   # bellows folds of the copper tail
            ctx.move_to(tx - 30 + (yy < 20) * 6, yy)
            ctx.curve_to(tx - 10, yy + 5, tx + 10, yy + 5, tx + 30 - (yy < 20) * 6, yy)
            stroke(ctx, "#3a1e0c", 1.6)
    else:
        paint(ctx, rad(tx, 20, 0, 40, [(0, c["fur_hi"]), (1, c["fur"])]), ink, lw)
        # a few fur strokes so the plume reads as fluff
        for k in (-1, 1):
            ctx.move_to(tx + k * 19, 12)
            ctx.curve_to(tx + k * 24, 22, tx + k * 22, 32, tx + k * 15, 42)
            stroke(ctx, st.hexc(c["fur_hi"], 0.9), 2)
    # tail stripe
    ctx.move_to(cx, 54)
    ctx.curve_to(tx - 4, 40, tx - 10, 22, tx - 4, 8)
    ctx.curve_to(tx + 6, 22, tx + 8, 40, cx + 6, 54)
    ctx.close_path()
    paint(ctx, c["stripe"], ink, 1.6)
    if world == "_z":
        for (fx, fy) in ((tx - 20, 18), (tx + 20, 26)):
            snowflake(ctx, fx, fy, 4.5, "#ffffff", "#9fd6f5", 1.1)
    # body
    ellipse(ctx, cx, 74, 23, 28)
    paint(ctx, rad(cx, 66, 0, 30, [(0, c["fur_hi"]), (1, c["fur"])]), ink, lw)
    # back stripes: two white bands that meet at the head
    for sgn in (-1, 1):
        ctx.move_to(cx + sgn * 3, 98)
        ctx.curve_to(cx + sgn * 16, 80, cx + sgn * 15, 60, cx + sgn * 8, 50)
        stroke(ctx, ink, 8.5)
        ctx.move_to(cx + sgn * 3, 98)
        ctx.curve_to(cx + sgn * 16, 80, cx + sgn * 15, 60, cx + sgn * 8, 50)
        stroke(ctx, c["stripe"], 5.5)
    if world == "_s":
        for yy in (60, 72, 84):
            for sgn in (-1, 1):
                circle(ctx, cx + sgn * 14.5, yy, 1.6)
                paint(ctx, "#6e4a12", None)
        rrect(ctx, cx - 7, 62, 14, 18, 3)            # a little boiler hatch
        paint(ctx, "#b8632f", ink, 1.5)
    if world == "_c":
        _stitches(ctx, cx - 14, 70, cx - 2, 86, 4, "#1a1b25", 1.4, 3)
        ctx.move_to(cx + 6, 64)
        for k in range(3):                            # ribs showing through the fur
            ctx.move_to(cx + 4, 62 + k * 6)
            ctx.line_to(cx + 16, 64 + k * 6)
        stroke(ctx, "#d8e8d0", 1.6)
    # head
    hy = 104
    for sgn in (-1, 1):
        ellipse(ctx, cx + sgn * 12, hy - 12, 6, 7, sgn * 0.3)
        paint(ctx, c["fur"], ink, lw * 0.8)
        ellipse(ctx, cx + sgn * 12, hy - 12, 3, 3.8, sgn * 0.3)
        paint(ctx, c["nose"], None)
    ellipse(ctx, cx, hy, 17, 16)
    paint(ctx, rad(cx, hy - 4, 0, 18, [(0, c["fur_hi"]), (1, c["fur"])]), ink, lw)
    # snout
    smooth(ctx, [(cx - 8, hy + 6), (cx, hy + 4), (cx + 8, hy + 6), (cx + 5, hy + 19), (cx, hy + 22), (cx - 5, hy + 19)],
           True, 0.8)
    paint(ctx, c["fur"], ink, lw * 0.8)
    # forehead stripe
    ctx.move_to(cx, hy - 14)
    ctx.line_to(cx, hy + 14)
    stroke(ctx, c["stripe"], 4.5)
    ellipse(ctx, cx, hy + 20, 4, 3)
    paint(ctx, c["nose"], ink, 1.2)
    if world == "_s":
        for sgn in (-1, 1):   # goggle eyes with amber lenses
            circle(ctx, cx + sgn * 8, hy + 1, 6)
            paint(ctx, "#d9a94a", ink, 1.8)
            if blink == 2:
                ctx.move_to(cx + sgn * 8 - 4, hy + 1)
                ctx.line_to(cx + sgn * 8 + 4, hy + 1)
                stroke(ctx, ink, 2)
            else:
                circle(ctx, cx + sgn * 8, hy + 1, 3.6 if blink != 1 else 2.0)
                paint(ctx, "#ffb23a", ink, 1)
    else:
        x_left = world == "_c"
        _eye(ctx, cx - 8, hy + 1, 4.6, 0 if x_left else (blink or 0), x_eye=x_left, line=ink)
        _eye(ctx, cx + 8, hy + 1, 4.6, blink or 0, glow="#d6ffd0" if world == "_c" else None, line=ink)
    if world == "_z":
        # a red knit scarf round the neck
        ctx.move_to(cx - 16, hy - 10)
        ctx.curve_to(cx - 8, hy - 4, cx + 8, hy - 4, cx + 16, hy - 10)
        stroke(ctx, ink, 8)
        ctx.move_to(cx - 16, hy - 10)
        ctx.curve_to(cx - 8, hy - 4, cx + 8, hy - 4, cx + 16, hy - 10)
        stroke(ctx, "#d94a5a", 5)
        poly(ctx, [(cx + 12, hy - 10), (cx + 24, hy - 30 + swing * 2), (cx + 18, hy - 32 + swing * 2), (cx + 8, hy - 12)])
        paint(ctx, "#d94a5a", ink, 1.6)
        for k in range(3):
            ctx.move_to(cx + 12 + k * 3, hy - 14 - k * 6)
            ctx.line_to(cx + 16 + k * 3, hy - 14 - k * 6)
            stroke(ctx, "#ffffff", 1.6)
    ctx.restore()


# ---------------------------------------------------------------- toxic cloud and skull

CLOUD = {"": ("#d9f27a", "#8cc63a", "#4f7f1c"), "_s": ("#e2dca0", "#a9a55a", "#5f5a2a"),
         "_z": ("#d8fff0", "#8fe0b8", "#3d9a7a"), "_c": ("#d6c8ff", "#8f7fd0", "#4a3c80")}


def toxic_cloud(ctx, w, h, world):
    hi, mid, lo = CLOUD[world]
    cx, cy = w / 2, h / 2
    R = min(w, h) / 2 - 6
    puffs = [(0, 0, 0.62)] + [(math.cos(TAU * k / 7 + 0.3) * 0.52, math.sin(TAU * k / 7 + 0.3) * 0.52,
                               0.34 + 0.06 * ((k * 3) % 4) / 3) for k in range(7)]
    # outline pass, then fill pass, so the puffs merge into one cloud
    for (dx, dy, r) in puffs:
        circle(ctx, cx + dx * R, cy + dy * R, r * R + 2.5)
    src(ctx, mix(lo, "#000000", 0.3))
    ctx.fill()
    for (dx, dy, r) in puffs:
        circle(ctx, cx + dx * R, cy + dy * R, r * R)
        ctx.set_source(rad(cx + dx * R - r * R * 0.3, cy + dy * R - r * R * 0.3, 0, r * R * 1.3,
                           [(0, hi), (0.7, mid), (1, mix(mid, lo, 0.5))]))
        ctx.fill()
    # a darker swirl and a few bubbles: it is a stink, not weather
    for k in range(3):
        a = TAU * k / 3 + 0.7
        ctx.new_sub_path()
        ctx.arc(cx + math.cos(a) * R * 0.45, cy + math.sin(a) * R * 0.45, R * 0.14, a, a + 4.0)
        stroke(ctx, st.hexc(lo, 0.6), 2.5)
    for k in range(6):
        a = TAU * k / 6 + 1.1
        circle(ctx, cx + math.cos(a) * R * 0.3, cy + math.sin(a) * R * 0.3, 3 + (k % 3))
        paint(ctx, st.hexc(hi, 0.9), st.hexc(lo, 0.7), 1.2)
    if world == "_s":
        for k in range(10):          # soot flecks in the smog
            a = k * 2.39
            circle(ctx, cx + math.cos(a) * R * (0.2 + 0.06 * k), cy + math.sin(a) * R * (0.2 + 0.06 * k), 1.8)
            src(ctx, (0.2, 0.15, 0.1, 0.6))
            ctx.fill()
    if world == "_z":
        for k in range(4):
            a = k * 1.7 + 0.4
            snowflake(ctx, cx + math.cos(a) * R * 0.6, cy + math.sin(a) * R * 0.6, 5, "#ffffff", lo, 1.2)


SKULL = {"": ("#fffdf2", "#d8d0b8"), "_s": ("#f6dc8e", "#a8792a"), "_z": ("#ffffff", "#a9d8f3"),
         "_c": ("#e8ffe6", "#8fd39a")}


def skull(ctx, w, h, world, laughing):
    p = pal(world)
    hi, lo = SKULL[world]
    ink = p.ink if world != "_c" else "#141a16"
    cx = w / 2
    s = min(w / 80.0, h / 90.0)
    ctx.save()
    ctx.translate(cx, h / 2)
    ctx.scale(s, s)
    if world == "_c":
        circle(ctx, 0, -6, 40)
        ctx.set_source(rad(0, -6, 10, 42, [(0, (0.56, 1, 0.66, 0.45)), (1, (0.56, 1, 0.66, 0))]))
        ctx.fill()
    jaw_drop = 10 if laughing else 0
    # jaw
    smooth(ctx, [(-20, 14 + jaw_drop * 0.3), (20, 14 + jaw_drop * 0.3), (18, 30 + jaw_drop), (0, 36 + jaw_drop),
                 (-18, 30 + jaw_drop)], True, 0.6)
    paint(ctx, lin(0, 10, 0, 40, [(0, hi), (1, lo)]), ink, 3)
    if laughing:
        # open mouth: dark gap with the tongue of a laughing skull
        smooth(ctx, [(-16, 16), (16, 16), (12, 26), (0, 30), (-12, 26)], True, 0.6)
        paint(ctx, "#3a1a1a", None)
        ellipse(ctx, 0, 25, 7, 4)
        paint(ctx, "#e86a7a", None)
    # cranium
    smooth(ctx, [(-30, 0), (-28, -26), (-12, -38), (12, -38), (28, -26), (30, 0), (22, 14), (-22, 14)], True, 0.8)
    paint(ctx, rad(-8, -20, 0, 44, [(0, hi), (1, lo)]), ink, 3)
    # eyes squeezed with laughter, or round sockets
    for sgn in (-1, 1):
        if laughing:
            ctx.move_to(sgn * 18, -8)
            ctx.curve_to(sgn * 14, -18, sgn * 6, -18, sgn * 4, -8)
            ctx.close_path()
            paint(ctx, "#2a2028", ink, 1.5)
        else:
            ellipse(ctx, sgn * 12, -10, 8, 9)
            paint(ctx, "#2a2028", None)
            circle(ctx, sgn * 12 - 2, -12, 2.2)
            paint(ctx, "#ffffff" if world != "_c" else "#b6ffbe", None)
    poly(ctx, [(0, 0), (-4, 7), (4, 7)])
    paint(ctx, "#2a2028", None)
    # teeth
    for k in range(-2, 3):
        rrect(ctx, k * 6 - 2.6, 12, 5.2, 7, 1.5)
        paint(ctx, "#ffffff" if world != "_s" else "#fff2c0", ink, 1.2)
        if laughing:
            rrect(ctx, k * 6 - 2.6, 21 + jaw_drop * 0.6, 5.2, 6, 1.5)
            paint(ctx, "#ffffff" if world != "_s" else "#fff2c0", ink, 1.2)
    if world == "_s":
        gear(ctx, 20, -28, 8, 8, 2.2, 3)
        ctx.set_fill_rule(1)
        paint(ctx, "#b8632f", ink, 1.4)
        ctx.set_fill_rule(0)
    elif world == "_z":
        st.snow_cap(ctx, -24, -36, 48, 6, 3, p.ink, 2)
    ctx.restore()


def grass(ctx, w, h, world):
    p = pal(world)
    blades = {"": ("#8fd35a", "#3d7f23"), "_s": ("#b9a24a", "#6e5a18"),
              "_z": ("#a9d27a", "#4f7f3a"), "_c": ("#7a7f8a", "#3a3d48")}[world]
    n = 9
    for i in range(n):
        bx = w * (0.12 + 0.76 * i / (n - 1))
        tall = h * (0.55 + 0.4 * abs(math.sin(i * 1.7)))
        lean = (i - n / 2) * 2.2
        ctx.move_to(bx - 5, h - 4)
        ctx.curve_to(bx - 2, h - tall * 0.6, bx + lean * 0.5, h - tall * 0.8, bx + lean, h - tall)
        ctx.curve_to(bx + lean * 0.3, h - tall * 0.6, bx + 3, h - tall * 0.3, bx + 5, h - 4)
        ctx.close_path()
        paint(ctx, lin(0, h - tall, 0, h, [(0, blades[0]), (1, blades[1])]), p.ink, 2)
    if world == "_z":
        st.snow_cap(ctx, 8, h - 10, w - 16, 8, 2, p.ink, 2)
    elif world == "_c":
        cx = w * 0.7
        rrect(ctx, cx - 2.5, h * 0.25, 5, h * 0.7, 1)
        rrect(ctx, cx - 9, h * 0.4, 18, 5, 1)
        paint(ctx, "#8a8f9e", p.ink, 1.5)
    elif world == "_s":
        gear(ctx, w * 0.3, h - 10, 8, 8, 2.2, 2.5)
        ctx.set_fill_rule(1)
        paint(ctx, "#b8632f", p.ink, 1.4)
        ctx.set_fill_rule(0)
    else:
        for (fx, fc) in ((0.3, "#ffffff"), (0.7, "#ffd23a")):
            for k in range(5):
                a = TAU * k / 5
                circle(ctx, w * fx + math.cos(a) * 3.2, h * 0.4 + math.sin(a) * 3.2, 2.6)
                paint(ctx, fc, p.ink, 0.8)
            circle(ctx, w * fx, h * 0.4, 2)
            paint(ctx, "#f2a23a", None)


# ---------------------------------------------------------------- bear

BEAR = {
    "": dict(fur="#8b5a2b", fur_hi="#b47a43", fur_lo="#5e3a18", muzzle="#e8c08a", pad="#3a2214"),
    "_z": dict(fur="#eef4f8", fur_hi="#ffffff", fur_lo="#b9cbd8", muzzle="#ffffff", pad="#2a2f3a"),
    "_c": dict(fur="#6d7a66", fur_hi="#8e9c86", fur_lo="#414a3d", muzzle="#b9c2a8", pad="#2a2530"),
    "_s": dict(fur="#c99a3c", fur_hi="#f1d27a", fur_lo="#7c5518", muzzle="#b8632f", pad="#3a2a1a"),
}


def bear(ctx, w, h, world, pose):
    """pose 0..2: walk frames; 3: confused (stars round the head)."""
    if world == "_s" and w > h:
        # stored lying on its side: the game turns it back by -90 degrees
        ctx.save()
        ctx.translate(w, 0)
        ctx.rotate(math.pi / 2)
        _bear_up(ctx, h, w, world, pose)
        ctx.restore()
    else:
        _bear_up(ctx, w, h, world, pose)


def _bear_up(ctx, W, H, world, pose):
    p = pal(world)
    c = BEAR[world]
    ink = p.ink
    lw = 5.0
    cx = W / 2
    swing = (0, -1, 1, 0)[pose]
    mech = world == "_s"
    # proportions from the frame, so the long Steampunk body stretches naturally
    body_cy, body_ry, body_rx = H * 0.42, H * 0.33, W * 0.34
    head_r = min(W * 0.24, H * 0.19)
    head_cy = H - head_r - 8
    paw_r = W * 0.1
    # paws
    for (px, py, side, front) in ((cx - body_rx * 0.95, body_cy - body_ry * 0.55, -1, False),
                                  (cx + body_rx * 0.95, body_cy - body_ry * 0.55, 1, False),
                                  (cx - body_rx * 0.95, body_cy + body_ry * 0.62, -1, True),
                                  (cx + body_rx * 0.95, body_cy + body_ry * 0.62, 1, True)):
        d = swing * H * 0.045 * (1 if (side < 0) == front else -1)
        if mech:
            rrect(ctx, px - paw_r * 0.9, py + d - paw_r * 1.2, paw_r * 1.8, paw_r * 2.4, paw_r * 0.5)
            paint(ctx, lin(px - paw_r, 0, px + paw_r, 0, [(0, "#5a5d66"), (0.5, "#9a9da6"), (1, "#4a4d55")]), ink, lw * 0.8)
            for k in (-0.6, 0, 0.6):
                ctx.move_to(px - paw_r * 0.8, py + d + k * paw_r)
                ctx.line_to(px + paw_r * 0.8, py + d + k * paw_r)
            stroke(ctx, "#2e2418", 1.6)
        else:
            ellipse(ctx, px, py + d, paw_r * 1.05, paw_r * 1.3, side * 0.25)
            paint(ctx, c["fur_lo"], ink, lw * 0.8)
            if front:
                for k in (-1, 0, 1):
                    circle(ctx, px + k * paw_r * 0.45, py + d + paw_r * 0.95, paw_r * 0.2)
                    paint(ctx, "#f4ecd8" if world != "_c" else "#d8d8c8", ink, 1.2)
    # stubby tail at the top
    circle(ctx, cx, body_cy - body_ry * 0.98, W * 0.07)
    paint(ctx, c["fur_lo"] if not mech else "#5a5d66", ink, lw * 0.8)
    # body
    ellipse(ctx, cx, body_cy, body_rx, body_ry)
    paint(ctx, rad(cx - body_rx * 0.2, body_cy - body_ry * 0.3, 0, body_ry * 1.1,
                   [(0, c["fur_hi"]), (0.7, c["fur"]), (1, c["fur_lo"])]), ink, lw)
    if mech:
        # boiler plates, rivets, a smokestack and the wind-up key
        for k in (-0.45, 0.05, 0.5):
            ctx.move_to(cx - body_rx * math.sqrt(max(0, 1 - k * k)) * 0.98, body_cy + k * body_ry)
            ctx.line_to(cx + body_rx * math.sqrt(max(0, 1 - k * k)) * 0.98, body_cy + k * body_ry)
            stroke(ctx, "#6e4a12", 2.2)
            for j in range(-3, 4):
                circle(ctx, cx + j * body_rx * 0.24, body_cy + k * body_ry + 5, 2.4)
                paint(ctx, "#fff2c0", "#6e4a12", 0.8)
        rrect(ctx, cx - body_rx * 0.45, body_cy - body_ry * 0.35, body_rx * 0.9, body_ry * 0.32, 8)
        paint(ctx, lin(0, 0, W, 0, [(0, "#7d3d18"), (0.5, "#d08a4a"), (1, "#7d3d18")]), ink, 2.5)
        circle(ctx, cx + body_rx * 0.4, body_cy + body_ry * 0.28, W * 0.1)
        paint(ctx, rad(cx + body_rx * 0.4, body_cy + body_ry * 0.28, 0, W * 0.1, [(0, "#4a4d55"), (1, "#1a1c20")]),
              ink, 2.5)
        circle(ctx, cx + body_rx * 0.4, body_cy + body_ry * 0.28, W * 0.05)
        src(ctx, (0.85, 0.85, 0.85, 0.5))
        ctx.fill()
        kx, ky = cx, body_cy - body_ry * 0.75
        ctx.move_to(kx, ky)
        ctx.line_to(kx, ky - body_ry * 0.3)
        stroke(ctx, ink, 6)
        for sgn in (-1, 1):
            ellipse(ctx, kx + sgn * W * 0.09, ky - body_ry * 0.33, W * 0.09, W * 0.055)
            paint(ctx, "#e0b250", ink, 2.5)
    else:
        ellipse(ctx, cx, body_cy - body_ry * 0.2, body_rx * 0.55, body_ry * 0.45)
        src(ctx, st.hexc(c["fur_hi"], 0.35))
        ctx.fill()
        # a few fur tufts along the back
        for k in range(5):
            ty = body_cy - body_ry * 0.55 + k * body_ry * 0.25
            ctx.move_to(cx - 6, ty)
            ctx.line_to(cx, ty + 7)
            ctx.line_to(cx + 6, ty)
            stroke(ctx, st.hexc(c["fur_lo"], 0.6), 2.2)
    if world == "_c":
        for k in range(4):        # ribs showing through a bald patch
            ry = body_cy - body_ry * 0.1 + k * 13
            ctx.move_to(cx + body_rx * 0.08, ry)
            ctx.curve_to(cx + body_rx * 0.35, ry - 6, cx + body_rx * 0.55, ry, cx + body_rx * 0.62, ry + 8)
            stroke(ctx, ink, 6)
            ctx.move_to(cx + body_rx * 0.08, ry)
            ctx.curve_to(cx + body_rx * 0.35, ry - 6, cx + body_rx * 0.55, ry, cx + body_rx * 0.62, ry + 8)
            stroke(ctx, "#e8e4d0", 3.2)
        _stitches(ctx, cx - body_rx * 0.7, body_cy - body_ry * 0.5, cx - body_rx * 0.15, body_cy - body_ry * 0.1,
                  5, ink, 2.2, 5)
        rrect(ctx, cx - body_rx * 0.6, body_cy + body_ry * 0.3, body_rx * 0.42, body_ry * 0.3, 4)
        paint(ctx, "#7a5a9a", ink, 2)
    if world == "_z":
        # a long striped scarf trailing over the shoulder
        sy = head_cy - head_r * 0.9
        ctx.move_to(cx - head_r * 1.0, sy)
        ctx.curve_to(cx - head_r * 0.4, sy + head_r * 0.35, cx + head_r * 0.4, sy + head_r * 0.35, cx + head_r * 1.0, sy)
        stroke(ctx, ink, 19)
        ctx.move_to(cx - head_r * 1.0, sy)
        ctx.curve_to(cx - head_r * 0.4, sy + head_r * 0.35, cx + head_r * 0.4, sy + head_r * 0.35, cx + head_r * 1.0, sy)
        stroke(ctx, "#d94a5a", 14)
        tail_pts = [(cx + head_r * 0.6, sy - 4), (cx + head_r * 1.05, sy - head_r * 1.6 + swing * 6),
                    (cx + head_r * 0.55, sy - head_r * 1.65 + swing * 6), (cx + head_r * 0.25, sy - 6)]
        poly(ctx, tail_pts)
        paint(ctx, "#d94a5a", ink, 3)
        for k in range(1, 4):
            t = k / 4.0
            ax = cx + head_r * (0.6 + 0.45 * t)
            bx = cx + head_r * (0.25 + 0.3 * t)
            yy = sy - head_r * 1.6 * t
            ctx.move_to(ax - 2, yy + swing * 6 * t)
            ctx.line_to(bx + 2, yy + swing * 6 * t)
            stroke(ctx, "#ffffff", 4)
    # head: ears, face, muzzle
    for sgn in (-1, 1):
        ex, ey = cx + sgn * head_r * 0.78, head_cy - head_r * 0.62
        circle(ctx, ex, ey, head_r * 0.34)
        paint(ctx, c["fur"] if not mech else "#b8632f", ink, lw * 0.8)
        circle(ctx, ex, ey, head_r * 0.17)
        paint(ctx, c["muzzle"] if not mech else "#3a2a1a", None)
    circle(ctx, cx, head_cy, head_r)
    paint(ctx, rad(cx - head_r * 0.3, head_cy - head_r * 0.4, 0, head_r * 1.3,
                   [(0, c["fur_hi"]), (0.75, c["fur"]), (1, c["fur_lo"])]), ink, lw)
    if mech:
        for a in range(8):
            ang = TAU * a / 8
            circle(ctx, cx + math.cos(ang) * head_r * 0.82, head_cy + math.sin(ang) * head_r * 0.82, 2.4)
            paint(ctx, "#fff2c0", "#6e4a12", 0.8)
    # muzzle
    ellipse(ctx, cx, head_cy + head_r * 0.45, head_r * 0.5, head_r * 0.38)
    paint(ctx, c["muzzle"], ink, lw * 0.6)
    ellipse(ctx, cx, head_cy + head_r * 0.35, head_r * 0.2, head_r * 0.13)
    paint(ctx, c["pad"], None)
    ctx.move_to(cx, head_cy + head_r * 0.45)
    ctx.line_to(cx, head_cy + head_r * 0.62)
    stroke(ctx, c["pad"], 2.5)
    # eyes
    ey = head_cy + head_r * 0.02
    for sgn in (-1, 1):
        ex = cx + sgn * head_r * 0.4
        if pose == 3:
            ctx.new_sub_path()
            for k in range(22):
                a = k * 0.6 * sgn
                rr = 1 + k * 0.42
                x, y = ex + math.cos(a) * rr, ey + math.sin(a) * rr
                (ctx.move_to if k == 0 else ctx.line_to)(x, y)
            circle(ctx, ex, ey, head_r * 0.24)
            paint(ctx, "#ffffff", None)
            ctx.new_path()
            for k in range(22):
                a = k * 0.62 * sgn
                rr = 0.5 + k * 0.42
                x, y = ex + math.cos(a) * rr, ey + math.sin(a) * rr
                (ctx.move_to if k == 0 else ctx.line_to)(x, y)
            stroke(ctx, ink, 1.8)
            circle(ctx, ex, ey, head_r * 0.24)
            paint(ctx, None, ink, 1.6)
        elif mech:
            circle(ctx, ex, ey, head_r * 0.24)
            paint(ctx, "#d9a94a", ink, 2.4)
            circle(ctx, ex, ey, head_r * 0.14)
            paint(ctx, rad(ex, ey, 0, head_r * 0.14, [(0, "#fff2a0"), (1, "#ff7a1a")]), ink, 1)
        elif world == "_c" and sgn < 0:
            _eye(ctx, ex, ey, head_r * 0.17, x_eye=True, line=ink)
        else:
            glow = "#d6ffd0" if world == "_c" else None
            _eye(ctx, ex, ey, head_r * 0.17, glow=glow, line=ink)
            # heavy brow: it is angry
            ctx.move_to(ex - sgn * head_r * 0.28, ey - head_r * 0.3)
            ctx.line_to(ex + sgn * head_r * 0.2, ey - head_r * 0.18)
            stroke(ctx, ink, 3.4)
    if pose == 3:
        # stars and a small bird circling the dazed head
        for k in range(4):
            a = TAU * k / 4 + 0.4
            sx = cx + math.cos(a) * head_r * 1.15
            sy = head_cy - head_r * 0.1 + math.sin(a) * head_r * 0.45
            star(ctx, sx, sy, head_r * 0.22, head_r * 0.1, 5, a)
            paint(ctx, "#ffe24a", ink, 2)
        ctx.new_sub_path()
        ctx.save()
        ctx.translate(cx, head_cy - head_r * 0.1)
        ctx.scale(1, 0.38)
        ctx.arc(0, 0, head_r * 1.15, 0, TAU)
        ctx.restore()
        ctx.set_dash([6, 6])
        stroke(ctx, st.hexc("#ffe24a", 0.8), 2)
        ctx.set_dash([])


def bear_head(ctx, w, h, world, angry):
    p = pal(world)
    c = BEAR[world]
    ink = p.ink
    cx, cy, r = w / 2, h / 2 + 4, min(w, h) * 0.38
    for sgn in (-1, 1):
        circle(ctx, cx + sgn * r * 0.78, cy - r * 0.7, r * 0.34)
        paint(ctx, c["fur"], ink, 2.5)
        circle(ctx, cx + sgn * r * 0.78, cy - r * 0.7, r * 0.17)
        paint(ctx, c["muzzle"], None)
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx - r * 0.3, cy - r * 0.4, 0, r * 1.3, [(0, c["fur_hi"]), (0.75, c["fur"]), (1, c["fur_lo"])]),
          ink, 3)
    ellipse(ctx, cx, cy + r * 0.42, r * 0.45, r * 0.32)
    paint(ctx, c["muzzle"], ink, 2)
    ellipse(ctx, cx, cy + r * 0.3, r * 0.17, r * 0.11)
    paint(ctx, c["pad"], None)
    if angry:
        ctx.move_to(cx - r * 0.2, cy + r * 0.6)
        ctx.curve_to(cx - r * 0.1, cy + r * 0.52, cx + r * 0.1, cy + r * 0.52, cx + r * 0.2, cy + r * 0.6)
        stroke(ctx, c["pad"], 2.2)
    for sgn in (-1, 1):
        ex, ey = cx + sgn * r * 0.38, cy - r * 0.05
        if world == "_s":
            circle(ctx, ex, ey, r * 0.22)
            paint(ctx, "#d9a94a", ink, 2)
            circle(ctx, ex, ey, r * 0.12)
            paint(ctx, "#ffb23a", None)
        else:
            _eye(ctx, ex, ey, r * 0.14, glow="#d6ffd0" if world == "_c" else None, line=ink)
        if angry:
            ctx.move_to(ex - sgn * r * 0.25, ey - r * 0.3)
            ctx.line_to(ex + sgn * r * 0.18, ey - r * 0.15)
            stroke(ctx, ink, 3)
    if world == "_z":
        st.snow_cap(ctx, cx - r * 0.7, cy - r * 0.95, r * 1.4, r * 0.2, 2, ink, 2)


# ---------------------------------------------------------------- goose / raven

GOOSE = {
    "": dict(body="#a89a86", body_hi="#d8cdb8", wing="#7d6f5e", wing_hi="#b9ab95", neck="#2a2622",
             cheek="#ffffff", beak="#2a2622", tail="#2a2622"),
    "_z": dict(body="#2c2c3e", body_hi="#55557a", wing="#1c1c2a", wing_hi="#4a4a70", neck="#1c1c2a",
               cheek=None, beak="#3a3a4a", tail="#1c1c2a"),
    "_c": dict(body="#8e9c8a", body_hi="#c2cfbd", wing="#5f6d60", wing_hi="#9aa896", neck="#4a4252",
               cheek="#d6e8d0", beak="#6a5a3a", tail="#4a4252"),
    "_s": dict(body="#c99a3c", body_hi="#f1d27a", wing="#9a5a2a", wing_hi="#d08a4a", neck="#5a5d66",
               cheek="#e0b250", beak="#3a2a1a", tail="#5a5d66"),
}


def goose(ctx, w, h, world, phase):
    ctx.save()
    s = min(w / 96.0, h / 80.0)
    ctx.translate(w / 2, h / 2)
    ctx.scale(s, s)
    goose_body(ctx, 0, 0, world, phase)
    ctx.restore()


def goose_body(ctx, x, y, world, phase, lw=3.0):
    """A flying goose seen from above in a 96 x 80 box centred on (x, y), head down.

    phase 0: wings spread wide; phase 1: the downstroke, tips swept forward."""
    p = pal(world)
    c = GOOSE[world]
    ink = p.ink
    ctx.save()
    ctx.translate(x, y)
    # wings
    for sgn in (-1, 1):
        if phase == 0:
            tip = (sgn * 46, -14)
            lead = [(sgn * 6, -8), (sgn * 22, -12), (sgn * 40, -20), tip]
            trail = [(sgn * 42, -6), (sgn * 28, 4), (sgn * 14, 6), (sgn * 6, 6)]
        else:
            tip = (sgn * 38, 16)
            lead = [(sgn * 6, -8), (sgn * 20, -8), (sgn * 32, 0), tip]
            trail = [(sgn * 32, 18), (sgn * 22, 12), (sgn * 12, 8), (sgn * 6, 6)]
        pts = lead + trail
        smooth(ctx, pts, True, 0.6)
        paint(ctx, lin(0, -20, 0, 20, [(0, c["wing_hi"]), (1, c["wing"])]), ink, lw)
        # primary feathers or metal plates along the trailing edge
        for k in range(3):
            t = 0.25 + 0.25 * k
            ax = lead[1][0] * (1 - t) + tip[0] * t
            ay = lead[1][1] * (1 - t) + tip[1] * t
            bx = trail[2][0] * (1 - t) + trail[0][0] * t
            by = trail[2][1] * (1 - t) + trail[0][1] * t
            ctx.move_to(ax, ay)
            ctx.line_to(bx, by)
        stroke(ctx, st.hexc(c["neck"], 0.5) if world != "_s" else "#5b3418", 1.5)
        if world == "_c":
            # a torn wing with a bone showing
            ctx.move_to(sgn * 10, -2)
            ctx.line_to(tip[0] * 0.8, tip[1] * 0.8 - 2)
            stroke(ctx, ink, 4.5)
            ctx.move_to(sgn * 10, -2)
            ctx.line_to(tip[0] * 0.8, tip[1] * 0.8 - 2)
            stroke(ctx, "#efeadc", 2.4)
        if world == "_s":
            for k in (0.4, 0.7):
                circle(ctx, tip[0] * k, tip[1] * k - 2, 1.8)
                paint(ctx, "#fff2c0", "#5b3418", 0.6)
    # tail
    poly(ctx, [(-7, -22), (7, -22), (4, -32), (0, -34), (-4, -32)])
    paint(ctx, c["tail"], ink, lw * 0.8)
    if world == "_s":
        # a little propeller behind
        for sgn in (-1, 1):
            ellipse(ctx, sgn * 7, -36, 7, 2.5)
            paint(ctx, "#d9d9d9", ink, 1.2)
        circle(ctx, 0, -36, 2.5)
        paint(ctx, "#e0b250", ink, 1)
    # body
    ellipse(ctx, 0, -6, 10, 19)
    paint(ctx, rad(-2, -10, 0, 20, [(0, c["body_hi"]), (1, c["body"])]), ink, lw)
    if world == "_s":
        for yy in (-16, -6, 4):
            ctx.move_to(-9, yy)
            ctx.line_to(9, yy)
        stroke(ctx, "#7c5518", 1.4)
    # neck and head
    rrect(ctx, -4, 8, 8, 16, 4)
    paint(ctx, c["neck"], ink, lw * 0.8)
    ellipse(ctx, 0, 27, 6.5, 8)
    paint(ctx, c["neck"], ink, lw * 0.8)
    if c["cheek"] and world != "_s":
        ellipse(ctx, 0, 26, 5, 3)
        paint(ctx, c["cheek"], None)
    poly(ctx, [(-3.5, 32), (3.5, 32), (0, 40 if world == "_z" else 38)])
    paint(ctx, c["beak"] if world != "_z" else "#4a4a5a", ink, 1.4)
    for sgn in (-1, 1):
        if world == "_c":
            circle(ctx, sgn * 4.5, 27, 2.2)
            paint(ctx, "#b6ffbe", None)
        elif world == "_s":
            circle(ctx, sgn * 4.5, 27, 2.6)
            paint(ctx, "#ffb23a", ink, 1)
        else:
            circle(ctx, sgn * 4.5, 27.5, 1.8)
            paint(ctx, "#ffffff" if world == "_z" else "#1c1c22", ink if world != "_z" else None, 0.8)
    ctx.restore()


# ---------------------------------------------------------------- guard hen

HEN = {
    "": dict(body="#fffdf6", body_lo="#e6dccb", tail="#d6c8b0"),
    "_s": dict(body="#fff6e4", body_lo="#e2cfa8", tail="#b8935a"),
    "_z": dict(body="#ffffff", body_lo="#d8e8f4", tail="#c2d6e6"),
    "_c": dict(body="#c6d2c0", body_lo="#8e9c8a", tail="#6d7a66"),
}


def hen(ctx, w, h, world, variant):
    """Top view of the guard hen, head down.  variant 1 lifts its wings; in the
    Cemetery variant 2 is a ghost hen."""
    p = pal(world)
    c = dict(HEN[world])
    ink = p.ink
    ghost = world == "_c" and variant == 2
    if ghost:
        c = dict(body="#e8fff0", body_lo="#9fdcb8", tail="#7fc8a0")
    ctx.save()
    ctx.scale(w / 78.0, h / 90.0)
    if ghost:
        ctx.push_group()
    cx = 39
    lw = 3.0
    flap = variant == 1
    # tail fan at the top, a warmer tone than the body so it reads as tail
    tail_c = {"": ("#e9c48e", "#b8844a"), "_s": ("#d8b27a", "#8c6420"), "_z": ("#e6eef6", "#a9c4da"),
              "_c": ("#8e9c8a", "#5f6d60")}[world] if not ghost else ("#d6ffe6", "#9fdcb8")
    for k in (-2, 2, -1, 1, 0):
        ellipse(ctx, cx + k * 7, 16 - abs(k) * 1.5, 5, 12, k * 0.25)
        paint(ctx, lin(0, 4, 0, 28, [(0, tail_c[1]), (1, tail_c[0])]), ink, lw * 0.7)
    # wings
    for sgn in (-1, 1):
        ang = sgn * (0.5 if flap else 0.15)
        wx = cx + sgn * (20 if flap else 16)
        ellipse(ctx, wx, 42, 9, 19, ang)
        paint(ctx, lin(0, 25, 0, 60, [(0, c["body"]), (1, c["body_lo"])]), ink, lw * 0.8)
        ctx.save()
        ellipse(ctx, wx, 42, 9, 19, ang)
        ctx.clip()
        for k in range(3):
            ctx.save()
            ctx.translate(wx, 42)
            ctx.rotate(ang)
            ctx.move_to(-6, 6 + k * 5)
            ctx.curve_to(-2, 9 + k * 5, 2, 9 + k * 5, 6, 6 + k * 5)
            ctx.restore()
            stroke(ctx, st.hexc(ink, 0.35), 1.3)
        ctx.restore()
    # body
    ellipse(ctx, cx, 44, 17, 24)
    paint(ctx, rad(cx - 4, 36, 0, 26, [(0, c["body"]), (1, c["body_lo"])]), ink, lw)
    if world == "_c" and not ghost:
        _stitches(ctx, cx - 8, 34, cx + 6, 50, 4, ink, 1.3, 3)
    hen_face(ctx, cx, 70, 12.5, world, top=True, ghost=ghost)
    if ghost:
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(0.78)
        # ghostly tatters instead of a tail: a wavy hem at the top
        for k in range(4):
            circle(ctx, cx - 15 + k * 10, 6, 3)
            src(ctx, (0.85, 1, 0.9, 0.5))
            ctx.fill()
    ctx.restore()


def hen_face(ctx, cx, cy, r, world, top=False, ghost=False):
    """The guard hen's head with its world's headgear (helmet, goggles, knit cap)."""
    p = pal(world)
    ink = p.ink
    lw = max(1.6, r * 0.2)
    body = "#ffffff" if world != "_c" else ("#e8fff0" if ghost else "#c6d2c0")
    # comb (peeks out behind the headgear)
    for k in (-1, 0, 1):
        circle(ctx, cx + k * r * 0.32, cy - r * 0.95 - (0 if k else r * 0.12), r * 0.28)
        paint(ctx, "#e94a3b" if world != "_c" else "#8a4a6a", ink, lw * 0.6)
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx - r * 0.3, cy - r * 0.3, 0, r * 1.2, [(0, body), (1, mix(body, "#9aa0a8", 0.3))]), ink, lw)
    # beak and wattle
    poly(ctx, [(cx - r * 0.3, cy + r * 0.35), (cx + r * 0.3, cy + r * 0.35), (cx, cy + r * 1.05)])
    paint(ctx, "#ffb02e", ink, lw * 0.6)
    ellipse(ctx, cx, cy + r * 1.05, r * 0.16, r * 0.24)
    paint(ctx, "#e94a3b" if world != "_c" else "#8a4a6a", ink, lw * 0.4)
    for sgn in (-1, 1):
        ex, ey = cx + sgn * r * 0.42, cy + r * 0.02
        if world == "_c":
            if ghost:
                ellipse(ctx, ex, ey, r * 0.16, r * 0.2)
                paint(ctx, "#1a2a20", None)
            else:
                circle(ctx, ex, ey, r * 0.18)
                paint(ctx, "#b6ffbe", ink, lw * 0.4)
        else:
            circle(ctx, ex, ey, r * 0.16)
            paint(ctx, "#1c1c22", None)
            circle(ctx, ex - r * 0.05, ey - r * 0.06, r * 0.06)
            paint(ctx, "#ffffff", None)
        # determined brow: a guard on duty
        ctx.move_to(ex - sgn * r * 0.22, ey - r * 0.3)
        ctx.line_to(ex + sgn * r * 0.18, ey - r * 0.2)
        stroke(ctx, ink, lw * 0.6)
    if world == "":
        # army helmet
        ctx.new_sub_path()
        ctx.arc(cx, cy - r * 0.38, r * 0.98, math.pi * 1.02, math.pi * 1.98)
        ctx.close_path()
        paint(ctx, lin(0, cy - r * 1.3, 0, cy, [(0, "#7fa05a"), (1, "#4a6a2e")]), ink, lw)
        rrect(ctx, cx - r * 1.15, cy - r * 0.5, r * 2.3, r * 0.24, r * 0.1)
        paint(ctx, "#4a6a2e", ink, lw * 0.7)
        circle(ctx, cx + r * 0.2, cy - r * 0.9, r * 0.14)
        paint(ctx, "#3a522a", None)
    elif world == "_s":
        # brass helmet with goggles
        ctx.new_sub_path()
        ctx.arc(cx, cy - r * 0.2, r * 0.98, math.pi * 1.02, math.pi * 1.98)
        ctx.close_path()
        paint(ctx, lin(0, cy - r, 0, cy, [(0, "#f1d27a"), (1, "#a87a2a")]), ink, lw)
        rrect(ctx, cx - r * 1.1, cy - r * 0.42, r * 2.2, r * 0.22, r * 0.1)
        paint(ctx, "#5a3a12", ink, lw * 0.5)
        for sgn in (-1, 1):
            circle(ctx, cx + sgn * r * 0.42, cy - r * 0.35, r * 0.26)
            paint(ctx, "#7fd3d0", ink, lw * 0.6)
        circle(ctx, cx, cy - r * 0.95, r * 0.12)
        paint(ctx, "#b8632f", ink, lw * 0.4)
    elif world == "_z":
        # knit cap with a pompom
        ctx.new_sub_path()
        ctx.arc(cx, cy - r * 0.15, r * 1.0, math.pi * 1.02, math.pi * 1.98)
        ctx.close_path()
        paint(ctx, "#d94a5a", ink, lw)
        rrect(ctx, cx - r * 1.12, cy - r * 0.38, r * 2.24, r * 0.3, r * 0.12)
        paint(ctx, "#ffffff", ink, lw * 0.6)
        st.blob(ctx, cx, cy - r * 1.12, r * 0.3, 10, 0.15)
        paint(ctx, "#ffffff", ink, lw * 0.5)
    elif world == "_c" and not ghost:
        # a rusty helmet with a dent, and a bandage
        ctx.new_sub_path()
        ctx.arc(cx, cy - r * 0.2, r * 0.98, math.pi * 1.02, math.pi * 1.98)
        ctx.close_path()
        paint(ctx, lin(0, cy - r, 0, cy, [(0, "#7a6a5a"), (1, "#4a3e34")]), ink, lw)
        ctx.move_to(cx - r * 0.5, cy - r * 0.9)
        ctx.line_to(cx - r * 0.2, cy - r * 0.6)
        stroke(ctx, ink, lw * 0.5)
        rrect(ctx, cx - r * 0.9, cy + r * 0.2, r * 0.6, r * 0.22, 1)
        paint(ctx, "#e8e4d0", ink, lw * 0.4)
