"""Buttons, label boards and the logo of the first sheet, one look per world.

Label boards carry their words in the display font, light letters with a
dark outline, so they read on every field. The colour-button frame and the
slot frame are near white: the game lays a tinted face over them.
"""

import math

import cairo

from common import (hexc, mix, lighter, darker, src, rng, ellipse, poly,
                    fill_stroke, rgrad, vgrad, rounded_rect, pal, lettering,
                    DISPLAY_FONT)
from actors import draw_feather_at

# ---------------------------------------------------------------- label boards

LABEL_STYLE = {
    "": dict(top=hexc("dea86a"), bot=hexc("b5763a"), ink=hexc("3a2616"),
             text=hexc("fff4dc"), text_ink=hexc("4a2a10")),
    "_s": dict(top=hexc("f1d47e"), bot=hexc("b38a36"), ink=hexc("2a1a0e"),
               text=hexc("fff6d8"), text_ink=hexc("3a230e")),
    "_z": dict(top=hexc("d8eefb"), bot=hexc("8fbfe2"), ink=hexc("1f3550"),
               text=hexc("ffffff"), text_ink=hexc("1f3a5c")),
    "_c": dict(top=hexc("98a0ab"), bot=hexc("646b78"), ink=hexc("0e1118"),
               text=hexc("e8f7df"), text_ink=hexc("141a24")),
}


def draw_board(ctx, world, w, h, top_room=0):
    """A world's plain board filling w x h (top_room leaves space above for
    snow in Winter)."""
    st = LABEL_STYLE[world]
    ink = st["ink"]
    x, y, bw, bh = 3, 3 + top_room, w - 6, h - 6 - top_room
    if world == "_c":
        # a stone slab with a chipped corner
        poly(ctx, [(x + 6, y), (x + bw - 14, y), (x + bw, y + 10), (x + bw, y + bh - 4),
                   (x + bw - 4, y + bh), (x + 4, y + bh), (x, y + bh - 6), (x, y + 6)])
    else:
        rounded_rect(ctx, x, y, bw, bh, min(14, bh / 3.0) if world != "_s" else 8)
    path = ctx.copy_path()
    ctx.set_source(vgrad(y, y + bh, [(0, st["top"]), (1, st["bot"])]))
    ctx.fill_preserve()
    src(ctx, ink)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.save()
    ctx.append_path(path)
    ctx.clip()
    g = rng("board", world, w, h)
    if world == "":
        ctx.set_line_width(1.5)
        for yy in (y + bh / 3.0, y + 2 * bh / 3.0):
            ctx.move_to(x, yy)
            ctx.line_to(x + bw, yy)
        src(ctx, hexc("9a6430"), 0.6)
        ctx.stroke()
        for _ in range(int(bw / 18)):
            xx, yy = g.uniform(x, x + bw), g.uniform(y, y + bh)
            ctx.move_to(xx, yy)
            ctx.curve_to(xx + 6, yy - 1, xx + 10, yy + 1, xx + 16, yy)
            src(ctx, hexc("a86c34"), 0.5)
            ctx.set_line_width(1)
            ctx.stroke()
        ctx.rectangle(x, y, bw, 4)
        src(ctx, hexc("f2c890"), 0.7)
        ctx.fill()
    elif world == "_s":
        rounded_rect(ctx, x + 5, y + 5, bw - 10, bh - 10, 5)
        src(ctx, hexc("7a5a22"), 0.7)
        ctx.set_line_width(1.5)
        ctx.stroke()
        ctx.rectangle(x, y, bw, bh * 0.3)
        src(ctx, hexc("fff2c0"), 0.25)
        ctx.fill()
    elif world == "_z":
        ctx.set_line_width(1.6)
        for _ in range(3):
            xx = g.uniform(x + 10, x + bw - 10)
            ctx.move_to(xx, y + bh)
            ctx.line_to(xx + g.uniform(-8, 8), y + bh * 0.6)
            ctx.line_to(xx + g.uniform(-8, 8), y + bh * 0.35)
        src(ctx, hexc("ffffff"), 0.6)
        ctx.stroke()
        ctx.rectangle(x, y, bw, bh * 0.35)
        src(ctx, hexc("ffffff"), 0.3)
        ctx.fill()
    else:
        ctx.set_line_width(1.3)
        xx = x + bw * 0.8
        ctx.move_to(xx, y)
        ctx.line_to(xx - 6, y + bh * 0.4)
        ctx.line_to(xx + 2, y + bh * 0.7)
        src(ctx, hexc("3a3f48"), 0.8)
        ctx.stroke()
        for _ in range(6):  # moss
            ellipse(ctx, g.uniform(x, x + bw * 0.3), y + bh - g.uniform(0, 6), g.uniform(4, 9), 3)
            src(ctx, hexc("5a7a4a"), 0.8)
            ctx.fill()
    ctx.restore()
    if world == "":
        for xx in (x + 9, x + bw - 9):
            ctx.arc(xx, y + bh / 2.0, 2.4, 0, 2 * math.pi)
            fill_stroke(ctx, hexc("d8d0c0"), ink, 1)
    elif world == "_s":
        for xx in (x + 9, x + bw - 9):
            for yy in (y + 9, y + bh - 9):
                ctx.arc(xx, yy, 2.6, 0, 2 * math.pi)
                fill_stroke(ctx, hexc("fbe9a8"), ink, 1)
    elif world == "_z":
        # snow on top and icicles under the board
        g = rng("snow", w, h)
        ctx.move_to(x - 2, y + 6)
        n = max(3, int(bw / 26))
        for i in range(n):
            x0 = x - 2 + (bw + 4) * i / n
            x1 = x - 2 + (bw + 4) * (i + 1) / n
            ctx.curve_to(x0 + 4, y - top_room * 0.8 - g.uniform(0, 3), x1 - 4,
                         y - top_room * 0.8 - g.uniform(0, 3), x1, y + 2)
        ctx.curve_to(x + bw, y + 9, x + bw - 10, y + 8, x + bw - 14, y + 8)
        ctx.line_to(x + 10, y + 8)
        ctx.curve_to(x + 2, y + 9, x - 3, y + 9, x - 2, y + 6)
        ctx.close_path()
        fill_stroke(ctx, hexc("ffffff"), ink, 2)
        for i in range(3):
            xx = x + bw * (0.25 + 0.25 * i)
            poly(ctx, [(xx - 3, y + bh - 1), (xx + 3, y + bh - 1), (xx, y + bh + 3 + (i % 2) * 1.5)])
            fill_stroke(ctx, hexc("e6f6ff"), ink, 1)


def draw_label(ctx, world, text, w, h):
    st = LABEL_STYLE[world]
    top_room = 8 if (world == "_z" and h >= 66) else (4 if world == "_z" else 0)
    draw_board(ctx, world, w, h, top_room)
    ty = 3 + top_room + (h - 6 - top_room) / 2.0
    lettering(ctx, text, w / 2.0, ty + 1, w - 30, (h - 6 - top_room) * 0.62,
              st["text"], st["text_ink"], outline=2.6, shadow=hexc("000000", 0.25))


# ---------------------------------------------------------------- colour-button frame

def draw_button(ctx, world, w, h):
    """The frame of a colour button; light all over because the Classic face
    is a tinted square laid on top of it and the other worlds set a symbol."""
    if world == "_c":
        # a pale headstone: arched top, a plinth at the foot
        ink = hexc("2a3038")
        x0, x1, top, bot = 8, w - 8, 6, h - 14
        ctx.move_to(x0, bot)
        ctx.line_to(x0, top + 40)
        ctx.curve_to(x0, top - 4, x1, top - 4, x1, top + 40)
        ctx.line_to(x1, bot)
        ctx.close_path()
        path = ctx.copy_path()
        ctx.set_source(vgrad(top, bot, [(0, hexc("f2f5f0")), (1, hexc("d6dcd8"))]))
        ctx.fill_preserve()
        src(ctx, ink)
        ctx.set_line_width(3)
        ctx.stroke()
        ctx.save()
        ctx.append_path(path)
        ctx.clip()
        ctx.move_to(x0 + 8, bot)
        ctx.line_to(x0 + 8, top + 42)
        ctx.curve_to(x0 + 8, top + 6, x1 - 8, top + 6, x1 - 8, top + 42)
        ctx.line_to(x1 - 8, bot)
        src(ctx, hexc("b8c0c4"), 0.8)
        ctx.set_line_width(1.5)
        ctx.stroke()
        ctx.restore()
        rounded_rect(ctx, 2, h - 18, w - 4, 15, 4)
        fill_stroke(ctx, hexc("c9d0d0"), ink, 2.5)
        ctx.move_to(10, h - 12)
        ctx.line_to(w - 10, h - 12)
        src(ctx, hexc("eef2ee"))
        ctx.set_line_width(1.5)
        ctx.stroke()
        return
    if world == "_s":
        face, rim, ink = hexc("f7f3ea"), hexc("e0d8c4"), hexc("4a3a28")
    elif world == "_z":
        face, rim, ink = hexc("f4fbff"), hexc("d4ecfa"), hexc("2f5478")
    else:
        face, rim, ink = hexc("fbf8f2"), hexc("e4ddd0"), hexc("5a4a3a")
    s = min(w, 140)
    x0, y0 = (w - s) / 2.0 + 3, 3
    rounded_rect(ctx, x0, y0, s - 6, s - 6, 32)
    ctx.set_source(vgrad(y0, y0 + s, [(0, lighter(rim, 0.4)), (1, rim)]))
    ctx.fill_preserve()
    src(ctx, ink)
    ctx.set_line_width(3)
    ctx.stroke()
    rounded_rect(ctx, x0 + 7, y0 + 7, s - 20, s - 20, 26)
    src(ctx, face)
    ctx.fill_preserve()
    src(ctx, darker(rim, 0.15))
    ctx.set_line_width(1.5)
    ctx.stroke()
    rounded_rect(ctx, x0 + 12, y0 + 10, s - 30, 14, 7)
    src(ctx, hexc("ffffff"), 0.8)
    ctx.fill()
    if world == "_s":
        for (x, y) in ((x0 + 10, y0 + 10), (x0 + s - 16, y0 + 10), (x0 + 10, y0 + s - 16),
                       (x0 + s - 16, y0 + s - 16)):
            ctx.arc(x, y, 3, 0, 2 * math.pi)
            fill_stroke(ctx, hexc("efe2b8"), ink, 1.2)
    if world == "_z":
        # frost on the top edge and icicles hanging from the block
        g = rng("button-ice")
        ctx.move_to(x0 + 6, y0 + 4)
        for i in range(7):
            xx = x0 + 6 + (s - 18) * (i + 1) / 7.0
            ctx.curve_to(xx - 12, y0 - 2, xx - 6, y0 - 3, xx, y0 + 3)
        ctx.line_to(x0 + s - 12, y0 + 12)
        ctx.curve_to(x0 + s * 0.6, y0 + 14, x0 + s * 0.4, y0 + 9, x0 + 6, y0 + 12)
        ctx.close_path()
        fill_stroke(ctx, hexc("ffffff"), ink, 1.5)
        for i, L in enumerate((10, 6, 12, 7, 9)):
            xx = x0 + 24 + i * (s - 54) / 4.0
            yy = y0 + s - 8
            poly(ctx, [(xx - 5, yy), (xx + 5, yy), (xx + g.uniform(-1, 1), yy + L)])
            fill_stroke(ctx, hexc("e4f5ff"), ink, 1.3)


# ---------------------------------------------------------------- round buttons

ROUND_STYLE = {
    "": dict(top=hexc("dca064"), bot=hexc("a8672e"), ring=hexc("f4d6a4"), ink=hexc("3a2616"),
             glyph=hexc("fff6e4")),
    "_s": dict(top=hexc("f0d07a"), bot=hexc("a7802e"), ring=hexc("b86b3a"), ink=hexc("2a1a0e"),
               glyph=hexc("fff4d0")),
    "_z": dict(top=hexc("a9d8f2"), bot=hexc("5f97c6"), ring=hexc("e8f6ff"), ink=hexc("1f3550"),
               glyph=hexc("ffffff")),
    "_c": dict(top=hexc("8a929e"), bot=hexc("505866"), ring=hexc("b9e6c4"), ink=hexc("0e1118"),
               glyph=hexc("e8f7df")),
}


def _glyph(ctx, kind, cx, cy, r, fill, ink):
    if kind == "playB":
        poly(ctx, [(cx - r * 0.38, cy - r * 0.55), (cx + r * 0.55, cy), (cx - r * 0.38, cy + r * 0.55)])
        fill_stroke(ctx, fill, ink, 2.5)
    elif kind == "pauseB":
        for dx in (-0.28, 0.28):
            rounded_rect(ctx, cx + dx * r - r * 0.14, cy - r * 0.5, r * 0.28, r, 2)
            fill_stroke(ctx, fill, ink, 2.5)
    else:
        # speaker
        poly(ctx, [(cx - r * 0.62, cy - r * 0.2), (cx - r * 0.36, cy - r * 0.2),
                   (cx - r * 0.02, cy - r * 0.52), (cx - r * 0.02, cy + r * 0.52),
                   (cx - r * 0.36, cy + r * 0.2), (cx - r * 0.62, cy + r * 0.2)])
        fill_stroke(ctx, fill, ink, 2.5)
        if kind == "unmuteB":
            for k, rr in enumerate((0.28, 0.5)):
                ctx.new_sub_path()
                ctx.arc(cx + r * 0.05, cy, r * rr + r * 0.06, -0.8, 0.8)
                src(ctx, ink)
                ctx.set_line_width(6)
                ctx.stroke()
                ctx.new_sub_path()
                ctx.arc(cx + r * 0.05, cy, r * rr + r * 0.06, -0.8, 0.8)
                src(ctx, fill)
                ctx.set_line_width(2.6)
                ctx.stroke()
        else:
            for (a, b) in (((0.18, -0.25), (0.62, 0.25)), ((0.18, 0.25), (0.62, -0.25))):
                ctx.move_to(cx + r * a[0], cy + r * a[1])
                ctx.line_to(cx + r * b[0], cy + r * b[1])
            ctx.set_line_cap(1)
            src(ctx, ink)
            ctx.set_line_width(7)
            ctx.stroke_preserve()
            src(ctx, hexc("e8483a"))
            ctx.set_line_width(3.4)
            ctx.stroke()


def draw_round_button(ctx, world, kind, w, h):
    st = ROUND_STYLE[world]
    ink = st["ink"]
    # the sheet edge cuts the last column; keep the art inside w-1 x h-1
    cw, ch = w - 1, h - 1
    r = min(cw, 61) / 2.0 - 2
    cx, cy = cw / 2.0, r + 2
    if world == "_c" and kind in ("playB", "pauseB"):
        # a little headstone with a rounded top
        x0, x1 = cx - r, cx + r
        ctx.move_to(x0, ch - 2)
        ctx.line_to(x0, cy)
        ctx.arc(cx, cy, r, math.pi, 2 * math.pi)
        ctx.line_to(x1, ch - 2)
        ctx.close_path()
        path = ctx.copy_path()
        ctx.set_source(vgrad(2, ch, [(0, st["top"]), (1, st["bot"])]))
        ctx.fill_preserve()
        src(ctx, ink)
        ctx.set_line_width(3)
        ctx.stroke()
        ctx.save()
        ctx.append_path(path)
        ctx.clip()
        ctx.arc(cx, cy + 2, r * 0.74, 0, 2 * math.pi)
        src(ctx, st["ring"], 0.5)
        ctx.set_line_width(2)
        ctx.stroke()
        ctx.rectangle(x0, ch - 9, 2 * r, 8)
        src(ctx, hexc("5a7a4a"), 0.8)
        ctx.fill()
        ctx.restore()
        _glyph(ctx, kind, cx, cy + 2, r * 0.8, st["glyph"], ink)
        return
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(vgrad(cy - r, cy + r, [(0, st["top"]), (1, st["bot"])]))
    ctx.fill_preserve()
    src(ctx, ink)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.arc(cx, cy, r - 6, 0, 2 * math.pi)
    src(ctx, st["ring"], 0.9)
    ctx.set_line_width(2)
    ctx.stroke()
    ellipse(ctx, cx - r * 0.25, cy - r * 0.5, r * 0.45, r * 0.2, -0.3)
    src(ctx, hexc("ffffff"), 0.35)
    ctx.fill()
    if world == "_s":
        for i in range(8):
            a = i * math.pi / 4 + math.pi / 8
            ctx.arc(cx + (r - 3) * math.cos(a), cy + (r - 3) * math.sin(a), 1.5, 0, 2 * math.pi)
            src(ctx, hexc("fff0c0"))
            ctx.fill()
    if world == "_z":
        ctx.save()
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.clip()
        for i in range(5):
            ellipse(ctx, cx - r + i * r * 0.5, cy - r + 2, r * 0.32, r * 0.2)
        src(ctx, hexc("ffffff"))
        ctx.fill()
        ctx.restore()
    _glyph(ctx, kind, cx, cy, r * 0.8, st["glyph"], ink)


# ---------------------------------------------------------------- logo

LOGO = {
    "": dict(top=hexc("ffd25a"), bot=hexc("e8662a"), ink=hexc("3a2616"), glow=None),
    "_s": dict(top=hexc("fbe7a0"), bot=hexc("b07a2a"), ink=hexc("2a1a0e"), glow=None),
    "_z": dict(top=hexc("ffffff"), bot=hexc("8fc6ea"), ink=hexc("1f3550"), glow=None),
    "_c": dict(top=hexc("f0ffe8"), bot=hexc("9fd0b0"), ink=hexc("1a1428"), glow=hexc("c8ffd8")),
}


def _gear(ctx, cx, cy, r, teeth, inner=0.8):
    pts = []
    for i in range(teeth * 4):
        a = i * 2 * math.pi / (teeth * 4)
        rr = r if i % 4 in (1, 2) else r * inner
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    poly(ctx, pts)


def draw_logo(ctx, world, w, h):
    st = LOGO[world]
    ink = st["ink"]
    text = "Quillhaven"
    # backdrop props per world
    if world == "_s":
        for (cx, cy, r, t) in ((w - 60, h / 2 - 8, 48, 12), (60, h / 2 + 14, 34, 10)):
            _gear(ctx, cx, cy, r, t)
            fill_stroke(ctx, hexc("b86b3a"), ink, 3)
            ctx.arc(cx, cy, r * 0.35, 0, 2 * math.pi)
            fill_stroke(ctx, hexc("6b4a2e"), ink, 2)
    elif world == "_c":
        ctx.arc(w - 52, 40, 30, 0, 2 * math.pi)
        ctx.set_source(rgrad(w - 52, 40, 10, 40, [(0, hexc("f4f2d8")), (0.7, hexc("f4f2d8")), (1, hexc("f4f2d8", 0))]))
        ctx.fill()
    # the quill that gives the game its name, standing left of the word
    qx, qy, qa = 46, h / 2.0 + 2, 0.42
    fl = h - 34
    draw_feather_at(ctx, qx, qy, 34, fl, qa,
                    fill=hexc("fffdf6") if world != "_c" else hexc("e8f4e4"),
                    shade=hexc("e2d8c2") if world != "_c" else hexc("b8d4c4"))
    ctx.move_to(qx - (fl / 2.0) * math.sin(qa) * 0.6, qy + (fl / 2.0) * math.cos(qa) * 0.6)
    ctx.line_to(qx - (fl / 2.0 + 10) * math.sin(qa), qy + (fl / 2.0 + 10) * math.cos(qa))
    ctx.set_line_cap(1)
    src(ctx, ink)
    ctx.set_line_width(3)
    ctx.stroke()
    # lettering
    from common import fit_font
    fit_font(ctx, text, w - 100, h - 40, DISPLAY_FONT, start=120)
    e = ctx.text_extents(text)
    x = (w + 50) / 2.0 - e.width / 2.0 - e.x_bearing
    y = h / 2.0 - e.height / 2.0 - e.y_bearing
    if st["glow"] is not None:
        for lw, a in ((22, 0.08), (16, 0.12), (11, 0.18)):
            ctx.move_to(x, y)
            ctx.text_path(text)
            src(ctx, st["glow"], a)
            ctx.set_line_width(lw)
            ctx.set_line_join(cairo.LINE_JOIN_ROUND)
            ctx.stroke()
    ctx.move_to(x + 2, y + 5)
    ctx.text_path(text)
    src(ctx, hexc("000000"), 0.3)
    ctx.set_line_width(9)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke_preserve()
    ctx.fill()
    ctx.move_to(x, y)
    ctx.text_path(text)
    src(ctx, ink)
    ctx.set_line_width(9)
    ctx.stroke_preserve()
    ctx.set_source(vgrad(y + e.y_bearing, y + e.y_bearing + e.height,
                         [(0, st["top"]), (1, st["bot"])]))
    ctx.fill()
    # a light line on the upper half of the letters
    ctx.save()
    ctx.move_to(x, y)
    ctx.text_path(text)
    ctx.clip()
    ctx.rectangle(0, 0, w, y + e.y_bearing + e.height * 0.35)
    src(ctx, hexc("ffffff"), 0.3)
    ctx.fill()
    ctx.restore()
    if world == "_z":
        # snow resting on the tops of the letters
        g = rng("logo-snow")
        for i in range(14):
            xx = x + e.x_bearing + e.width * (i + 0.5) / 14.0
            ellipse(ctx, xx, y + e.y_bearing + 6 + g.uniform(-2, 10), 8, 4)
            fill_stroke(ctx, hexc("ffffff"), None, 0)
        for i in range(10):
            xx, yy = g.uniform(10, w - 10), g.uniform(5, h - 5)
            ctx.set_line_width(1.6)
            for k in range(3):
                a = k * math.pi / 3
                ctx.move_to(xx - 5 * math.cos(a), yy - 5 * math.sin(a))
                ctx.line_to(xx + 5 * math.cos(a), yy + 5 * math.sin(a))
            src(ctx, hexc("ffffff"))
            ctx.stroke()
    elif world == "_c":
        # a bat over the last letters
        bx, by = w - 70, 22
        ctx.move_to(bx, by)
        ctx.curve_to(bx - 8, by - 10, bx - 18, by - 6, bx - 24, by - 2)
        ctx.curve_to(bx - 18, by, bx - 16, by + 4, bx - 14, by + 6)
        ctx.curve_to(bx - 10, by + 2, bx - 6, by + 4, bx, by + 6)
        ctx.curve_to(bx + 6, by + 4, bx + 10, by + 2, bx + 14, by + 6)
        ctx.curve_to(bx + 16, by + 4, bx + 18, by, bx + 24, by - 2)
        ctx.curve_to(bx + 18, by - 6, bx + 8, by - 10, bx, by)
        ctx.close_path()
        fill_stroke(ctx, hexc("2a2238"), hexc("c8ffd8"), 1.2)
