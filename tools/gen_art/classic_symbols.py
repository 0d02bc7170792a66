"""Classic's colour symbols (tmap3, "C_s1" to "C_s8"), for the option that
puts a symbol on every colour there too.

Classic tells its colours by the fill of the button face and of the slot
square, so the symbol does not carry the colour again: it is drawn the way
Classic draws the glyphs on its wooden buttons (a cream shape in the world's
brown ink), which reads the same on all eight fills, the white and the black
one included. The shapes are the other worlds' (circle, heart, star, square,
triangle, cross, diamond, crescent) so that one set is learnt for the game.
"""

import math

from common import hexc, src
from symbols import _path

GLYPH = hexc("fff8e8")   # Classic's glyph cream
INK = hexc("3a2616")     # Classic's ink
SHADE = hexc("e3cfa6")   # the cream's own shadow, lower right


def draw_classic_symbol(ctx, n, w, h):
    """Symbol n (1..8) centred in a w x h box."""
    u = min(w, h) / 2.0 * 0.8
    lw = max(2.0, u * 0.13)  # heavy ink, as Classic's glyphs: it must survive a 0.35 scale on a slot
    ctx.save()
    ctx.translate(w / 2.0, h / 2.0)
    ctx.scale(u, u)
    ctx.set_line_join(1)  # round

    # a soft drop shadow, as the glyphs on the wooden buttons have
    ctx.save()
    ctx.translate(0.06, 0.08)
    _path(ctx, n)
    src(ctx, INK, 0.35)
    ctx.set_line_width(2 * lw / u)
    ctx.stroke_preserve()
    ctx.fill()
    ctx.restore()

    _path(ctx, n)
    src(ctx, GLYPH)
    ctx.fill_preserve()
    src(ctx, INK)
    ctx.set_line_width(2 * lw / u)
    ctx.stroke()

    # the cream's shade on the lower right gives the flat shape the body of a carved glyph
    ctx.save()
    _path(ctx, n)
    ctx.clip()
    ctx.new_path()
    ctx.arc(0.55, 0.65, 0.75, 0, 2 * math.pi)
    src(ctx, SHADE, 0.8)
    ctx.fill()
    ctx.restore()
    _path(ctx, n)
    src(ctx, INK)
    ctx.set_line_width(2 * lw / u)
    ctx.stroke()
    ctx.restore()
