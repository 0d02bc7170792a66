"""The single pictures: the terrain mask, the four world pages of the world
selection and the post image Icon-72@2x.png."""

import math

import cairo

from common import (hexc, src, rgrad, vgrad, rounded_rect, lettering, ellipse, poly,
                    fill_stroke, rotated)
import terrain
import actors
import store
import frames_first
from symbols import COLOURS

WORLD_NAMES = {"": "Classic", "_s": "Steampunk", "_z": "Winter", "_c": "Cemetery"}


def draw_mask(ctx):
    terrain.draw_mask(ctx)


def tinted(ctx, draw, rgb):
    """Draw a light piece multiplied by a colour, the way the game tints."""
    ctx.push_group()
    draw(ctx)
    piece = ctx.pop_group()
    ctx.push_group()
    ctx.set_source(piece)
    ctx.paint()
    ctx.set_operator(cairo.OPERATOR_MULTIPLY)
    src(ctx, rgb)
    ctx.mask(piece)
    ctx.pop_group_to_source()
    ctx.paint()


SCARF_AT = [(21, -9), (14, -10), (9, -6), (2, -2), (-4, 0), (-8, 1)]


def draw_dressed_fox(ctx, world, x, y, heading, scale, colours, phase=1):
    """A fox as the game shows it: body, scarf pieces turned -90 at half size."""
    fw, fh = frames_first.size_of("fox1", world)
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(math.radians(heading))
    ctx.scale(scale, scale)
    ctx.save()
    ctx.translate(-fw / 2.0, -fh / 2.0)
    actors.draw_fox(ctx, world, phase)
    ctx.restore()
    if world != "_c":
        for i in range(5, -1, -1):
            k = i + 1
            sw, sh = frames_first.SCARF_SIZES[k]
            ox, oy = SCARF_AT[i]
            ctx.save()
            ctx.translate(ox, oy)
            ctx.rotate(math.radians(-90))
            ctx.scale(0.5, 0.5)
            ctx.translate(-sw / 2.0, -sh / 2.0)
            tinted(ctx, lambda c, k=k, sw=sw, sh=sh: actors.draw_scarf(c, k, sw, sh),
                   colours[i])
            ctx.restore()
    ctx.restore()


def draw_kurnik_shown(ctx, world, x, y, s=1.0):
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(s, s)
    ctx.translate(-58, -47.5)
    actors.draw_kurnik_upright(ctx, world, 116, 95)
    ctx.restore()


def draw_world_page(ctx, world):
    terrain.draw_background(ctx, world)
    draw_kurnik_shown(ctx, world, terrain.HEN_X, terrain.HEN_Y, 1.5)
    c = COLOURS
    foxes = [(250, 250, 20, [c[5]] * 3 + [c[2]] * 3, 1), (660, 180, 150, [c[1]] * 6, 3),
             (700, 430, 215, [c[3]] * 2 + [c[7]] * 2 + [c[6]] * 2, 1), (300, 460, -30, [c[8]] * 6, 3)]
    for x, y, hd, cols, ph in foxes:
        draw_dressed_fox(ctx, world, x, y, hd, 0.62, cols, ph)
    # soften the field so the title and the screen's controls stand out
    ctx.rectangle(0, 0, 960, 640)
    ctx.set_source(rgrad(480, 320, 200, 640, [(0, hexc("000000", 0)), (1, hexc("000000", 0.35))]))
    ctx.fill()


TITLE_W, TITLE_H = 384, 100


def draw_world_title(ctx, world):
    """A world page's title board, a picture of its own: the game sets it at a fixed place of
    the screen, whatever the page's picture is scaled to."""
    name = WORLD_NAMES[world]
    from ui_first import draw_board, LABEL_STYLE
    st = LABEL_STYLE[world]
    ctx.save()
    ctx.translate(2, 2)
    draw_board(ctx, world, 380, 96, 8 if world == "_z" else 0)
    ctx.restore()
    lettering(ctx, name, TITLE_W / 2.0, 2 + 52 + (4 if world == "_z" else 0), 330, 60, st["text"],
              st["text_ink"], outline=3.5, shadow=hexc("000000", 0.3), start=90)


def draw_icon(ctx):
    """The post image: the fox eyeing the hen house over the meadow."""
    w = h = 144
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgrad(0, h, [(0, hexc("8fd3f2")), (0.5, hexc("c8ecf8")), (0.52, hexc("9ed65e")),
                                (1, hexc("5fa836"))]))
    ctx.fill()
    ctx.arc(118, 26, 14, 0, 2 * math.pi)
    src(ctx, hexc("fff2a0"))
    ctx.fill()
    draw_kurnik_shown(ctx, "", 116, 100, 0.5)
    for (x, y, a) in ((22, 30, -0.6), (120, 132, 0.8), (62, 16, 0.3)):
        actors.draw_feather_at(ctx, x, y, 12, 26, a)
    ctx.save()
    ctx.translate(10 + 150 * 0.68, 40)
    ctx.scale(-0.68, 0.68)
    store.draw_foxhead(ctx, 150, 140)
    ctx.restore()
    ctx.rectangle(1.5, 1.5, w - 3, h - 3)
    src(ctx, hexc("3a2616"))
    ctx.set_line_width(3)
    ctx.stroke()
