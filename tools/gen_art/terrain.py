"""The play field of each world and the terrain mask that goes with it.

The game draws the field twice: once under the actors and once over them,
cut by graph/terenmaska.png. One mask serves all four worlds, so every world
paints its covering props (fence, tufts, bushes near the edges) inside the
same silhouettes. Those silhouettes live here, once, and both the field art
and the mask are made from them.
"""

import math

import cairo

from common import (hexc, mix, lighter, darker, src, rng, ellipse, poly,
                    fill_stroke, rgrad, vgrad, rounded_rect, pal)

W, H = 960, 640
HEN_X, HEN_Y = 463, 303

# ---------------------------------------------------------------- silhouettes

FENCES = [(118, 392), (566, 842)]     # x ranges of the top fence
POST_STEP = 46
POST_W = 14
POST_TOP, POST_BOTTOM = 4, 60
RAILS = [(20, 28), (40, 48)]           # y ranges of the rails


def _posts(x0, x1):
    n = int((x1 - x0) // POST_STEP)
    return [x0 + i * POST_STEP for i in range(n + 1)]


# bushes: list of lumps (cx, cy, r)
def _bush(cx, cy, r, key):
    g = rng("bush", key)
    lumps = [(cx, cy, r * 0.72)]
    for i in range(6):
        a = i * math.pi / 3 + g.uniform(-0.3, 0.3)
        d = r * g.uniform(0.38, 0.5)
        lumps.append((cx + d * math.cos(a), cy + d * math.sin(a), r * g.uniform(0.42, 0.55)))
    return lumps


BUSHES = [_bush(*b) for b in [
    (38, 622, 62, 1), (922, 618, 66, 2), (-6, 128, 56, 3), (-10, 352, 50, 4),
    (972, 468, 58, 5), (960, 40, 52, 6), (8, 8, 48, 7)]]

# tufts: (x of base centre, y of base, width, height, key)
TUFTS = [
    (182, 642, 54, 40, 1), (268, 644, 40, 30, 2), (352, 642, 58, 42, 3),
    (438, 646, 44, 30, 4), (530, 642, 56, 40, 5), (620, 644, 44, 32, 6),
    (708, 642, 58, 42, 7), (800, 646, 46, 30, 8),
    (40, 522, 46, 34, 9), (34, 250, 40, 30, 10), (930, 190, 44, 32, 11),
    (244, 160, 40, 28, 12), (712, 512, 44, 30, 13), (176, 430, 38, 28, 14),
    (788, 214, 38, 26, 15), (930, 560, 40, 30, 16), (96, 64, 40, 28, 17),
]


def _tuft_blades(t):
    x, y, w, h, key = t
    g = rng("tuft", key)
    n = 7
    blades = []
    for i in range(n):
        u = (i + 0.5) / n - 0.5
        bx = x + u * w * 0.8
        hh = h * (1.0 - abs(u) * 0.9) * g.uniform(0.8, 1.05)
        lean = u * w * 0.5 + g.uniform(-4, 4)
        bw = w / n * 1.5
        blades.append((bx, y, bw, hh, lean))
    return blades


def tuft_path(ctx, t):
    x, y, w, h, key = t
    for bx, by, bw, hh, lean in _tuft_blades(t):
        ctx.move_to(bx - bw / 2, by)
        ctx.curve_to(bx - bw / 3, by - hh * 0.5, bx + lean * 0.6, by - hh * 0.8, bx + lean, by - hh)
        ctx.curve_to(bx + lean * 0.4, by - hh * 0.6, bx + bw / 3, by - hh * 0.4, bx + bw / 2, by)
        ctx.close_path()
    ellipse(ctx, x, y, w * 0.46, h * 0.18)


def bush_path(ctx, lumps):
    for cx, cy, r in lumps:
        ctx.new_sub_path()
        ctx.arc(cx, cy, r, 0, 2 * math.pi)


def post_path(ctx, x):
    poly(ctx, [(x, POST_BOTTOM), (x, POST_TOP + 9), (x + POST_W / 2, POST_TOP),
               (x + POST_W, POST_TOP + 9), (x + POST_W, POST_BOTTOM)])


def rail_path(ctx, x0, x1, y0, y1):
    ctx.rectangle(x0, y0, x1 - x0 + POST_W, y1 - y0)


def cover_path(ctx):
    """Every covering prop of the field as one path (union)."""
    for x0, x1 in FENCES:
        for y0, y1 in RAILS:
            rail_path(ctx, x0, x1, y0, y1)
        for x in _posts(x0, x1):
            post_path(ctx, x)
    for t in TUFTS:
        tuft_path(ctx, t)
    for b in BUSHES:
        bush_path(ctx, b)


def draw_mask(ctx):
    """White where the terrain covers the actors, black elsewhere."""
    ctx.set_source_rgba(0, 0, 0, 0)
    ctx.paint()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    ctx.set_source_rgba(1, 1, 1, 1)
    cover_path(ctx)
    ctx.fill()
    # the props' outlines stand a little outside their shapes; cover them too
    cover_path(ctx)
    ctx.set_line_width(4)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


# ---------------------------------------------------------------- props per world

def _draw_fence(ctx, world):
    p = pal(world)
    ink = p["ink"]
    if world == "":
        wood, wood_d, cap = hexc("f2ead8"), hexc("c9b89a"), None
    elif world == "_s":
        wood, wood_d, cap = hexc("d8ae55"), hexc("94702c"), hexc("b86b3a")
    elif world == "_z":
        wood, wood_d, cap = hexc("9a7558"), hexc("6b4e3a"), hexc("ffffff")
    else:
        wood, wood_d, cap = hexc("3a3f4a"), hexc("22262e"), None
    for x0, x1 in FENCES:
        for y0, y1 in RAILS:
            rail_path(ctx, x0, x1, y0, y1)
            fill_stroke(ctx, wood_d if world != "_c" else hexc("2b3038"), ink, 2)
            ctx.rectangle(x0, y0 + 1, x1 - x0 + POST_W, 2)
            src(ctx, lighter(wood, 0.3), 0.7)
            ctx.fill()
            if world == "_s":  # pipe joints
                for x in range(int(x0) + 23, int(x1), POST_STEP):
                    ctx.rectangle(x, y0 - 1, 6, y1 - y0 + 2)
                    fill_stroke(ctx, hexc("b86b3a"), ink, 1.2)
            if world == "_z":
                ctx.save()
                rail_path(ctx, x0, x1, y0, y1)
                ctx.clip()
                for x in range(int(x0), int(x1 + POST_W), 12):
                    ellipse(ctx, x + 6, y0, 8, 3.2)
                src(ctx, hexc("ffffff"))
                ctx.fill()
                ctx.restore()
        for x in _posts(x0, x1):
            post_path(ctx, x)
            fill_stroke(ctx, wood, ink, 2)
            ctx.rectangle(x + POST_W - 5, POST_TOP + 10, 3, POST_BOTTOM - POST_TOP - 12)
            src(ctx, wood_d, 0.8)
            ctx.fill()
            if world == "_s":
                for yy in (24, 44):
                    ctx.arc(x + POST_W / 2, yy, 2.2, 0, 2 * math.pi)
                    fill_stroke(ctx, hexc("f3dc95"), ink, 1)
                poly(ctx, [(x + 1, POST_TOP + 10), (x + POST_W / 2, POST_TOP + 1),
                           (x + POST_W - 1, POST_TOP + 10)])
                fill_stroke(ctx, cap, None, 0)
            elif world == "_z":
                ctx.save()
                post_path(ctx, x)
                ctx.clip()
                ellipse(ctx, x + POST_W / 2, POST_TOP + 6, 9, 8)
                src(ctx, cap)
                ctx.fill()
                ctx.restore()
            elif world == "_c":
                ctx.arc(x + POST_W / 2, POST_TOP + 14, 2.0, 0, 2 * math.pi)
                src(ctx, hexc("6b7486"))
                ctx.fill()


def _draw_tuft(ctx, t, world):
    p = pal(world)
    ink = p["ink"]
    if world == "":
        cols = [hexc("4f9a2c"), hexc("6cb83a"), hexc("8fd052")]
    elif world == "_s":
        cols = [hexc("8c6a2e"), hexc("b18a3e"), hexc("d3b060")]
    elif world == "_z":
        cols = [hexc("6f8a5a"), hexc("8aa872"), hexc("b7c9a4")]
    else:
        cols = [hexc("3e5a4e"), hexc("567a68"), hexc("7da08b")]
    x, y, w, h, key = t
    blades = _tuft_blades(t)
    ellipse(ctx, x, y, w * 0.46, h * 0.18)
    fill_stroke(ctx, cols[0], ink, 1.6)
    for i, (bx, by, bw, hh, lean) in enumerate(blades):
        ctx.move_to(bx - bw / 2, by)
        ctx.curve_to(bx - bw / 3, by - hh * 0.5, bx + lean * 0.6, by - hh * 0.8, bx + lean, by - hh)
        ctx.curve_to(bx + lean * 0.4, by - hh * 0.6, bx + bw / 3, by - hh * 0.4, bx + bw / 2, by)
        ctx.close_path()
        fill_stroke(ctx, cols[i % 3], ink, 1.4)
    if world == "_z":
        ctx.save()
        tuft_path(ctx, t)
        ctx.clip()
        ellipse(ctx, x, y - 2, w * 0.5, h * 0.28)
        src(ctx, hexc("ffffff"))
        ctx.fill()
        ctx.restore()


def _gear_path(ctx, cx, cy, r, teeth, inner=0.78, phase=0.0):
    pts = []
    for i in range(teeth * 4):
        a = phase + i * 2 * math.pi / (teeth * 4)
        rr = r if (i % 4) in (1, 2) else r * inner
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    poly(ctx, pts)


def _draw_bush(ctx, lumps, world, key):
    p = pal(world)
    ink = p["ink"]
    g = rng("bushart", key, world)
    if world == "":
        base, hi, dot = hexc("3f8a2a"), hexc("66b23e"), hexc("e5483a")
    elif world == "_s":
        base, hi, dot = hexc("9a5a2e"), hexc("c9873f"), hexc("f0d27a")
    elif world == "_z":
        base, hi, dot = hexc("e6f0f8"), hexc("ffffff"), hexc("2f6b5a")
    else:
        base, hi, dot = hexc("1e2e2c"), hexc("2f4844"), hexc("d8f5b8")
    # outline of the whole clump first, then the lumps without inner lines
    bush_path(ctx, lumps)
    src(ctx, ink)
    ctx.set_line_width(4)
    ctx.stroke()
    bush_path(ctx, lumps)
    src(ctx, base)
    ctx.fill()
    ctx.save()
    bush_path(ctx, lumps)
    ctx.clip()
    for cx, cy, r in lumps:
        if world == "_s":
            _gear_path(ctx, cx, cy, r * 0.95, 9, 0.82, g.uniform(0, 1))
            fill_stroke(ctx, mix(base, hi, g.uniform(0.2, 0.8)), ink, 1.6)
            ctx.arc(cx, cy, r * 0.3, 0, 2 * math.pi)
            fill_stroke(ctx, darker(base, 0.3), ink, 1.4)
        else:
            ellipse(ctx, cx - r * 0.2, cy - r * 0.25, r * 0.62, r * 0.5)
            src(ctx, hi, 0.8)
            ctx.fill()
            if world == "_z":
                ctx.arc(cx + r * 0.25, cy + r * 0.45, r * 0.42, 0, 2 * math.pi)
                src(ctx, hexc("b9d3e8"), 0.6)
                ctx.fill()
    if world == "_z":
        for _ in range(14):
            cx, cy, r = lumps[g.randrange(len(lumps))]
            a = g.uniform(0, 2 * math.pi)
            d = g.uniform(0, r * 0.8)
            ellipse(ctx, cx + d * math.cos(a), cy + d * math.sin(a), 5, 3, a)
            src(ctx, hexc("3a7562"))
            ctx.fill()
    elif world in ("", "_c"):
        for _ in range(12):
            cx, cy, r = lumps[g.randrange(len(lumps))]
            a = g.uniform(0, 2 * math.pi)
            d = g.uniform(0, r * 0.75)
            ctx.arc(cx + d * math.cos(a), cy + d * math.sin(a), 3.2 if world == "" else 2.2,
                    0, 2 * math.pi)
            if world == "":
                fill_stroke(ctx, dot, ink, 1)
            else:
                src(ctx, dot, 0.9)
                ctx.fill()
    ctx.restore()


def draw_covers(ctx, world):
    _draw_fence(ctx, world)
    for i, b in enumerate(BUSHES):
        _draw_bush(ctx, b, world, i)
    for t in TUFTS:
        _draw_tuft(ctx, t, world)


# ---------------------------------------------------------------- ground per world

def _blades(ctx, g, n, cols, area, length=(5, 10), alpha=0.7, avoid=None):
    x0, y0, x1, y1 = area
    ctx.set_line_width(1.3)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for _ in range(n):
        x = g.uniform(x0, x1)
        y = g.uniform(y0, y1)
        if avoid and avoid(x, y):
            continue
        l = g.uniform(*length)
        a = -math.pi / 2 + g.uniform(-0.5, 0.5)
        ctx.move_to(x, y)
        ctx.line_to(x + l * math.cos(a), y + l * math.sin(a))
        src(ctx, cols[g.randrange(len(cols))], alpha)
        ctx.stroke()


def _in_yard(x, y, rx=205, ry=160):
    return ((x - HEN_X) / rx) ** 2 + ((y - HEN_Y) / ry) ** 2 < 1.0


def _yard_path(ctx, rx, ry):
    ellipse(ctx, HEN_X, HEN_Y, rx, ry)


def _path_to_right(ctx, half):
    """The track from the yard to the right edge, the foxes' way out."""
    ctx.move_to(HEN_X + 120, HEN_Y - half)
    ctx.curve_to(640, HEN_Y - half - 10, 760, 360 - half, 962, 340 - half)
    ctx.line_to(962, 340 + half)
    ctx.curve_to(760, 360 + half, 640, HEN_Y + half - 10, HEN_X + 120, HEN_Y + half)
    ctx.close_path()


def _flower(ctx, x, y, r, petal, centre, ink):
    for i in range(5):
        a = i * 2 * math.pi / 5
        ctx.arc(x + r * math.cos(a), y + r * math.sin(a), r * 0.75, 0, 2 * math.pi)
        src(ctx, petal)
        ctx.fill()
    ctx.arc(x, y, r * 0.6, 0, 2 * math.pi)
    src(ctx, centre)
    ctx.fill()


def _stone(ctx, x, y, rx, ry, col, ink, g):
    ellipse(ctx, x, y, rx, ry, g.uniform(-0.4, 0.4))
    fill_stroke(ctx, col, ink, 1.5)
    ellipse(ctx, x - rx * 0.25, y - ry * 0.3, rx * 0.45, ry * 0.3)
    src(ctx, lighter(col, 0.35), 0.8)
    ctx.fill()


def _ground_classic(ctx):
    p = pal("")
    ink = p["ink"]
    g = rng("ground", "")
    ctx.set_source(vgrad(0, H, [(0, hexc("8ccc50")), (1, hexc("6fb83e"))]))
    ctx.paint()
    for _ in range(70):  # mottled meadow
        ellipse(ctx, g.uniform(0, W), g.uniform(0, H), g.uniform(30, 90), g.uniform(16, 40))
        src(ctx, hexc("a3da66") if g.random() < 0.5 else hexc("5ea532"), 0.22)
        ctx.fill()
    # yard of trodden earth and the track out
    _path_to_right(ctx, 34)
    src(ctx, p["dirt2"])
    ctx.fill()
    _yard_path(ctx, 200, 156)
    src(ctx, p["dirt2"])
    ctx.fill()
    _path_to_right(ctx, 28)
    src(ctx, p["dirt"])
    ctx.fill()
    _yard_path(ctx, 192, 148)
    ctx.set_source(rgrad(HEN_X, HEN_Y, 20, 200, [(0, hexc("e8cc92")), (1, p["dirt"])]))
    ctx.fill()
    for _ in range(90):  # pebbles and scratch marks
        a = g.uniform(0, 2 * math.pi)
        d = g.uniform(0.2, 0.95)
        x, y = HEN_X + 185 * d * math.cos(a), HEN_Y + 140 * d * math.sin(a)
        ellipse(ctx, x, y, g.uniform(1.5, 3.5), g.uniform(1, 2.5))
        src(ctx, hexc("b08a52") if g.random() < 0.6 else hexc("f0dcaa"), 0.8)
        ctx.fill()
    for _ in range(26):  # hen footprints
        a = g.uniform(0, 2 * math.pi)
        d = g.uniform(0.45, 0.9)
        x, y = HEN_X + 185 * d * math.cos(a), HEN_Y + 140 * d * math.sin(a)
        r = g.uniform(0, 2 * math.pi)
        ctx.set_line_width(1.2)
        for da in (-0.5, 0, 0.5):
            ctx.move_to(x, y)
            ctx.line_to(x + 5 * math.cos(r + da), y + 5 * math.sin(r + da))
        src(ctx, hexc("a98352"), 0.8)
        ctx.stroke()
    _blades(ctx, g, 2600, [hexc("4f9a2c"), hexc("a6dc6a"), hexc("5fae36")],
            (0, 0, W, H), avoid=lambda x, y: _in_yard(x, y, 206, 162))
    # a pond, a hay bale and flower patches
    ellipse(ctx, 800, 120, 74, 40)
    fill_stroke(ctx, hexc("5fb0d8"), ink, 3)
    ellipse(ctx, 790, 112, 52, 24)
    src(ctx, hexc("8ed0ee"))
    ctx.fill()
    for lx, ly in ((768, 108), (826, 128)):
        ellipse(ctx, lx, ly, 11, 7)
        fill_stroke(ctx, hexc("5fae36"), ink, 1.2)
    ellipse(ctx, 812, 102, 12, 3)
    src(ctx, hexc("ffffff"), 0.7)
    ctx.fill()
    for hx, hy in ((168, 238),):
        rounded_rect(ctx, hx - 38, hy - 24, 76, 48, 10)
        fill_stroke(ctx, hexc("e8c35a"), ink, 3)
        ctx.set_line_width(1.4)
        for i in range(6):
            ctx.move_to(hx - 32 + i * 12, hy - 20)
            ctx.line_to(hx - 28 + i * 12, hy + 20)
        src(ctx, hexc("b8913a"))
        ctx.stroke()
        ctx.rectangle(hx - 38, hy - 4, 76, 6)
        fill_stroke(ctx, hexc("c0533a"), ink, 1.5)
    for (fx, fy) in ((300, 520), (620, 560), (690, 90), (260, 80), (560, 600), (120, 470),
                     (840, 420), (380, 600), (880, 300)):
        for k in range(5):
            _flower(ctx, fx + g.uniform(-22, 22), fy + g.uniform(-14, 14), g.uniform(2.5, 4),
                    [hexc("ffffff"), hexc("ffe04a"), hexc("f6a0c8")][k % 3], hexc("f0b030"), ink)
    for _ in range(10):
        a = g.uniform(0, 2 * math.pi)
        x, y = HEN_X + 215 * math.cos(a) * g.uniform(1.0, 1.6), HEN_Y + 170 * math.sin(a) * g.uniform(1.0, 1.6)
        _stone(ctx, x, y, g.uniform(6, 11), g.uniform(4, 7), hexc("b9b2a4"), ink, g)
    _yard_path(ctx, 200, 156)
    src(ctx, hexc("8a6a3a"), 0.35)
    ctx.set_line_width(3)
    ctx.stroke()


def _ground_steam(ctx):
    p = pal("_s")
    ink = p["ink"]
    g = rng("ground", "_s")
    ctx.set_source(vgrad(0, H, [(0, hexc("6e5a44")), (1, hexc("5a4836"))]))
    ctx.paint()
    # riveted floor plates
    step = 80
    for j in range(0, H // step + 1):
        for i in range(0, W // step + 1):
            x, y = i * step + (j % 2) * 40 - 40, j * step
            rounded_rect(ctx, x + 2, y + 2, step - 4, step - 4, 6)
            t = g.uniform(0, 1)
            src(ctx, mix(hexc("7a6348"), hexc("8b7354"), t))
            ctx.fill_preserve()
            src(ctx, hexc("3c2e20"), 0.6)
            ctx.set_line_width(2)
            ctx.stroke()
            for (rx, ry) in ((8, 8), (step - 8, 8), (8, step - 8), (step - 8, step - 8)):
                ctx.arc(x + rx, y + ry, 2.4, 0, 2 * math.pi)
                src(ctx, hexc("c9a862"))
                ctx.fill()
            if g.random() < 0.25:  # patina
                ellipse(ctx, x + g.uniform(15, 65), y + g.uniform(15, 65), g.uniform(8, 20), g.uniform(5, 12))
                src(ctx, hexc("5f9e8f"), 0.3)
                ctx.fill()
    # the turntable round the hen house
    _path_to_right(ctx, 34)
    src(ctx, hexc("3a2c20"))
    ctx.fill()
    _path_to_right(ctx, 26)
    src(ctx, hexc("4f4236"))
    ctx.fill()
    for x in range(HEN_X + 140, 962, 22):  # rail sleepers of the track out
        yy = HEN_Y + (x - HEN_X - 140) / (962 - HEN_X - 140) * (340 - HEN_Y)
        ctx.rectangle(x, yy - 30, 8, 60)
        src(ctx, hexc("6b4a2e"))
        ctx.fill()
    for off in (-16, 16):
        ctx.move_to(HEN_X + 120, HEN_Y + off)
        ctx.curve_to(640, HEN_Y + off - 10, 760, 360 + off, 962, 340 + off)
        src(ctx, hexc("d8b45e"))
        ctx.set_line_width(4)
        ctx.stroke()
    _gear_path(ctx, HEN_X, HEN_Y, 205, 40, 0.94)
    fill_stroke(ctx, hexc("a8843e"), ink, 3)
    for r, c in ((186, hexc("c9a24a")), (150, hexc("b89140")), (110, hexc("d4b060"))):
        ellipse(ctx, HEN_X, HEN_Y, r, r * 0.98)
        fill_stroke(ctx, c, hexc("6b5024"), 2.5)
    ellipse(ctx, HEN_X, HEN_Y, 186, 182)
    ctx.set_source(rgrad(HEN_X - 60, HEN_Y - 70, 10, 220,
                         [(0, hexc("fff0c0", 0.35)), (1, hexc("fff0c0", 0.0))]))
    ctx.fill()
    for i in range(24):  # rivets round the rim
        a = i * 2 * math.pi / 24
        ctx.arc(HEN_X + 170 * math.cos(a), HEN_Y + 166 * math.sin(a), 3, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("f3dc95"), ink, 1)
    # props: pipes, valves, cogs
    for (x0, y0, x1, y1) in ((0, 470, 150, 470), (150, 470, 150, 560), (820, 60, 820, 260),
                             (820, 260, 960, 260)):
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        src(ctx, ink)
        ctx.set_line_width(18)
        ctx.stroke_preserve()
        src(ctx, hexc("b86b3a"))
        ctx.set_line_width(13)
        ctx.stroke_preserve()
        src(ctx, hexc("e09a5e"))
        ctx.set_line_width(4)
        ctx.stroke()
    for (vx, vy) in ((150, 470), (820, 260)):
        ctx.arc(vx, vy, 16, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("c9a24a"), ink, 2.5)
        for k in range(4):
            a = k * math.pi / 2 + 0.4
            ctx.move_to(vx, vy)
            ctx.line_to(vx + 13 * math.cos(a), vy + 13 * math.sin(a))
        src(ctx, ink)
        ctx.set_line_width(3)
        ctx.stroke()
    for (cx, cy, r, t) in ((250, 110, 34, 10), (300, 150, 20, 8), (700, 560, 30, 10),
                           (110, 360, 22, 8), (870, 420, 26, 9), (600, 90, 18, 7)):
        _gear_path(ctx, cx, cy, r, t, 0.78, g.uniform(0, 1))
        fill_stroke(ctx, hexc("b89140"), ink, 2)
        ctx.arc(cx, cy, r * 0.32, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("5a4836"), ink, 1.5)
    for (sx, sy) in ((150, 560), (820, 60), (420, 560)):  # steam
        for k in range(4):
            ctx.arc(sx + g.uniform(-14, 14), sy - 10 - k * 12, 12 - k * 1.5, 0, 2 * math.pi)
            src(ctx, hexc("f2ece0"), 0.5 - k * 0.08)
            ctx.fill()
    ctx.arc(420, 566, 12, 0, 2 * math.pi)
    fill_stroke(ctx, hexc("4a4038"), ink, 2)
    for _ in range(40):  # scattered bolts
        x, y = g.uniform(0, W), g.uniform(0, H)
        if _in_yard(x, y, 220, 215):
            continue
        poly(ctx, [(x + 3 * math.cos(a), y + 3 * math.sin(a))
                   for a in [k * math.pi / 3 for k in range(6)]])
        src(ctx, hexc("d8c08a"), 0.8)
        ctx.fill()


def _ground_winter(ctx):
    p = pal("_z")
    ink = p["ink"]
    g = rng("ground", "_z")
    ctx.set_source(vgrad(0, H, [(0, hexc("f4f9fd")), (1, hexc("dfeaf4"))]))
    ctx.paint()
    for _ in range(60):  # drifts
        ellipse(ctx, g.uniform(0, W), g.uniform(0, H), g.uniform(40, 110), g.uniform(14, 30))
        src(ctx, hexc("c9dcec"), 0.35)
        ctx.fill()
        ellipse(ctx, g.uniform(0, W), g.uniform(0, H), g.uniform(40, 100), g.uniform(12, 26))
        src(ctx, hexc("ffffff"), 0.6)
        ctx.fill()
    # the trodden track out and the frozen pond round the hen house
    _path_to_right(ctx, 30)
    src(ctx, hexc("cfdeea"))
    ctx.fill()
    for x in range(HEN_X + 150, 962, 26):  # footprints on the track
        yy = HEN_Y + (x - HEN_X - 150) / (962 - HEN_X - 150) * (340 - HEN_Y)
        for dy in (-8, 8):
            ellipse(ctx, x + (dy > 0) * 13, yy + dy, 4, 3)
            src(ctx, hexc("a9c0d4"))
            ctx.fill()
    _yard_path(ctx, 198, 154)
    fill_stroke(ctx, hexc("a8d8ef"), hexc("7fb3d2"), 4)
    _yard_path(ctx, 190, 146)
    ctx.set_source(rgrad(HEN_X - 50, HEN_Y - 40, 10, 210,
                         [(0, hexc("e6f7ff")), (0.6, hexc("bfe5f6")), (1, hexc("9fd2ec"))]))
    ctx.fill()
    ctx.set_line_width(1.4)
    for _ in range(14):  # cracks and gleams in the ice
        a = g.uniform(0, 2 * math.pi)
        d = g.uniform(0.35, 0.85)
        x, y = HEN_X + 190 * d * math.cos(a), HEN_Y + 146 * d * math.sin(a)
        ctx.move_to(x, y)
        for _k in range(3):
            x += g.uniform(-14, 14)
            y += g.uniform(-10, 10)
            ctx.line_to(x, y)
        src(ctx, hexc("ffffff"), 0.9)
        ctx.stroke()
    for _ in range(8):
        a = g.uniform(0, 2 * math.pi)
        x, y = HEN_X + 150 * math.cos(a) * 0.8, HEN_Y + 120 * math.sin(a) * 0.8
        ctx.move_to(x - 14, y + 6)
        ctx.line_to(x + 14, y - 6)
        src(ctx, hexc("ffffff"), 0.8)
        ctx.set_line_width(3)
        ctx.stroke()
    # little pines (seen from above), a snowman and rocks
    for (tx, ty, r) in ((230, 120, 30), (700, 540, 34), (860, 330, 26), (130, 440, 28)):
        ellipse(ctx, tx + r * 0.35, ty + r * 0.45, r * 1.05, r * 0.8)  # its shadow on the snow
        src(ctx, hexc("9db8d0"), 0.55)
        ctx.fill()
        for k, c in enumerate((hexc("2f6b5a"), hexc("3f8a70"), hexc("5aa487"))):
            pts = []
            rr = r * (1 - k * 0.28)
            for i in range(16):
                a = i * 2 * math.pi / 16
                q = rr if i % 2 == 0 else rr * 0.72
                pts.append((tx + q * math.cos(a), ty + q * math.sin(a)))
            poly(ctx, pts)
            fill_stroke(ctx, c, ink, 2 if k == 0 else 1.2)
        for i in range(8):  # snow lying on the boughs
            a = i * 2 * math.pi / 8 + 0.2
            ellipse(ctx, tx + r * 0.62 * math.cos(a), ty + r * 0.62 * math.sin(a), 6, 3.2, a + 1.2)
            src(ctx, hexc("ffffff"))
            ctx.fill()
        ctx.arc(tx, ty, r * 0.16, 0, 2 * math.pi)
        src(ctx, hexc("ffffff"))
        ctx.fill()
    sx, sy = 640, 120
    for r, dy in ((22, 12), (15, -14)):
        ctx.arc(sx, sy + dy, r, 0, 2 * math.pi)
        fill_stroke(ctx, hexc("ffffff"), ink, 2.5)
    poly(ctx, [(sx + 4, sy - 14), (sx + 18, sy - 11), (sx + 4, sy - 10)])
    fill_stroke(ctx, hexc("f08a2a"), ink, 1.2)
    for ex in (-5, 3):
        ctx.arc(sx + ex, sy - 18, 1.8, 0, 2 * math.pi)
        src(ctx, ink)
        ctx.fill()
    ctx.rectangle(sx - 16, sy - 4, 32, 5)
    fill_stroke(ctx, hexc("c8413a"), ink, 1.2)
    for _ in range(8):
        x, y = g.uniform(60, 900), g.uniform(80, 600)
        if _in_yard(x, y, 230, 190):
            continue
        _stone(ctx, x, y, g.uniform(8, 13), g.uniform(5, 8), hexc("8d9aa8"), ink, g)
        ellipse(ctx, x - 2, y - 3, 7, 3)
        src(ctx, hexc("ffffff"))
        ctx.fill()
    for _ in range(160):  # sparkles
        x, y = g.uniform(0, W), g.uniform(0, H)
        ctx.arc(x, y, g.uniform(0.6, 1.5), 0, 2 * math.pi)
        src(ctx, hexc("ffffff"), 0.9)
        ctx.fill()
    for _ in range(120):
        x, y = g.uniform(0, W), g.uniform(0, H)
        ctx.arc(x, y, g.uniform(0.6, 1.3), 0, 2 * math.pi)
        src(ctx, hexc("9fbfdc"), 0.6)
        ctx.fill()


def _gravestone(ctx, x, y, w, h, kind, ink, g):
    if kind == 0:
        ctx.move_to(x - w / 2, y)
        ctx.line_to(x - w / 2, y - h + w / 2)
        ctx.arc(x, y - h + w / 2, w / 2, math.pi, 2 * math.pi)
        ctx.line_to(x + w / 2, y)
        ctx.close_path()
    elif kind == 1:
        a = w * 0.18
        poly(ctx, [(x - a, y), (x - a, y - h * 0.62), (x - w / 2, y - h * 0.62),
                   (x - w / 2, y - h * 0.78), (x - a, y - h * 0.78), (x - a, y - h),
                   (x + a, y - h), (x + a, y - h * 0.78), (x + w / 2, y - h * 0.78),
                   (x + w / 2, y - h * 0.62), (x + a, y - h * 0.62), (x + a, y)])
    else:
        rounded_rect(ctx, x - w / 2, y - h, w, h, 4)
    fill_stroke(ctx, hexc("8a93a0"), ink, 2.5)
    if kind != 1:
        ctx.move_to(x - w * 0.25, y - h * 0.55)
        ctx.line_to(x + w * 0.25, y - h * 0.55)
        ctx.move_to(x - w * 0.2, y - h * 0.4)
        ctx.line_to(x + w * 0.2, y - h * 0.4)
        src(ctx, hexc("5b6370"))
        ctx.set_line_width(1.6)
        ctx.stroke()
    ctx.rectangle(x - w * 0.45, y - h, w * 0.22, h)
    src(ctx, hexc("c4ccd6"), 0.35)
    ctx.fill()
    ellipse(ctx, x, y + 2, w * 0.7, 4)
    src(ctx, hexc("1a2420"), 0.6)
    ctx.fill()


def _ground_cemetery(ctx):
    p = pal("_c")
    ink = p["ink"]
    g = rng("ground", "_c")
    ctx.set_source(vgrad(0, H, [(0, hexc("2a3c3c")), (1, hexc("223230"))]))
    ctx.paint()
    for _ in range(70):
        ellipse(ctx, g.uniform(0, W), g.uniform(0, H), g.uniform(30, 90), g.uniform(14, 36))
        src(ctx, hexc("3a524c") if g.random() < 0.5 else hexc("1c2a29"), 0.3)
        ctx.fill()
    _blades(ctx, g, 1800, [hexc("3f5c52"), hexc("4f6e62"), hexc("1e2d2a")],
            (0, 0, W, H), alpha=0.7, avoid=lambda x, y: _in_yard(x, y, 206, 162))
    # stone path out and the moonlit clearing
    _path_to_right(ctx, 30)
    src(ctx, hexc("3a3d48"))
    ctx.fill()
    for x in range(HEN_X + 150, 962, 34):
        yy = HEN_Y + (x - HEN_X - 150) / (962 - HEN_X - 150) * (340 - HEN_Y)
        rounded_rect(ctx, x, yy - 22, 28, 44, 6)
        fill_stroke(ctx, hexc("6d7482"), ink, 1.5)
    _yard_path(ctx, 198, 154)
    src(ctx, hexc("2a2e36"))
    ctx.fill()
    _yard_path(ctx, 190, 146)
    ctx.set_source(rgrad(HEN_X, HEN_Y, 10, 200,
                         [(0, hexc("5c6660")), (0.6, hexc("3e454a")), (1, hexc("33383f"))]))
    ctx.fill()
    for _ in range(70):  # grit of the trodden ground
        a = g.uniform(0, 2 * math.pi)
        d = g.uniform(0.2, 0.95)
        ellipse(ctx, HEN_X + 185 * d * math.cos(a), HEN_Y + 140 * d * math.sin(a),
                g.uniform(1.5, 3), g.uniform(1, 2))
        src(ctx, hexc("8a948e"), 0.5)
        ctx.fill()
    for i in range(30):  # a ring of small stones round the clearing
        a = i * 2 * math.pi / 30 + g.uniform(-0.04, 0.04)
        _stone(ctx, HEN_X + 196 * math.cos(a), HEN_Y + 152 * math.sin(a), g.uniform(7, 10),
               g.uniform(4.5, 6), hexc("7a828c"), ink, g)
    # the pale light the hen house's lantern throws
    _yard_path(ctx, 190, 146)
    ctx.set_source(rgrad(HEN_X, HEN_Y - 10, 20, 190,
                         [(0, hexc("d8f5d0", 0.32)), (0.7, hexc("d8f5d0", 0.08)), (1, hexc("d8f5d0", 0))]))
    ctx.fill()
    # graves round the field, with pale candle light
    graves = [(240, 130, 0), (300, 150, 2), (690, 110, 1), (170, 300, 0), (230, 520, 1),
              (330, 560, 0), (640, 560, 2), (760, 470, 0), (860, 130, 2), (560, 600, 1),
              (120, 180, 1), (820, 560, 0)]
    for i, (x, y, k) in enumerate(graves):
        w, h = (30, 40) if k != 1 else (30, 44)
        ctx.arc(x, y - h / 2, 46, 0, 2 * math.pi)
        ctx.set_source(rgrad(x, y - h / 2, 4, 46, [(0, hexc("c9f0d4", 0.18)), (1, hexc("c9f0d4", 0))]))
        ctx.fill()
        _gravestone(ctx, x, y, w, h, k, ink, g)
        if i % 3 == 0:
            cx = x + 22
            ctx.rectangle(cx - 3, y - 10, 6, 10)
            fill_stroke(ctx, hexc("e9e4cc"), ink, 1)
            ellipse(ctx, cx, y - 14, 2.2, 4)
            src(ctx, hexc("fff6b0"))
            ctx.fill()
            ctx.arc(cx, y - 14, 12, 0, 2 * math.pi)
            ctx.set_source(rgrad(cx, y - 14, 1, 12, [(0, hexc("fff6b0", 0.5)), (1, hexc("fff6b0", 0))]))
            ctx.fill()
    # a pumpkin and mist
    px, py = 610, 430
    for dx in (-8, 8, 0):
        ellipse(ctx, px + dx, py, 11, 12)
        fill_stroke(ctx, hexc("d9782a"), ink, 1.8)
    ctx.rectangle(px - 2, py - 16, 4, 6)
    fill_stroke(ctx, hexc("4f6e3a"), ink, 1)
    for _ in range(18):
        ellipse(ctx, g.uniform(0, W), g.uniform(0, H), g.uniform(60, 140), g.uniform(10, 22))
        src(ctx, hexc("cfe6e0"), 0.07)
        ctx.fill()
    for _ in range(40):  # fireflies
        x, y = g.uniform(0, W), g.uniform(0, H)
        ctx.arc(x, y, 5, 0, 2 * math.pi)
        ctx.set_source(rgrad(x, y, 0.5, 5, [(0, hexc("e4ffb0", 0.8)), (1, hexc("e4ffb0", 0))]))
        ctx.fill()
    # moonlight from the top left
    ctx.rectangle(0, 0, W, H)
    ctx.set_source(rgrad(120, -60, 40, 700, [(0, hexc("dfe8ff", 0.16)), (1, hexc("dfe8ff", 0))]))
    ctx.fill()


GROUNDS = {"": _ground_classic, "_s": _ground_steam, "_z": _ground_winter, "_c": _ground_cemetery}


def draw_background(ctx, world):
    GROUNDS[world](ctx)
    draw_covers(ctx, world)
    if world == "_c":
        # a dark rim makes the night close in round the field
        ctx.rectangle(0, 0, W, H)
        ctx.set_source(rgrad(W / 2, H / 2, 260, 620, [(0, hexc("000000", 0)), (1, hexc("05070c", 0.45))]))
        ctx.fill()
