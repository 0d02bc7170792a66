"""The 35 achievement pictures (achievements/*.png), 100 x 100 each.

The game shows them small: at 35 % on the unlock banner and at 45 % on a
medal in the achievements list.  So each is a round badge with one bold
picture and, where a count is the point, the count on a ribbon: nothing that
needs reading at full size.  They belong to no world, so they use the
farmyard colours and ink.

`achievement_images()` returns (filename, w, h, draw) for every achievement.
"""
import math

try:
    from . import second_style as st
    from . import second_ui as ui
    from . import second_beasts as bz
except ImportError:
    import second_style as st
    import second_ui as ui
    import second_beasts as bz

TAU = st.TAU
circle, ellipse, rrect, poly, smooth = st.circle, st.ellipse, st.rrect, st.poly, st.smooth
paint, stroke, src, lin, rad = st.paint, st.stroke, st.src, st.lin, st.rad
letter, star, heart, shine, mix = st.letter, st.star, st.heart, st.shine, st.mix

INK = "#3a2616"
W = H = 100

# badge colours by family of achievement: (light, dark)
FAMILY = {
    "kill": ("#ffb36a", "#d0561e"),
    "skill": ("#8fe0ff", "#2a86c8"),
    "score": ("#ffe27a", "#d09a12"),
    "colour": ("#d8b8ff", "#7a4ac8"),
    "bear": ("#c8a070", "#7a4a22"),
    "skunk": ("#c8f07a", "#5f9a22"),
    "time": ("#9ff0c8", "#2f9a6a"),
    "social": ("#ffb0c8", "#d04a78"),
}


def _badge(ctx, fam):
    hi, lo = FAMILY[fam]
    cx, cy, r = 50, 50, 46
    circle(ctx, cx, cy + 2, r)
    src(ctx, (0, 0, 0, 0.18))
    ctx.fill()
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx, cy, 0, r, [(0, lo), (1, mix(lo, "#000000", 0.25))]), INK, 3)
    circle(ctx, cx, cy, r - 6)
    paint(ctx, rad(cx - 12, cy - 16, 0, r * 1.1, [(0, mix(hi, "#ffffff", 0.45)), (0.7, hi), (1, lo)]), INK, 2)


def _ribbon(ctx, text, fam="kill", y=79):
    # big figures: the game shows the badge at a third of its size
    hi, lo = FAMILY[fam]
    w = min(74, 30 + 11 * len(text))
    x0 = 50 - w / 2
    for sgn in (-1, 1):
        ex = 50 + sgn * w / 2
        poly(ctx, [(ex, y - 9), (ex + sgn * 11, y - 7), (ex + sgn * 6, y + 1), (ex + sgn * 11, y + 10), (ex, y + 9)])
        paint(ctx, mix(lo, "#000000", 0.2), INK, 2)
    rrect(ctx, x0, y - 12, w, 24, 5)
    paint(ctx, lin(0, y - 12, 0, y + 12, [(0, "#e94a3b"), (1, "#b52a22")]), INK, 2.2)
    letter(ctx, text, 50, y, w - 8, 17, "#fff6dc", INK, 3.2)


def _fox_face(ctx, cx, cy, s):
    ctx.save()
    ctx.translate(cx - 33 * s, cy - 30 * s)
    ctx.scale(s, s)
    bz.fox_head(ctx, 66, 60, "")
    ctx.restore()


def _crosshair(ctx, cx, cy, r, col="#c22a22"):
    circle(ctx, cx, cy, r)
    stroke(ctx, INK, 6)
    circle(ctx, cx, cy, r)
    stroke(ctx, col, 3)
    for a in range(4):
        ang = a * math.pi / 2
        ctx.move_to(cx + math.cos(ang) * r * 0.45, cy + math.sin(ang) * r * 0.45)
        ctx.line_to(cx + math.cos(ang) * r * 1.3, cy + math.sin(ang) * r * 1.3)
    stroke(ctx, INK, 6)
    for a in range(4):
        ang = a * math.pi / 2
        ctx.move_to(cx + math.cos(ang) * r * 0.45, cy + math.sin(ang) * r * 0.45)
        ctx.line_to(cx + math.cos(ang) * r * 1.3, cy + math.sin(ang) * r * 1.3)
    stroke(ctx, col, 3)


def _hen_head(ctx, cx, cy, r, kit):
    """Hen head: kit in None, 'helmet', 'band'."""
    for k in (-1, 0, 1):
        circle(ctx, cx + k * r * 0.32, cy - r * 0.95 - (0 if k else r * 0.12), r * 0.28)
        paint(ctx, "#e94a3b", INK, 1.6)
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx - r * 0.3, cy - r * 0.3, 0, r * 1.2, [(0, "#ffffff"), (1, "#d8d8d0")]), INK, 2.4)
    poly(ctx, [(cx - r * 0.3, cy + r * 0.35), (cx + r * 0.3, cy + r * 0.35), (cx, cy + r * 1.0)])
    paint(ctx, "#ffb02e", INK, 1.6)
    ellipse(ctx, cx, cy + r * 1.02, r * 0.15, r * 0.22)
    paint(ctx, "#e94a3b", INK, 1.2)
    for sgn in (-1, 1):
        ex, ey = cx + sgn * r * 0.42, cy
        circle(ctx, ex, ey, r * 0.15)
        paint(ctx, "#1c1c22", None)
        ctx.move_to(ex - sgn * r * 0.22, ey - r * 0.3)
        ctx.line_to(ex + sgn * r * 0.18, ey - r * 0.2)
        stroke(ctx, INK, 2)
    if kit == "helmet":
        ctx.new_sub_path()
        ctx.arc(cx, cy - r * 0.4, r * 0.98, math.pi * 1.02, math.pi * 1.98)
        ctx.close_path()
        paint(ctx, lin(0, cy - r * 1.3, 0, cy, [(0, "#7fa05a"), (1, "#4a6a2e")]), INK, 2.4)
        rrect(ctx, cx - r * 1.15, cy - r * 0.52, r * 2.3, r * 0.24, r * 0.1)
        paint(ctx, "#4a6a2e", INK, 1.6)
    elif kit == "band":
        rrect(ctx, cx - r * 1.02, cy - r * 0.55, r * 2.04, r * 0.3, r * 0.1)
        paint(ctx, "#e94a3b", INK, 1.8)
        for k, a in ((0, 0.5), (1, 0.9)):
            poly(ctx, [(cx + r * 0.95, cy - r * 0.45), (cx + r * (1.6 + 0.2 * k), cy - r * (0.2 - 0.4 * k)),
                       (cx + r * (1.5 + 0.2 * k), cy + r * (0.0 + 0.4 * k)), (cx + r * 0.95, cy - r * 0.3)])
            paint(ctx, "#e94a3b", INK, 1.6)


def _egg(ctx, cx, cy, rx, ry):
    bz.egg(ctx, cx, cy, rx, ry, INK)


def _stopwatch(ctx, cx, cy, r, text):
    rrect(ctx, cx - r * 0.18, cy - r * 1.3, r * 0.36, r * 0.28, 2)
    paint(ctx, "#c9c9c9", INK, 2)
    circle(ctx, cx, cy, r)
    paint(ctx, rad(cx - r * .3, cy - r * .3, 0, r * 1.2, [(0, "#ff7a5c"), (1, "#c22a22")]), INK, 2.6)
    circle(ctx, cx, cy, r * 0.8)
    paint(ctx, "#fffaf0", INK, 1.6)
    letter(ctx, text, cx, cy + 1, r * 1.2, r * 0.75, INK, None, 0)


def _skunk_face(ctx, cx, cy, r):
    for sgn in (-1, 1):
        ellipse(ctx, cx + sgn * r * 0.7, cy - r * 0.75, r * 0.3, r * 0.35, sgn * 0.3)
        paint(ctx, "#2b2a35", INK, 2)
        ellipse(ctx, cx + sgn * r * 0.7, cy - r * 0.72, r * 0.15, r * 0.18, sgn * 0.3)
        paint(ctx, "#f29bb0", None)
    ellipse(ctx, cx, cy, r, r * 0.9)
    paint(ctx, rad(cx, cy - r * 0.3, 0, r * 1.1, [(0, "#4a4858"), (1, "#2b2a35")]), INK, 2.5)
    ctx.move_to(cx, cy - r * 0.9)
    ctx.line_to(cx, cy + r * 0.2)
    stroke(ctx, "#f6f6f2", r * 0.22)
    ellipse(ctx, cx, cy + r * 0.45, r * 0.42, r * 0.32)
    paint(ctx, "#f6f6f2", INK, 1.6)
    ellipse(ctx, cx, cy + r * 0.35, r * 0.15, r * 0.1)
    paint(ctx, "#f29bb0", INK, 1)
    for sgn in (-1, 1):
        ellipse(ctx, cx + sgn * r * 0.42, cy - r * 0.1, r * 0.16, r * 0.19)
        paint(ctx, "#ffffff", INK, 1.2)
        circle(ctx, cx + sgn * r * 0.42, cy - r * 0.06, r * 0.09)
        paint(ctx, "#1c1c22", None)


def _stink(ctx, x, y, s):
    for k in range(3):
        ctx.move_to(x + (k - 1) * 7 * s, y + 8 * s)
        ctx.curve_to(x + (k - 1) * 7 * s - 5 * s, y + 2 * s, x + (k - 1) * 7 * s + 5 * s, y - 3 * s,
                     x + (k - 1) * 7 * s, y - 9 * s)
    stroke(ctx, INK, 5 * s)
    for k in range(3):
        ctx.move_to(x + (k - 1) * 7 * s, y + 8 * s)
        ctx.curve_to(x + (k - 1) * 7 * s - 5 * s, y + 2 * s, x + (k - 1) * 7 * s + 5 * s, y - 3 * s,
                     x + (k - 1) * 7 * s, y - 9 * s)
    stroke(ctx, "#9fd84a", 2.6 * s)


def _bear_face(ctx, cx, cy, s, hat=None):
    ctx.save()
    ctx.translate(cx - 40 * s, cy - 36 * s - 4 * s)
    ctx.scale(s, s)
    bz.bear_head(ctx, 80, 72, "", hat == "angry")
    ctx.restore()


# ---------------------------------------------------------------- the pictures

def d_hunter(ctx):
    _badge(ctx, "kill")
    _fox_face(ctx, 50, 44, 0.85)
    _crosshair(ctx, 50, 44, 20)
    _ribbon(ctx, "10")


def d_eager(ctx):
    _badge(ctx, "kill")
    for k in range(3):
        ctx.move_to(20 + k * 4, 34 + k * 9)
        ctx.line_to(42 + k * 4, 34 + k * 9)
        stroke(ctx, "#ffffff", 3)
    ctx.save()
    ctx.translate(60, 42)
    ctx.rotate(1.1)
    _egg(ctx, 0, 0, 15, 19)
    ctx.restore()
    _ribbon(ctx, "20")


def d_military(ctx):
    _badge(ctx, "kill")
    _hen_head(ctx, 50, 44, 21, "helmet")
    _ribbon(ctx, "50")


def d_panzer(ctx):
    _badge(ctx, "kill")
    _hen_head(ctx, 40, 46, 17, "helmet")
    # an egg launcher on the shoulder
    ctx.save()
    ctx.translate(58, 38)
    ctx.rotate(-0.35)
    rrect(ctx, -24, -7, 48, 14, 5)
    paint(ctx, lin(0, -7, 0, 7, [(0, "#8fa86a"), (1, "#4a6a2e")]), INK, 2.4)
    _egg(ctx, 28, 0, 7, 9)
    ctx.restore()
    _ribbon(ctx, "100")


def d_fatboy(ctx):
    _badge(ctx, "kill")
    # a fat, egg-shaped bomb with fins
    ctx.save()
    ctx.translate(50, 44)
    ctx.rotate(-0.6)
    poly(ctx, [(-6, -22), (6, -22), (12, -32), (-12, -32)])
    paint(ctx, "#6a6f7a", INK, 2)
    ellipse(ctx, 0, 0, 20, 25)
    paint(ctx, rad(-6, -8, 0, 28, [(0, "#9aa0aa"), (1, "#3a3e48")]), INK, 2.6)
    rrect(ctx, -20, -3, 40, 6, 2)
    paint(ctx, "#ffd23a", INK, 1.4)
    ctx.restore()
    _ribbon(ctx, "200")


def d_ranzeby(ctx):
    _badge(ctx, "kill")
    _hen_head(ctx, 48, 46, 20, "band")
    _ribbon(ctx, "300")


def d_pest(ctx):
    _badge(ctx, "kill")
    # a spray can and its cloud
    rrect(ctx, 28, 30, 22, 40, 5)
    paint(ctx, lin(28, 0, 50, 0, [(0, "#e94a3b"), (0.4, "#ff8a6a"), (1, "#a8261e")]), INK, 2.4)
    rrect(ctx, 33, 22, 12, 9, 2)
    paint(ctx, "#c9c9c9", INK, 2)
    rrect(ctx, 31, 44, 16, 12, 2)
    paint(ctx, "#fff6dc", INK, 1.4)
    bz.skull_icon(ctx, 39, 50, 5, INK, "#fff6dc")
    for (x, y, r) in ((60, 26, 6), (68, 34, 8), (62, 42, 5), (74, 24, 4)):
        circle(ctx, x, y, r)
        paint(ctx, "#c8f07a", INK, 1.6)
    _ribbon(ctx, "400")


def d_mass(ctx):
    _badge(ctx, "kill")
    # a fox gone to fox heaven: halo and crossed-out eyes
    ellipse(ctx, 50, 17, 16, 5)
    stroke(ctx, INK, 5)
    ellipse(ctx, 50, 17, 16, 5)
    stroke(ctx, "#ffe24a", 3)
    _fox_face(ctx, 50, 46, 0.85)
    for sgn in (-1, 1):
        ex, ey = 50 + sgn * 8.5, 38.5
        for k in (-1, 1):
            ctx.move_to(ex - 4, ey - 4 * k)
            ctx.line_to(ex + 4, ey + 4 * k)
        stroke(ctx, INK, 2.6)
    _ribbon(ctx, "500")


def d_destroyer(ctx):
    _badge(ctx, "kill")
    circle(ctx, 50, 44, 22)
    paint(ctx, rad(42, 36, 0, 26, [(0, "#8fd3ff"), (1, "#2a6ba6")]), INK, 2.6)
    for (x, y, rx, ry) in ((42, 38, 9, 6), (58, 50, 8, 5), (46, 54, 5, 3)):
        ellipse(ctx, x, y, rx, ry, 0.4)
        paint(ctx, "#5fae3a", None)
    # the crack that splits it
    poly(ctx, [(52, 22), (46, 36), (55, 42), (47, 56), (52, 66)], close=False)
    stroke(ctx, INK, 4)
    poly(ctx, [(52, 22), (46, 36), (55, 42), (47, 56), (52, 66)], close=False)
    stroke(ctx, "#ffe24a", 2)
    star(ctx, 72, 26, 9, 4, 8)
    paint(ctx, "#ffe24a", INK, 1.6)
    _ribbon(ctx, "1000")


def d_quick(ctx):
    _badge(ctx, "skill")
    # a pointing finger with a lightning bolt: fast taps
    ctx.save()
    ctx.translate(46, 52)
    rrect(ctx, -14, -2, 28, 24, 8)
    paint(ctx, "#ffd9b8", INK, 2.4)
    rrect(ctx, -6, -28, 11, 30, 5.5)
    paint(ctx, "#ffd9b8", INK, 2.4)
    ellipse(ctx, -0.5, -24, 3.5, 3)
    paint(ctx, "#fff1e6", None)
    ctx.restore()
    ui._bolt(ctx, 70, 30, 14, "#ffe24a", INK, 2.2)
    for (x, y) in ((26, 24), (30, 36)):
        ctx.move_to(x, y)
        ctx.line_to(x + 8, y + 4)
        stroke(ctx, "#ffffff", 3)
    _ribbon(ctx, "50", "skill")


def d_flawless(ctx):
    _badge(ctx, "skill")
    for k, c in enumerate(("#ffffff", "#e94a3b", "#ffffff", "#e94a3b")):
        circle(ctx, 50, 46, 28 - k * 7)
        paint(ctx, c, INK, 2)
    # an arrow dead centre
    ctx.move_to(50, 46)
    ctx.line_to(76, 20)
    stroke(ctx, INK, 5)
    ctx.move_to(50, 46)
    ctx.line_to(76, 20)
    stroke(ctx, "#b8773a", 2.5)
    poly(ctx, [(76, 20), (72, 14), (80, 12), (82, 20), (84, 24), (78, 24)])
    paint(ctx, "#5fae3a", INK, 1.4)
    star(ctx, 24, 24, 7, 3, 4, 0)
    paint(ctx, "#ffffff", INK, 1.2)


def d_dtp(ctx):
    _badge(ctx, "colour")
    for (x, y, c) in ((40, 38, (1, 0.2, 0.2, 0.85)), (60, 38, (0.2, 0.85, 0.3, 0.85)), (50, 56, (0.2, 0.4, 1, 0.85))):
        circle(ctx, x, y, 16)
        src(ctx, c)
        ctx.fill_preserve()
        stroke(ctx, INK, 2)
    circle(ctx, 50, 44, 5)
    paint(ctx, "#ffffff", INK, 1.2)
    _ribbon(ctx, "RGB", "colour")


def d_printer(ctx):
    _badge(ctx, "colour")
    rrect(ctx, 26, 36, 48, 24, 5)
    paint(ctx, lin(0, 36, 0, 60, [(0, "#e6e6e6"), (1, "#a8a8a8")]), INK, 2.4)
    rrect(ctx, 34, 22, 32, 16, 2)
    paint(ctx, "#ffffff", INK, 2)
    rrect(ctx, 34, 54, 32, 14, 2)
    paint(ctx, "#ffffff", INK, 2)
    for i, c in enumerate(("#26c6da", "#d81b90", "#fdd835", "#222222")):
        circle(ctx, 38 + i * 8, 61, 3.2)
        paint(ctx, c, INK, 1)
    _ribbon(ctx, "CMYK", "colour")


def _eye(ctx, cx, cy, s):
    ctx.move_to(cx - 26 * s, cy)
    ctx.curve_to(cx - 12 * s, cy - 18 * s, cx + 12 * s, cy - 18 * s, cx + 26 * s, cy)
    ctx.curve_to(cx + 12 * s, cy + 18 * s, cx - 12 * s, cy + 18 * s, cx - 26 * s, cy)
    ctx.close_path()
    paint(ctx, "#ffffff", INK, 2.6)
    circle(ctx, cx, cy, 10 * s)
    paint(ctx, "#9a9aa8", INK, 2)
    circle(ctx, cx, cy, 4.5 * s)
    paint(ctx, "#1c1c22", None)
    circle(ctx, cx - 3 * s, cy - 3 * s, 2 * s)
    paint(ctx, "#ffffff", None)


def _colour_blind(n):
    def d(ctx):
        _badge(ctx, "colour")
        _eye(ctx, 50, 36, 1.0)
        cols = ("#e94a3b", "#3db54b", "#2f62d8")
        for i in range(n):
            x = 50 + (i - (n - 1) / 2) * 18
            rrect(ctx, x - 7, 56, 14, 14, 3)
            paint(ctx, cols[i], INK, 2)
    return d


def _score(n, text, cup):
    def d(ctx):
        _badge(ctx, "score")
        if cup == 0:
            star(ctx, 50, 42, 24, 10, 5)
            paint(ctx, rad(44, 34, 0, 26, [(0, "#ffd9a8"), (1, "#b86b2e")]), INK, 2.6)
        elif cup == 1:
            ui.trophy(ctx, 50, 44, 30, INK, 2.2, ("#ffffff", "#b8c2cc", "#5f6b78"))
        elif cup == 2:
            ui.trophy(ctx, 50, 44, 32, INK, 2.4)
        else:
            # a grain mill grinding points
            rrect(ctx, 34, 34, 32, 30, 4)
            paint(ctx, lin(0, 34, 0, 64, [(0, "#d9a05e"), (1, "#8a5226")]), INK, 2.4)
            poly(ctx, [(30, 34), (70, 34), (60, 22), (40, 22)])
            paint(ctx, "#c9c9c9", INK, 2.2)
            ctx.move_to(50, 22)
            ctx.line_to(50, 14)
            ctx.line_to(62, 14)
            stroke(ctx, INK, 3)
            circle(ctx, 62, 14, 3.5)
            paint(ctx, "#e94a3b", INK, 1.4)
            for i in range(3):
                star(ctx, 40 + i * 10, 50, 5, 2.2, 5)
                paint(ctx, "#ffe24a", INK, 1.2)
        _ribbon(ctx, text, "score")
    return d


def _bears(n):
    def d(ctx):
        _badge(ctx, "bear")
        if n == 1:
            # a tent by the camp fire, and a paw print
            poly(ctx, [(26, 62), (48, 22), (70, 62)])
            paint(ctx, lin(0, 22, 0, 62, [(0, "#8fd35a"), (1, "#3d7f23")]), INK, 2.6)
            poly(ctx, [(42, 62), (48, 42), (54, 62)])
            paint(ctx, "#2a3a1a", INK, 1.6)
            for (x, y, r) in ((72, 30, 4.5), (78, 36, 3.2), (66, 24, 3.2), (74, 22, 3.2)):
                ellipse(ctx, x, y, r, r * 1.2)
                paint(ctx, "#5e3a18", None)
        elif n == 2:
            _bear_face(ctx, 50, 46, 0.8)
            # a survival hat
            ctx.new_sub_path()
            ctx.arc(50, 26, 16, math.pi, 0)
            ctx.close_path()
            paint(ctx, "#b8935a", INK, 2.2)
            rrect(ctx, 26, 24, 48, 6, 3)
            paint(ctx, "#8a6a3a", INK, 2)
        else:
            _bear_face(ctx, 50, 48, 0.8, "angry")
            poly(ctx, [(34, 26), (34, 14), (42, 20), (50, 10), (58, 20), (66, 14), (66, 26)])
            paint(ctx, lin(0, 10, 0, 26, [(0, "#fff3a0"), (1, "#e6b422")]), INK, 2.2)
        _ribbon(ctx, "x%d" % n, "bear")
    return d


def _skunks(n, text):
    def d(ctx):
        _badge(ctx, "skunk")
        _skunk_face(ctx, 50, 48, 17)
        for i in range(n):
            a = math.pi * (1.15 + 0.7 * i / max(1, n - 1)) if n > 1 else math.pi * 1.5
            _stink(ctx, 50 + math.cos(a) * 30, 44 + math.sin(a) * 26, 0.6)
        _ribbon(ctx, text, "skunk")
    return d


def _times(text, extra=None):
    def d(ctx):
        _badge(ctx, "time")
        _stopwatch(ctx, 50, 46, 22, text)
        if extra == "clover":
            for k in range(4):
                a = k * math.pi / 2 + math.pi / 4
                circle(ctx, 76 + math.cos(a) * 5, 26 + math.sin(a) * 5, 5)
                paint(ctx, "#5fae3a", INK, 1.4)
        elif extra == "anchor":
            ctx.move_to(76, 18)
            ctx.line_to(76, 40)
            stroke(ctx, INK, 3.5)
            ctx.new_sub_path()
            ctx.arc(76, 32, 8, 0.2, math.pi - 0.2)
            stroke(ctx, INK, 3.5)
            circle(ctx, 76, 17, 3)
            paint(ctx, None, INK, 2.5)
        elif extra == "six":
            rrect(ctx, 66, 16, 18, 18, 4)
            paint(ctx, "#ffffff", INK, 2)
            for (x, y) in ((71, 21), (71, 25), (71, 29), (79, 21), (79, 25), (79, 29)):
                circle(ctx, x, y, 1.6)
                paint(ctx, INK, None)
    return d


def d_dump(ctx):
    _badge(ctx, "time")
    # the farm outhouse, moon on the door
    poly(ctx, [(28, 34), (50, 18), (72, 34)])
    paint(ctx, "#c8413a", INK, 2.4)
    rrect(ctx, 32, 33, 36, 38, 2)
    paint(ctx, lin(0, 33, 0, 71, [(0, "#d9a05e"), (1, "#8a5226")]), INK, 2.4)
    rrect(ctx, 39, 38, 22, 33, 2)
    paint(ctx, "#b7773a", INK, 2)
    ctx.new_sub_path()
    ctx.arc(51, 46, 5, 0, TAU)
    ctx.new_sub_path()
    ctx.arc_negative(53, 45, 4.3, TAU, 0)
    ctx.set_fill_rule(1)
    paint(ctx, "#ffe27a", None)
    ctx.set_fill_rule(0)
    _ribbon(ctx, "150", "time")


def d_diehard(ctx):
    _badge(ctx, "skill")
    _hen_head(ctx, 50, 44, 20, None)
    rrect(ctx, 31, 28, 38, 7, 2)                      # bandage
    paint(ctx, "#fff6dc", INK, 1.6)
    ctx.move_to(48, 28)
    ctx.line_to(48, 35)
    ctx.move_to(52, 28)
    ctx.line_to(52, 35)
    stroke(ctx, "#e94a3b", 1.6)
    heart(ctx, 76, 28, 8)
    paint(ctx, "#e94a3b", INK, 1.8)
    _ribbon(ctx, "1 life", "skill")


def d_social(ctx):
    _badge(ctx, "social")
    for (x, y, w, h, c) in ((24, 26, 38, 26, "#ffffff"), (42, 42, 36, 24, "#fff3a0")):
        rrect(ctx, x, y, w, h, 9)
        paint(ctx, c, INK, 2.4)
    poly(ctx, [(32, 51), (30, 60), (40, 51)])
    paint(ctx, "#ffffff", INK, 2)
    heart(ctx, 43, 39, 7)
    paint(ctx, "#e94a3b", INK, 1.4)
    for k in range(3):
        circle(ctx, 52 + k * 8, 54, 2.4)
        paint(ctx, INK, None)


def d_window(ctx):
    _badge(ctx, "social")
    # a shop window with a sack of grain behind the glass
    poly(ctx, [(24, 34), (30, 24), (70, 24), (76, 34)])
    paint(ctx, "#e94a3b", INK, 2.2)
    for k in range(4):
        poly(ctx, [(30 + k * 10, 24), (34 + k * 10, 24), (32 + k * 10, 34), (26 + k * 10, 34)])
        paint(ctx, "#ffffff", None)
    rrect(ctx, 28, 34, 44, 34, 3)
    paint(ctx, "#cfeeff", INK, 2.4)
    ctx.save()                      # the sack comes from the power-up art
    ctx.translate(50 - 40 * 0.45, 52 - 40 * 0.45)
    ctx.scale(0.45, 0.45)
    ui.icon(ctx, 80, 80, "", "points")
    ctx.restore()
    poly(ctx, [(32, 38), (40, 38), (32, 48)])
    src(ctx, (1, 1, 1, 0.7))
    ctx.fill()


# key -> (filename, drawer)
ACHIEVEMENTS = [
    ("Socializer", "Socializer.png", d_social),
    ("Windowshoper", "Windowshoper.png", d_window),
    ("Flawless", "Flawless.png", d_flawless),
    ("ColorBlind", "ColorBlind.png", _colour_blind(1)),
    ("ColorBlinder", "ColorBlinder.png", _colour_blind(2)),
    ("ColorBlinderer", "ColorBlinderer.png", _colour_blind(3)),
    ("LowScorer", "LowScorer.png", _score(1, "500", 0)),
    ("MediumScorer", "MediumScorer.png", _score(2, "1500", 1)),
    ("HighScorer", "HighScorer.png", _score(3, "3000", 2)),
    ("PointGrinder", "PointGrinder.png", _score(4, "5000", 3)),
    ("Hunter", "Hunter.png", d_hunter),
    ("EagerToShoot", "Eager to shoot.png", d_eager),
    ("MilitaryChicken", "Military chicken.png", d_military),
    ("PanzerFaust", "Panzerfaust.png", d_panzer),
    ("FatBoy", "Fat Boy.png", d_fatboy),
    ("RanzebyClucky", "Ranzeby Clucky.png", d_ranzeby),
    ("PestControl", "Pest control.png", d_pest),
    ("MassGenocide", "MassGenocide.png", d_mass),
    ("DestroyerOfWorlds", "DestroyerOfWorlds.png", d_destroyer),
    ("Quick", "Quick fingers.png", d_quick),
    ("DtpDesigner", "DtpDesigner.png", d_dtp),
    ("Printer", "Printer.png", d_printer),
    ("DieHard", "DieHard.png", d_diehard),
    ("Camper", "Camper.png", _bears(1)),
    ("Grylls", "Grylls.png", _bears(2)),
    ("Daddy", "Daddy.png", _bears(3)),
    ("Stinker", "Stinker.png", _skunks(1, "5")),
    ("SuperStinker", "SuperStinker.png", _skunks(2, "8")),
    ("MegaSuperStinker", "MegaSuperStinker.png", _skunks(3, "10")),
    ("UltraMegaSuperStinker", "UltraMegaSuperStinker.png", _skunks(4, "15")),
    ("QuickShooter", "QuickShooter.png", _times("30")),
    ("sixsWonder", "sixsWonder.png", _times("60", "six")),
    ("TwoMinutesTheCharm", "TwoMinutesTheCharm.png", _times("90", "clover")),
    ("ImHereToStay", "ImHereToStay.png", _times("120", "anchor")),
    ("ImTotallyTakingAdumpRightNow", "ImTotallyTakingAdumpRightNow.png", d_dump),
]


def achievement_images():
    return [(fn, W, H, draw) for (_key, fn, draw) in ACHIEVEMENTS]


def achievement_files():
    """key -> filename, for the initial achievements table."""
    return {key: fn for (key, fn, _d) in ACHIEVEMENTS}
