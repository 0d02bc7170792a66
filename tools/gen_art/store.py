"""The store sheet (graph/tmap_store.png, atlas tmap-store): boards, buttons,
grains, power-up icons, hands, locks, the wave banner and the fox messenger's
head, used by the shop, the world selection, the free-grains screen and the
fox bubbles in every world.

One look for all of it: nailed farm boards of warm wood with cream panels
where the game writes its own text, and pill buttons lettered in the display
font. Boards the game writes on (balance, titles, prices, the ribbon) stay
plain; the rest carry their words.
"""

import math

import cairo

from common import (hexc, mix, lighter, darker, src, rng, ellipse, poly,
                    fill_stroke, rgrad, vgrad, rounded_rect, lettering, rotated)
from actors import draw_feather_at

SHEET_W, SHEET_H = 1024, 768

INK = hexc("3a2616")
WOOD_T, WOOD_B = hexc("dba262"), hexc("a96a33")
GRAIN = hexc("8e5528")
CREAM = hexc("fcf4e0")
CREAM_EDGE = hexc("8a5a2c")
GOLD = hexc("f4c542")


# ---------------------------------------------------------------- boards

def _nail(ctx, x, y):
    ctx.arc(x, y, 2.6, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("d9d4c8"), INK, 1.1)
    ctx.arc(x - 0.7, y - 0.7, 0.9, 0, 2 * math.pi)
    src(ctx, hexc("ffffff"))
    ctx.fill()


def _grain_lines(ctx, x, y, w, h, key):
    g = rng("grain", key, w, h)
    ctx.set_line_width(1.1)
    n = max(2, int(h / 22))
    for i in range(1, n):
        yy = y + h * i / n
        ctx.move_to(x, yy)
        ctx.line_to(x + w, yy + g.uniform(-1, 1))
        src(ctx, GRAIN, 0.55)
        ctx.stroke()
    for _ in range(int(w * h / 1800) + 1):
        xx, yy = g.uniform(x + 6, x + w - 20), g.uniform(y + 4, y + h - 4)
        ctx.move_to(xx, yy)
        ctx.curve_to(xx + 5, yy - 1.5, xx + 10, yy + 1.5, xx + 18, yy)
        src(ctx, GRAIN, 0.35)
        ctx.stroke()
    for _ in range(int(w * h / 30000) + 1):
        ellipse(ctx, g.uniform(x + 12, x + w - 12), g.uniform(y + 8, y + h - 8), 4, 2.5)
        src(ctx, GRAIN, 0.5)
        ctx.fill()


def wood_board(ctx, x, y, w, h, r=12, border=14, panel=True, nails=True, key=0):
    """A nailed wooden board; with `panel` a cream text area inside."""
    rounded_rect(ctx, x, y, w, h, r)
    path = ctx.copy_path()
    ctx.set_source(vgrad(y, y + h, [(0, WOOD_T), (1, WOOD_B)]))
    ctx.fill()
    ctx.save()
    ctx.append_path(path)
    ctx.clip()
    _grain_lines(ctx, x, y, w, h, key)
    ctx.rectangle(x, y, w, 4)
    src(ctx, hexc("f6d09a"), 0.6)
    ctx.fill()
    ctx.restore()
    ctx.append_path(path)
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    if panel:
        px, py, pw, ph = x + border, y + border, w - 2 * border, h - 2 * border
        rounded_rect(ctx, px, py, pw, ph, max(4, r - 5))
        src(ctx, CREAM)
        ctx.fill_preserve()
        src(ctx, CREAM_EDGE)
        ctx.set_line_width(2)
        ctx.stroke()
        ctx.save()
        rounded_rect(ctx, px, py, pw, ph, max(4, r - 5))
        ctx.clip()
        ctx.rectangle(px, py, pw, 5)
        src(ctx, hexc("e9dcc0"))
        ctx.fill()
        ctx.restore()
    if nails:
        d = border / 2.0 + 1
        for (nx, ny) in ((x + d, y + d), (x + w - d, y + d), (x + d, y + h - d), (x + w - d, y + h - d)):
            _nail(ctx, nx, ny)


def round_board(ctx, w, h):
    cx, cy, r = w / 2.0, h / 2.0, min(w, h) / 2.0 - 3
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(vgrad(cy - r, cy + r, [(0, WOOD_T), (1, WOOD_B)]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.save()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.clip()
    ctx.set_line_width(1.1)
    for k in range(1, 4):
        ctx.arc(cx, cy, r - k * 4, 0, 2 * math.pi)
        src(ctx, GRAIN, 0.35)
        ctx.stroke()
    ctx.restore()
    ctx.arc(cx, cy, r - 11, 0, 2 * math.pi)
    src(ctx, CREAM)
    ctx.fill_preserve()
    src(ctx, CREAM_EDGE)
    ctx.set_line_width(2)
    ctx.stroke()
    for a in (0.25, 0.75, 1.25, 1.75):
        _nail(ctx, cx + (r - 5.5) * math.cos(a * math.pi), cy + (r - 5.5) * math.sin(a * math.pi))


def plain(kind, w, h, **kw):
    def d(ctx):
        if kind == "round":
            round_board(ctx, w, h)
        else:
            wood_board(ctx, 2, 2, w - 4, h - 4, key=(kind, w, h), **kw)
    return d


# ---------------------------------------------------------------- buttons

BUTTONS = {
    "green": (hexc("8fdc55"), hexc("3f9a2c"), hexc("1f4a14")),
    "orange": (hexc("ffc25a"), hexc("e0741e"), hexc("5a2a08")),
    "red": (hexc("ff8a72"), hexc("d03a2a"), hexc("4a1008")),
    "grey": (hexc("e4ddd0"), hexc("a89a86"), hexc("3a2e22")),
    "wood": (WOOD_T, WOOD_B, INK),
}


def pill(ctx, x, y, w, h, colour):
    top, bot, ink = BUTTONS[colour]
    rounded_rect(ctx, x, y + 3, w, h - 3, h / 2.0 - 2)
    src(ctx, darker(bot, 0.35))
    ctx.fill()
    rounded_rect(ctx, x, y, w, h - 4, h / 2.0 - 2)
    ctx.set_source(vgrad(y, y + h - 4, [(0, top), (1, bot)]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    rounded_rect(ctx, x + 8, y + 4, w - 16, (h - 4) * 0.32, (h - 4) * 0.16)
    src(ctx, hexc("ffffff"), 0.35)
    ctx.fill()
    rounded_rect(ctx, x, y, w, h, h / 2.0 - 2)
    ctx.new_path()


def lettered_button(text, w, h, colour, icon=None):
    def d(ctx):
        pill(ctx, 2, 2, w - 4, h - 5, colour)
        ink = BUTTONS[colour][2]
        left = 0
        if icon == "play":
            cy = (h - 7) / 2.0 + 2
            poly(ctx, [(26, cy - 13), (48, cy), (26, cy + 13)])
            fill_stroke(ctx, hexc("fffbe8"), ink, 2.5)
            left = 30
        lettering(ctx, text, w / 2.0 + left / 2.0, (h - 7) / 2.0 + 2, w - 30 - left, (h - 7) * 0.6,
                  hexc("fffbe8"), ink, outline=2.6)
    return d


def round_button(w, h, colour, glyph):
    def d(ctx):
        top, bot, ink = BUTTONS[colour]
        cx, cy, r = w / 2.0, h / 2.0 - 1, min(w, h) / 2.0 - 4
        ctx.arc(cx, cy + 3, r, 0, 2 * math.pi)
        src(ctx, darker(bot, 0.35))
        ctx.fill()
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.set_source(vgrad(cy - r, cy + r, [(0, top), (1, bot)]))
        ctx.fill_preserve()
        src(ctx, INK)
        ctx.set_line_width(3)
        ctx.stroke()
        ellipse(ctx, cx - r * 0.2, cy - r * 0.55, r * 0.5, r * 0.2)
        src(ctx, hexc("ffffff"), 0.35)
        ctx.fill()
        k = r * 0.55
        if glyph == "left" or glyph == "right":
            s = -1 if glyph == "left" else 1
            poly(ctx, [(cx - s * k, cy - k * 0.35), (cx, cy - k * 0.35), (cx, cy - k * 0.9),
                       (cx + s * k * 1.05, cy), (cx, cy + k * 0.9), (cx, cy + k * 0.35),
                       (cx - s * k, cy + k * 0.35)])
            fill_stroke(ctx, hexc("fffbe8"), ink, 2.6)
        elif glyph == "x":
            for (a, b) in (((-1, -1), (1, 1)), ((-1, 1), (1, -1))):
                ctx.move_to(cx + a[0] * k * 0.7, cy + a[1] * k * 0.7)
                ctx.line_to(cx + b[0] * k * 0.7, cy + b[1] * k * 0.7)
            ctx.set_line_cap(1)
            src(ctx, ink)
            ctx.set_line_width(r * 0.42)
            ctx.stroke_preserve()
            src(ctx, hexc("fffbe8"))
            ctx.set_line_width(r * 0.24)
            ctx.stroke()
        elif glyph == "check":
            ctx.move_to(cx - k * 0.7, cy)
            ctx.line_to(cx - k * 0.15, cy + k * 0.55)
            ctx.line_to(cx + k * 0.8, cy - k * 0.6)
            ctx.set_line_cap(1)
            ctx.set_line_join(1)
            src(ctx, ink)
            ctx.set_line_width(r * 0.42)
            ctx.stroke_preserve()
            src(ctx, hexc("fffbe8"))
            ctx.set_line_width(r * 0.24)
            ctx.stroke()
    return d


def word_label(text, w, h, fill=hexc("fff3d6"), ink=hexc("4a2a10")):
    """Words alone, light with a dark rim, for labels beside boards."""
    def d(ctx):
        lettering(ctx, text, w / 2.0, h / 2.0, w - 12, h * 0.7, fill, ink, outline=3,
                  shadow=hexc("000000", 0.3))
    return d


# ---------------------------------------------------------------- grains, coins

SEEDS = {
    "seed": (hexc("f0d08a"), hexc("c99a4a")),
    "blackSeed": (hexc("4a3a30"), hexc("241a14")),
    "brownSeed": (hexc("d9b48a"), hexc("b08558")),
    "yellowSeed": (hexc("ffe066"), hexc("e6a81e")),
}


def seed_path(ctx, x, y, w, h):
    cx = x + w / 2.0
    ctx.move_to(cx, y)
    ctx.curve_to(x + w * 1.02, y + h * 0.25, x + w * 0.95, y + h * 0.85, cx, y + h)
    ctx.curve_to(x + w * 0.05, y + h * 0.85, x - w * 0.02, y + h * 0.25, cx, y)
    ctx.close_path()


def draw_seed(ctx, kind, w, h, x=0.0, y=0.0, empty=False):
    light, dark = SEEDS[kind]
    sx, sy, sw, sh = x + 4, y + 3, w - 8, h - 6
    seed_path(ctx, sx, sy, sw, sh)
    ctx.set_source(vgrad(sy, sy + sh, [(0, light), (1, dark)]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(2.2)
    ctx.stroke()
    ctx.move_to(sx + sw / 2.0, sy + sh * 0.22)
    ctx.curve_to(sx + sw * 0.42, sy + sh * 0.45, sx + sw * 0.42, sy + sh * 0.65, sx + sw / 2.0, sy + sh * 0.86)
    src(ctx, darker(dark, 0.3), 0.8)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ellipse(ctx, sx + sw * 0.33, sy + sh * 0.33, sw * 0.12, sh * 0.14, 0.3)
    src(ctx, hexc("ffffff"), 0.55 if kind != "blackSeed" else 0.3)
    ctx.fill()


def coin(ctx, cx, cy, rx, ry):
    ellipse(ctx, cx, cy + 3, rx, ry)
    fill_stroke(ctx, hexc("c98a12"), INK, 2)
    ctx.rectangle(cx - rx, cy, 2 * rx, 3)
    src(ctx, hexc("c98a12"))
    ctx.fill()
    ellipse(ctx, cx, cy, rx, ry)
    fill_stroke(ctx, hexc("ffd54a"), INK, 2)
    ellipse(ctx, cx, cy, rx * 0.65, ry * 0.62)
    src(ctx, hexc("e8aa1e"))
    ctx.set_line_width(1.4)
    ctx.stroke()


def draw_coins(ctx, w, h):
    coin(ctx, w * 0.36, h * 0.62, w * 0.3, h * 0.24)
    coin(ctx, w * 0.62, h * 0.42, w * 0.3, h * 0.24)


def draw_coin_stack(ctx, w, h):
    for i in range(5):
        coin(ctx, w * 0.5, h - 14 - i * 7, w * 0.36, h * 0.13)
    ellipse(ctx, w * 0.78, h * 0.2, 3, 3)
    src(ctx, hexc("fff8c0"))
    ctx.fill()


# ---------------------------------------------------------------- icons

def _icon_disc(ctx, w, h, col):
    """No backdrop: the icons stand on the round or square boards."""
    return w / 2.0, h / 2.0, min(w, h) / 2.0 - 3


def draw_bullet_time(ctx, w, h):
    cx, cy, r = w / 2.0, h / 2.0 + 4, min(w, h) / 2.0 - 8
    rounded_rect(ctx, cx - 6, cy - r - 10, 12, 9, 2)
    fill_stroke(ctx, hexc("c9c9d2"), INK, 2)
    ctx.move_to(cx + r * 0.62, cy - r * 0.88)
    ctx.line_to(cx + r * 0.82, cy - r * 1.05)
    src(ctx, INK)
    ctx.set_line_width(6)
    ctx.stroke()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(vgrad(cy - r, cy + r, [(0, hexc("ffe27a")), (1, hexc("e0a21e"))]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.arc(cx, cy, r * 0.78, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("fffaf0"), INK, 2)
    for i in range(12):
        a = i * math.pi / 6
        ctx.move_to(cx + r * 0.66 * math.cos(a), cy + r * 0.66 * math.sin(a))
        ctx.line_to(cx + r * 0.74 * math.cos(a), cy + r * 0.74 * math.sin(a))
    src(ctx, INK)
    ctx.set_line_width(2)
    ctx.stroke()
    # frozen hands and a pause mark: time stands still
    ctx.move_to(cx, cy)
    ctx.line_to(cx, cy - r * 0.55)
    ctx.move_to(cx, cy)
    ctx.line_to(cx + r * 0.38, cy + r * 0.12)
    ctx.set_line_cap(1)
    src(ctx, INK)
    ctx.set_line_width(3.5)
    ctx.stroke()
    ctx.arc(cx, cy, 3.5, 0, 2 * math.pi)
    src(ctx, hexc("d03a2a"))
    ctx.fill()
    for dx in (-0.2, 0.2):
        rounded_rect(ctx, cx + dx * r - 3.5 - r * 0.0, cy + r * 0.25, 7, r * 0.38, 2)
        fill_stroke(ctx, hexc("4f8fd8"), INK, 1.6)


def goose(ctx, x, y, s, flip=False):
    """A goose in flight seen from the side, facing right, centred at x, y."""
    body, wing, neck = hexc("c9bca8"), hexc("8f806c"), hexc("2e2a26")
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(-s if flip else s, s)
    poly(ctx, [(-6, -3), (6, -24), (13, -22), (6, -3)])  # far wing, raised
    fill_stroke(ctx, darker(wing, 0.2), INK, 2)
    poly(ctx, [(-18, -2), (-27, -7), (-25, 4), (-17, 4)])  # tail
    fill_stroke(ctx, neck, INK, 1.6)
    ellipse(ctx, 0, 0, 19, 8.5)
    fill_stroke(ctx, body, INK, 2.2)
    ellipse(ctx, 2, 4, 13, 3.5)
    src(ctx, hexc("f4efe6"))
    ctx.fill()
    ctx.move_to(12, -3)
    ctx.curve_to(18, -6, 21, -13, 26, -13)
    ctx.set_line_cap(1)
    src(ctx, INK)
    ctx.set_line_width(8)
    ctx.stroke()
    ctx.move_to(12, -3)
    ctx.curve_to(18, -6, 21, -13, 26, -13)
    src(ctx, neck)
    ctx.set_line_width(5)
    ctx.stroke()
    ellipse(ctx, 27, -13, 5, 4.2)
    fill_stroke(ctx, neck, INK, 1.6)
    ellipse(ctx, 26, -11.5, 2.6, 1.6)
    src(ctx, hexc("ffffff"))
    ctx.fill()
    poly(ctx, [(31, -15), (38, -13), (31, -11)])
    fill_stroke(ctx, hexc("f59a23"), INK, 1.4)
    poly(ctx, [(-9, -1), (-4, -28), (6, -26), (5, -1)])  # near wing, raised
    fill_stroke(ctx, wing, INK, 2)
    ctx.move_to(-3, -22)
    ctx.line_to(1, -5)
    ctx.move_to(2, -22)
    ctx.line_to(3, -5)
    src(ctx, darker(wing, 0.3))
    ctx.set_line_width(1.2)
    ctx.stroke()
    ctx.restore()


def draw_goose_squadron(ctx, w, h):
    goose(ctx, w * 0.2, h * 0.36, 0.6)
    goose(ctx, w * 0.2, h * 0.84, 0.6)
    goose(ctx, w * 0.5, h * 0.64, 1.0)


def draw_frenzy(ctx, w, h):
    cx, cy = w / 2.0, h / 2.0
    pts = [(cx + 8, 4), (cx - 20, cy + 4), (cx - 2, cy + 4), (cx - 10, h - 4),
           (cx + 22, cy - 8), (cx + 4, cy - 8), (cx + 14, 4)]
    # rays
    for i in range(10):
        a = i * math.pi / 5
        ctx.move_to(cx + 26 * math.cos(a), cy + 26 * math.sin(a))
        ctx.line_to(cx + 36 * math.cos(a), cy + 36 * math.sin(a))
    ctx.set_line_cap(1)
    src(ctx, hexc("f08a2a"), 0.8)
    ctx.set_line_width(3)
    ctx.stroke()
    poly(ctx, pts)
    path = ctx.copy_path()
    ctx.save()
    ctx.clip()
    cols = [hexc("e43d2f"), hexc("f59a23"), hexc("ffd62e"), hexc("3db54b"), hexc("2cc6e8"),
            hexc("2f62d8"), hexc("e2369e")]
    for i, c in enumerate(cols):
        ctx.rectangle(0, i * h / len(cols), w, h / len(cols) + 1)
        src(ctx, c)
        ctx.fill()
    ctx.restore()
    ctx.append_path(path)
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.set_line_join(1)
    ctx.stroke()


def hen(ctx, x, y, s, helmet=False):
    """A round hen facing right, centred near x, y."""
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(s, s)
    # tail
    poly(ctx, [(-20, -4), (-30, -20), (-24, 2)])
    fill_stroke(ctx, hexc("fffaf0"), INK, 2)
    # body
    ctx.move_to(-22, 0)
    ctx.curve_to(-22, -18, -4, -22, 8, -16)
    ctx.curve_to(20, -24, 24, -4, 18, 6)
    ctx.curve_to(12, 18, -18, 20, -22, 0)
    ctx.close_path()
    fill_stroke(ctx, hexc("fffaf0"), INK, 2.4)
    ctx.move_to(-12, -2)
    ctx.curve_to(-4, 6, 6, 6, 10, -2)
    src(ctx, hexc("d8cfbf"))
    ctx.set_line_width(2)
    ctx.stroke()
    # legs
    for lx in (-6, 4):
        ctx.move_to(lx, 16)
        ctx.line_to(lx, 24)
        ctx.line_to(lx + 4, 24)
    src(ctx, hexc("f59a23"))
    ctx.set_line_width(2.5)
    ctx.stroke()
    # head bits
    for dx in (8, 12, 16):
        ctx.arc(dx, -22, 3.2, 0, 2 * math.pi)
        src(ctx, hexc("e4362a"))
        ctx.fill()
    poly(ctx, [(20, -14), (27, -11), (20, -8)])
    fill_stroke(ctx, hexc("f6a823"), INK, 1.4)
    ellipse(ctx, 19, -5, 2.5, 3.5)
    src(ctx, hexc("e4362a"))
    ctx.fill()
    ctx.arc(15, -14, 1.6, 0, 2 * math.pi)
    src(ctx, INK)
    ctx.fill()
    if helmet:
        ctx.move_to(2, -16)
        ctx.curve_to(2, -30, 22, -30, 22, -16)
        ctx.close_path()
        fill_stroke(ctx, hexc("c9ccd4"), INK, 2)
        ctx.rectangle(1, -17, 22, 4)
        fill_stroke(ctx, hexc("9aa0aa"), INK, 1.5)
        poly(ctx, [(10, -28), (12, -36), (15, -28)])
        fill_stroke(ctx, hexc("e4362a"), INK, 1.4)
    ctx.restore()


def draw_hen_guard(ctx, w, h):
    cx, cy = w / 2.0, h / 2.0
    # shield behind
    ctx.move_to(cx - 30, cy - 30)
    ctx.line_to(cx + 30, cy - 30)
    ctx.curve_to(cx + 32, cy + 4, cx + 18, cy + 26, cx, cy + 36)
    ctx.curve_to(cx - 18, cy + 26, cx - 32, cy + 4, cx - 30, cy - 30)
    ctx.close_path()
    ctx.set_source(vgrad(cy - 30, cy + 36, [(0, hexc("7fb2ea")), (1, hexc("2f62d8"))]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.move_to(cx - 22, cy - 22)
    ctx.line_to(cx + 22, cy - 22)
    ctx.curve_to(cx + 22, cy + 2, cx + 12, cy + 18, cx, cy + 26)
    ctx.curve_to(cx - 12, cy + 18, cx - 22, cy + 2, cx - 22, cy - 22)
    src(ctx, hexc("ffe27a"))
    ctx.set_line_width(2)
    ctx.stroke()
    hen(ctx, cx - 2, cy + 2, 0.82, helmet=True)


def draw_nuke(ctx, w, h):
    cx, cy, r = w / 2.0 - 2, h / 2.0 + 5, min(w, h) / 2.0 - 12
    # fuse and spark
    ctx.move_to(cx + r * 0.5, cy - r * 0.8)
    ctx.curve_to(cx + r * 0.8, cy - r * 1.3, cx + r * 1.1, cy - r * 1.0, cx + r * 1.2, cy - r * 1.35)
    src(ctx, INK)
    ctx.set_line_width(4)
    ctx.stroke()
    sx, sy = cx + r * 1.2, cy - r * 1.35
    pts = []
    for i in range(16):
        a = i * math.pi / 8
        rr = 9 if i % 2 == 0 else 4
        pts.append((sx + rr * math.cos(a), sy + rr * math.sin(a)))
    poly(ctx, pts)
    fill_stroke(ctx, hexc("ffd62e"), hexc("e0741e"), 1.5)
    rounded_rect(ctx, cx + r * 0.2, cy - r * 1.0, r * 0.55, r * 0.35, 2)
    fill_stroke(ctx, hexc("6a6a74"), INK, 2)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(rgrad(cx - r * 0.3, cy - r * 0.3, 2, r * 1.2,
                         [(0, hexc("6a6a78")), (1, hexc("1e1e26"))]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    # the trefoil on its belly
    ctx.arc(cx, cy, r * 0.56, 0, 2 * math.pi)
    src(ctx, hexc("ffd62e"))
    ctx.fill()
    for k in range(3):
        a0 = -math.pi / 2 + k * 2 * math.pi / 3 - 0.5
        ctx.move_to(cx, cy)
        ctx.arc(cx, cy, r * 0.5, a0, a0 + 1.0)
        ctx.close_path()
    src(ctx, hexc("1e1e26"))
    ctx.fill()
    ctx.arc(cx, cy, r * 0.12, 0, 2 * math.pi)
    src(ctx, hexc("ffd62e"))
    ctx.fill()
    ctx.arc(cx, cy, r * 0.08, 0, 2 * math.pi)
    src(ctx, hexc("1e1e26"))
    ctx.fill()
    ellipse(ctx, cx - r * 0.45, cy - r * 0.6, r * 0.2, r * 0.1, -0.6)
    src(ctx, hexc("ffffff"), 0.5)
    ctx.fill()


def draw_cash(ctx, w, h):
    """Points multiplier: a heap of golden grains and a multiply badge."""
    for (x, y, a) in ((0.3, 0.62, -0.4), (0.5, 0.66, 0.1), (0.7, 0.62, 0.5), (0.4, 0.42, -0.1),
                      (0.6, 0.42, 0.3), (0.5, 0.22, 0.0)):
        ctx.save()
        ctx.translate(w * x, h * y)
        ctx.rotate(a)
        draw_seed(ctx, "yellowSeed", 26, 32, -13, -16)
        ctx.restore()
    bx, by, br = w * 0.76, h * 0.76, 15
    ctx.arc(bx, by, br, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("3f9a2c"), INK, 2.5)
    # more points: an arrow going up
    poly(ctx, [(bx, by - 10), (bx + 8, by - 1), (bx + 3.5, by - 1), (bx + 3.5, by + 9),
               (bx - 3.5, by + 9), (bx - 3.5, by - 1), (bx - 8, by - 1)])
    fill_stroke(ctx, hexc("fffbe8"), INK, 1.4)


def draw_cdd(ctx, w, h):
    """Cooldowns Decreaser: an hourglass running fast, with a down arrow."""
    cx, cy = w * 0.44, h / 2.0
    hw, hh = 20, 30
    for yy in (cy - hh, cy + hh):
        rounded_rect(ctx, cx - hw - 5, yy - 4, 2 * hw + 10, 8, 3)
        fill_stroke(ctx, WOOD_B, INK, 2)
    poly(ctx, [(cx - hw, cy - hh + 4), (cx + hw, cy - hh + 4), (cx + 3, cy), (cx + hw, cy + hh - 4),
               (cx - hw, cy + hh - 4), (cx - 3, cy)])
    fill_stroke(ctx, hexc("e8f6ff"), INK, 2.5)
    poly(ctx, [(cx - hw * 0.55, cy - hh * 0.45), (cx + hw * 0.55, cy - hh * 0.45), (cx, cy - 2)])
    src(ctx, hexc("f0c24a"))
    ctx.fill()
    poly(ctx, [(cx, cy + hh * 0.3), (cx + hw * 0.8, cy + hh - 5), (cx - hw * 0.8, cy + hh - 5)])
    src(ctx, hexc("f0c24a"))
    ctx.fill()
    ctx.move_to(cx, cy)
    ctx.line_to(cx, cy + hh * 0.6)
    src(ctx, hexc("e0a21e"))
    ctx.set_line_width(2)
    ctx.stroke()
    ax, ay = w * 0.8, h * 0.5
    poly(ctx, [(ax - 5, ay - 22), (ax + 5, ay - 22), (ax + 5, ay + 2), (ax + 13, ay + 2),
               (ax, ay + 20), (ax - 13, ay + 2), (ax - 5, ay + 2)])
    fill_stroke(ctx, hexc("4f8fd8"), INK, 2.5)


def draw_cart(ctx, w, h):
    # a farm barrow loaded with grain sacks
    rounded_rect(ctx, 8, h * 0.42, w - 20, h * 0.3, 5)
    fill_stroke(ctx, WOOD_T, INK, 2.5)
    for x in (w * 0.35, w * 0.6):
        ctx.move_to(x, h * 0.42)
        ctx.line_to(x, h * 0.72)
    src(ctx, GRAIN)
    ctx.set_line_width(1.4)
    ctx.stroke()
    for (x, y, s) in ((w * 0.32, h * 0.3, 1.0), (w * 0.58, h * 0.26, 1.1)):
        ellipse(ctx, x, y, 14 * s, 13 * s)
        fill_stroke(ctx, hexc("e8d3a4"), INK, 2)
        ctx.move_to(x - 5, y - 12 * s)
        ctx.line_to(x + 5, y - 12 * s)
        src(ctx, INK)
        ctx.set_line_width(2)
        ctx.stroke()
    ctx.move_to(w - 12, h * 0.5)
    ctx.line_to(w - 2, h * 0.34)
    src(ctx, INK)
    ctx.set_line_width(4)
    ctx.stroke()
    for x in (w * 0.25, w * 0.7):
        ctx.arc(x, h * 0.8, 9, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("6b4a2e"), INK, 2)
        ctx.arc(x, h * 0.8, 3, 0, 2 * math.pi)
        src(ctx, hexc("d9d4c8"))
        ctx.fill()


# ---------------------------------------------------------------- hands and locks

GLOVE, GLOVE_SH = hexc("ffffff"), hexc("d6d9e0")


def draw_thumb_up(ctx, w, h):
    """leftHand: a left hand, thumb up: this slot holds the power-up."""
    # cuff
    rounded_rect(ctx, w * 0.12, h * 0.66, w * 0.5, h * 0.28, 6)
    fill_stroke(ctx, hexc("4f8fd8"), INK, 2.5)
    # fist
    rounded_rect(ctx, w * 0.1, h * 0.34, w * 0.62, h * 0.38, 12)
    fill_stroke(ctx, GLOVE, INK, 2.5)
    for i in range(3):
        yy = h * (0.43 + i * 0.09)
        ctx.move_to(w * 0.12, yy)
        ctx.line_to(w * 0.45, yy)
    src(ctx, GLOVE_SH)
    ctx.set_line_width(2)
    ctx.stroke()
    # thumb
    ctx.move_to(w * 0.5, h * 0.38)
    ctx.curve_to(w * 0.5, h * 0.18, w * 0.56, h * 0.05, w * 0.68, h * 0.06)
    ctx.curve_to(w * 0.8, h * 0.07, w * 0.8, h * 0.22, w * 0.74, h * 0.4)
    ctx.close_path()
    fill_stroke(ctx, GLOVE, INK, 2.5)


def draw_open_hand(ctx, w, h):
    """rightHand: an open right hand, waiting: this slot is free."""
    rounded_rect(ctx, w * 0.3, h * 0.72, w * 0.44, h * 0.24, 6)
    fill_stroke(ctx, hexc("4f8fd8"), INK, 2.5)
    # fingers
    for (x, top) in ((0.3, 0.12), (0.45, 0.04), (0.6, 0.08), (0.74, 0.2)):
        rounded_rect(ctx, w * x - 6, h * top, 12, h * 0.5, 6)
        fill_stroke(ctx, GLOVE, INK, 2.3)
    # thumb out to the left
    ctx.save()
    ctx.translate(w * 0.22, h * 0.52)
    ctx.rotate(-0.7)
    rounded_rect(ctx, -6, -18, 12, 28, 6)
    fill_stroke(ctx, GLOVE, INK, 2.3)
    ctx.restore()
    # palm
    rounded_rect(ctx, w * 0.22, h * 0.4, w * 0.6, h * 0.36, 12)
    fill_stroke(ctx, GLOVE, INK, 2.5)
    ctx.move_to(w * 0.34, h * 0.5)
    ctx.curve_to(w * 0.44, h * 0.6, w * 0.6, h * 0.6, w * 0.7, h * 0.5)
    src(ctx, GLOVE_SH)
    ctx.set_line_width(2)
    ctx.stroke()


def draw_lock(ctx, w, h, open_):
    bx, by, bw, bh = w * 0.12, h * 0.44, w * 0.76, h * 0.5
    # shackle; the open one is lifted and swung out round its right leg
    cx = w / 2.0
    r = bw * 0.3
    ctx.save()
    if open_:
        ctx.translate(cx + r, by)
        ctx.rotate(-0.45)
        ctx.translate(-(cx + r), -by - 5)
    ctx.move_to(cx - r, by + 2)
    ctx.line_to(cx - r, by - h * 0.1)
    ctx.arc(cx, by - h * 0.1, r, math.pi, 2 * math.pi)
    ctx.line_to(cx + r, by + 2)
    src(ctx, INK)
    ctx.set_line_width(10)
    ctx.stroke_preserve()
    src(ctx, hexc("c9ccd4"))
    ctx.set_line_width(5.5)
    ctx.stroke()
    ctx.restore()
    rounded_rect(ctx, bx, by, bw, bh, 8)
    ctx.set_source(vgrad(by, by + bh, [(0, hexc("ffe27a")), (1, hexc("d8961a"))]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.arc(cx, by + bh * 0.42, 5, 0, 2 * math.pi)
    src(ctx, INK)
    ctx.fill()
    poly(ctx, [(cx - 2.5, by + bh * 0.45), (cx + 2.5, by + bh * 0.45), (cx + 3.5, by + bh * 0.78),
               (cx - 3.5, by + bh * 0.78)])
    ctx.fill()
    rounded_rect(ctx, bx + 5, by + 4, bw * 0.3, 5, 2.5)
    src(ctx, hexc("ffffff"), 0.5)
    ctx.fill()
    if open_:
        ctx.arc(w * 0.8, h * 0.16, 4, 0, 2 * math.pi)
        src(ctx, hexc("fff6b0"))
        ctx.fill()


# ---------------------------------------------------------------- banners, arrow, ribbon

def draw_arrow(ctx, w, h):
    """Points up; the screens turn it to point left or right."""
    pts = [(w / 2.0, 3), (w - 4, h - 10), (w - 30, h - 4), (w / 2.0, h * 0.42), (30, h - 4), (4, h - 10)]
    poly(ctx, pts)
    ctx.set_source(vgrad(0, h, [(0, hexc("ffe27a")), (1, hexc("e0741e"))]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.set_line_join(1)
    ctx.stroke()
    poly(ctx, [(w / 2.0, 10), (w - 22, h - 14), (w - 28, h - 12), (w / 2.0, 16)])
    src(ctx, hexc("ffffff"), 0.45)
    ctx.fill()


def ribbon(ctx, w, h, colour=hexc("e4432f"), dark=hexc("a02818"), tails=True):
    t = h * 0.32 if tails else 0
    if tails:
        for s in (-1, 1):
            x = w / 2.0 + s * (w / 2.0 - 2)
            xi = w / 2.0 + s * (w / 2.0 - t * 1.6)
            poly(ctx, [(x, h * 0.3), (xi, h * 0.3), (xi, h - 2), (x, h - 2), (x - s * t * 0.6, h * 0.65)])
            fill_stroke(ctx, dark, INK, 2.5)
    x0, x1 = t * 1.1, w - t * 1.1
    ctx.move_to(x0, 3)
    ctx.curve_to(w * 0.35, 8, w * 0.65, 8, x1, 3)
    ctx.line_to(x1, h - t - 4)
    ctx.curve_to(w * 0.65, h - t + 1, w * 0.35, h - t + 1, x0, h - t - 4)
    ctx.close_path()
    ctx.set_source(vgrad(0, h, [(0, lighter(colour, 0.2)), (1, colour)]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()


def draw_promo(ctx, w, h):
    # a plain sash for the card's "Free!": the screen writes the word
    poly(ctx, [(2, h - 3), (h * 0.7, 3), (w - h * 0.7, 3), (w - 2, h - 3)])
    ctx.set_source(vgrad(0, h, [(0, hexc("ff6a52")), (1, hexc("d03a2a"))]))
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(2.5)
    ctx.set_line_join(1)
    ctx.stroke()
    ctx.set_dash([5, 4])
    ctx.move_to(h * 0.7 + 3, 8)
    ctx.line_to(w - h * 0.7 - 3, 8)
    ctx.move_to(10, h - 8)
    ctx.line_to(w - 10, h - 8)
    src(ctx, hexc("ffe0d0"), 0.9)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.set_dash([])


def draw_level_banner(ctx, w, h):
    ribbon(ctx, w, h)
    t = h * 0.32
    g = rng("level-banner")
    # feathers tucked behind the ribbon ends hint at the burst to come
    lettering(ctx, "Next wave!", w / 2.0, (h - t) / 2.0 + 2, w - t * 2.2 - 40, (h - t) * 0.66,
              hexc("fff6e0"), hexc("4a1008"), outline=3, shadow=hexc("000000", 0.3))
    for (x, y) in ((t * 1.1 + 14, (h - t) / 2.0), (w - t * 1.1 - 14, (h - t) / 2.0)):
        poly(ctx, [(x, y - 9), (x + 3, y - 3), (x + 9, y - 2), (x + 4, y + 2), (x + 6, y + 8),
                   (x, y + 4), (x - 6, y + 8), (x - 4, y + 2), (x - 9, y - 2), (x - 3, y - 3)])
        fill_stroke(ctx, hexc("ffe27a"), INK, 1.5)


def draw_get_more(ctx, w, h):
    """Shown turned by -90 degrees; drawn here as it reads on screen."""
    wood_board(ctx, 2, 2, w - 4, h - 4, r=14, border=10, key="getmore")
    draw_seed(ctx, "yellowSeed", 34, 41, 16, h / 2.0 - 20)
    lettering(ctx, "Get more grains", w / 2.0 + 18, h / 2.0, w - 80, h * 0.5,
              hexc("3f9a2c"), None, outline=0)


# ---------------------------------------------------------------- fox head

def draw_foxhead(ctx, w, h):
    """The messenger fox, looking left; the bubble shows it mirrored."""
    fur, fur_d, cream = hexc("ea7a2c"), hexc("b8521c"), hexc("fff2de")
    cx, cy = w * 0.52, h * 0.56
    # ears
    for s in (-1, 1):
        ex = cx + s * 34
        poly(ctx, [(ex - 18, cy - 30), (ex + s * 10, cy - 68), (ex + 18, cy - 24)])
        fill_stroke(ctx, fur, INK, 3)
        poly(ctx, [(ex - 9, cy - 32), (ex + s * 7, cy - 56), (ex + 10, cy - 30)])
        src(ctx, hexc("3a2616"))
        ctx.fill()
    # head with cheek tufts
    ctx.move_to(cx - 52, cy - 8)
    ctx.curve_to(cx - 52, cy - 44, cx + 52, cy - 44, cx + 52, cy - 8)
    ctx.line_to(cx + 62, cy + 12)
    ctx.line_to(cx + 46, cy + 16)
    ctx.line_to(cx + 50, cy + 28)
    ctx.curve_to(cx + 30, cy + 46, cx - 30, cy + 46, cx - 50, cy + 28)
    ctx.line_to(cx - 46, cy + 16)
    ctx.line_to(cx - 62, cy + 12)
    ctx.close_path()
    fill_stroke(ctx, fur, INK, 3)
    # muzzle pointing left
    ctx.move_to(cx - 8, cy + 2)
    ctx.curve_to(cx - 30, cy - 4, cx - 58, cy + 10, cx - 60, cy + 20)
    ctx.curve_to(cx - 50, cy + 36, cx - 10, cy + 44, cx + 14, cy + 34)
    ctx.curve_to(cx + 18, cy + 20, cx + 10, cy + 6, cx - 8, cy + 2)
    ctx.close_path()
    fill_stroke(ctx, cream, INK, 3)
    ellipse(ctx, cx - 58, cy + 17, 8, 6.5)
    fill_stroke(ctx, hexc("2a1a10"), INK, 1.5)
    ellipse(ctx, cx - 61, cy + 14, 2.5, 1.6)
    src(ctx, hexc("ffffff"), 0.8)
    ctx.fill()
    # smile
    ctx.move_to(cx - 46, cy + 28)
    ctx.curve_to(cx - 36, cy + 36, cx - 22, cy + 34, cx - 14, cy + 26)
    src(ctx, INK)
    ctx.set_line_width(2.5)
    ctx.stroke()
    # eyes looking left, one winking brow
    for (ex, ey) in ((cx - 22, cy - 14), (cx + 16, cy - 16)):
        ellipse(ctx, ex, ey, 8, 10)
        fill_stroke(ctx, hexc("ffffff"), INK, 2.2)
        ellipse(ctx, ex - 3, ey + 1, 4.5, 6)
        src(ctx, hexc("2a1a10"))
        ctx.fill()
        ctx.arc(ex - 4.5, ey - 2, 1.6, 0, 2 * math.pi)
        src(ctx, hexc("ffffff"))
        ctx.fill()
    for (ex, ey, a) in ((cx - 22, cy - 30, -0.2), (cx + 16, cy - 32, 0.15)):
        ctx.save()
        ctx.translate(ex, ey)
        ctx.rotate(a)
        ctx.move_to(-8, 0)
        ctx.curve_to(-3, -3, 3, -3, 8, 0)
        ctx.restore()
    src(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    # the neck scarf of the game's foxes
    ctx.move_to(cx - 40, cy + 40)
    ctx.curve_to(cx - 10, cy + 54, cx + 26, cy + 52, cx + 46, cy + 36)
    ctx.line_to(cx + 50, cy + 50)
    ctx.curve_to(cx + 28, cy + 64, cx - 14, cy + 66, cx - 42, cy + 54)
    ctx.close_path()
    fill_stroke(ctx, hexc("2cc6e8"), INK, 2.5)
    poly(ctx, [(cx + 30, cy + 52), (cx + 46, cy + 66), (cx + 34, cy + 68), (cx + 24, cy + 56)])
    fill_stroke(ctx, hexc("e2369e"), INK, 2)


# ---------------------------------------------------------------- extras

def draw_grain_sack(ctx, w, h):
    ctx.move_to(w * 0.3, h * 0.2)
    ctx.curve_to(w * 0.05, h * 0.4, w * 0.02, h * 0.95, w * 0.5, h * 0.95)
    ctx.curve_to(w * 0.98, h * 0.95, w * 0.95, h * 0.4, w * 0.7, h * 0.2)
    ctx.close_path()
    fill_stroke(ctx, hexc("e8d3a4"), INK, 3)
    ctx.move_to(w * 0.3, h * 0.2)
    ctx.curve_to(w * 0.35, h * 0.05, w * 0.65, h * 0.05, w * 0.7, h * 0.2)
    fill_stroke(ctx, hexc("d9bd86"), INK, 2.5)
    ctx.move_to(w * 0.28, h * 0.22)
    ctx.line_to(w * 0.72, h * 0.22)
    src(ctx, hexc("c0533a"))
    ctx.set_line_width(4)
    ctx.stroke()
    draw_seed(ctx, "yellowSeed", 30, 36, w * 0.5 - 15, h * 0.48)
    for (x, y) in ((w * 0.45, h * 0.1), (w * 0.56, h * 0.08)):
        ellipse(ctx, x, y, 3, 4)
        fill_stroke(ctx, hexc("ffe066"), INK, 1)


def draw_grain_pile(ctx, w, h):
    ctx.move_to(4, h - 4)
    ctx.curve_to(w * 0.25, h * 0.2, w * 0.75, h * 0.2, w - 4, h - 4)
    ctx.close_path()
    fill_stroke(ctx, hexc("f2cf5a"), INK, 2.5)
    g = rng("pile")
    for _ in range(22):
        x = g.uniform(w * 0.15, w * 0.85)
        top = h - 4 - (h * 0.62) * (1 - abs(x - w / 2.0) / (w / 2.0)) ** 0.8
        y = g.uniform(top + 5, h - 8)
        ellipse(ctx, x, y, 3.5, 4.5, g.uniform(-1, 1))
        fill_stroke(ctx, hexc("ffe066"), hexc("b07a1a"), 1)


def draw_price_tag(ctx, w, h):
    poly(ctx, [(14, 3), (w - 4, 3), (w - 4, h - 3), (14, h - 3), (3, h / 2.0)])
    fill_stroke(ctx, CREAM, INK, 2.5)
    ctx.arc(14, h / 2.0, 3.5, 0, 2 * math.pi)
    fill_stroke(ctx, WOOD_B, INK, 1.5)
    rounded_rect(ctx, 22, 9, w - 32, h - 18, 4)
    src(ctx, CREAM_EDGE, 0.6)
    ctx.set_line_width(1.5)
    ctx.stroke()


def draw_sparkle(ctx, w, h):
    cx, cy = w / 2.0, h / 2.0
    r = min(w, h) / 2.0 - 2
    poly(ctx, [(cx, cy - r), (cx + r * 0.22, cy - r * 0.22), (cx + r, cy), (cx + r * 0.22, cy + r * 0.22),
               (cx, cy + r), (cx - r * 0.22, cy + r * 0.22), (cx - r, cy), (cx - r * 0.22, cy - r * 0.22)])
    fill_stroke(ctx, hexc("fff3a0"), hexc("c98a12"), 2)


# ---------------------------------------------------------------- the sheet

def _frame(name, w, h, draw, pin=None):
    f = dict(name=name, w=w, h=h, draw=draw)
    if pin:
        f["pin"] = pin
    return f


def store_frames():
    brown_draw, bw, bh = rotated(lambda ctx: wood_board(ctx, 2, 2, 206, 60, r=14, border=9,
                                                        key="brownBoard"), 210, 64, -90)
    more_draw, mw, mh = rotated(lambda ctx: draw_get_more(ctx, 270, 76), 270, 76, -90)
    seed = lambda kind: (lambda ctx: draw_seed(ctx, kind, 34, 41))
    return [
        _frame("bigBoard", 443, 274, plain("big", 443, 274, r=16, border=18), pin=(2, 0)),
        _frame("circleBoard", 104, 104, plain("round", 104, 104)),
        _frame("mediumBoard", 104, 104, plain("square", 104, 104, r=12, border=11)),
        _frame("longBoard", 420, 80, plain("long", 420, 80, r=14, border=12)),
        _frame("smallBoard", 92, 92, plain("small", 92, 92, r=12, border=10)),
        _frame("youHave", 180, 54, word_label("You have", 180, 54)),
        _frame("cash", 80, 80, lambda ctx: draw_cash(ctx, 80, 80)),
        _frame("cdd", 80, 80, lambda ctx: draw_cdd(ctx, 80, 80)),
        _frame("cart", 90, 76, lambda ctx: draw_cart(ctx, 90, 76)),
        _frame("gooseSquadronIcon", 80, 80, lambda ctx: draw_goose_squadron(ctx, 80, 80)),
        _frame("bulletTimeIcon", 80, 80, lambda ctx: draw_bullet_time(ctx, 80, 80)),
        _frame("leftHand", 64, 76, lambda ctx: draw_thumb_up(ctx, 64, 76)),
        _frame("seed", 34, 41, seed("seed")),
        _frame("frenzyIcon", 80, 80, lambda ctx: draw_frenzy(ctx, 80, 80)),
        _frame("henGuardIcon", 80, 80, lambda ctx: draw_hen_guard(ctx, 80, 80)),
        _frame("nukeIcon", 80, 80, lambda ctx: draw_nuke(ctx, 80, 80)),
        _frame("unlock", 160, 58, lettered_button("Unlock", 160, 58, "orange")),
        _frame("levelUp", 160, 58, lettered_button("Level up", 160, 58, "green")),
        _frame("blackSeed", 34, 41, seed("blackSeed")),
        _frame("brownSeed", 34, 41, seed("brownSeed")),
        _frame("yellowSeed", 34, 41, seed("yellowSeed")),
        _frame("backBtn", 84, 84, round_button(84, 84, "wood", "left")),
        _frame("nextBtn", 84, 84, round_button(84, 84, "green", "right")),
        _frame("rightHand", 64, 76, lambda ctx: draw_open_hand(ctx, 64, 76)),
        _frame("bigLongBoard", 600, 110, plain("biglong", 600, 110, r=16, border=14)),
        _frame("brownBoard", bw, bh, brown_draw),
        _frame("getMoreBoard", mw, mh, more_draw),
        _frame("titleBoard", 264, 66, plain("title", 264, 66, r=12, border=9)),
        _frame("objectBoard", 235, 217, plain("object", 235, 217, r=14, border=13)),
        _frame("priceBoard", 227, 69, plain("price", 227, 69, r=12, border=9)),
        _frame("coins", 42, 28, lambda ctx: draw_coins(ctx, 42, 28)),
        _frame("arrow", 127, 52, lambda ctx: draw_arrow(ctx, 127, 52)),
        _frame("promo", 161, 49, lambda ctx: draw_promo(ctx, 161, 49)),
        _frame("unlocker", 58, 70, lambda ctx: draw_lock(ctx, 58, 70, True)),
        _frame("locker", 58, 70, lambda ctx: draw_lock(ctx, 58, 70, False)),
        _frame("level", 380, 110, lambda ctx: draw_level_banner(ctx, 380, 110)),
        _frame("leftSlotText", 150, 50, word_label("Left slot", 150, 50)),
        _frame("rightSlotText", 150, 50, word_label("Right slot", 150, 50)),
        _frame("foxhead", 150, 140, lambda ctx: draw_foxhead(ctx, 150, 140)),
        _frame("okbutton", 96, 48, lettered_button("OK", 96, 48, "green")),
        _frame("nothanks", 170, 52, lettered_button("No thanks", 170, 52, "grey")),
        _frame("cancel", 44, 44, round_button(44, 44, "red", "x")),
        _frame("play", 170, 70, lettered_button("Play", 170, 70, "green", icon="play")),
        # seven more of the shop's own, not drawn by any screen yet
        _frame("grainSack", 90, 100, lambda ctx: draw_grain_sack(ctx, 90, 100)),
        _frame("grainPile", 110, 60, lambda ctx: draw_grain_pile(ctx, 110, 60)),
        _frame("priceTag", 80, 50, lambda ctx: draw_price_tag(ctx, 80, 50)),
        _frame("sparkle", 40, 40, lambda ctx: draw_sparkle(ctx, 40, 40)),
        _frame("checkMark", 50, 50, round_button(50, 50, "green", "check")),
        _frame("coinStack", 60, 60, lambda ctx: draw_coin_stack(ctx, 60, 60)),
        _frame("shopSign", 220, 80, lambda ctx: (wood_board(ctx, 2, 2, 216, 76, r=14, border=10,
                                                            key="shop"),
                                                 lettering(ctx, "Shop", 110, 40, 160, 44,
                                                           hexc("c0533a"), None, outline=0))),
    ]
