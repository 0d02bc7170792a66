#!/usr/bin/python3
"""Draws the pictures of the example house ads in assets/ads/pages/ (pycairo).

    /usr/bin/python3 tools/adserver/make_ads.py

The ads advertise "Hen Hop", a made-up free game of ours, so the desktop build has something to
show; the pages and descriptions beside the pictures are written by hand.
"""
import math
import os

import cairo

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "ads", "pages")


def rounded(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def hen(cr, x, y, s):
    """A round little hen facing right, s = body radius."""
    cr.set_source_rgb(0.98, 0.96, 0.90)
    cr.arc(x, y, s, 0, 2 * math.pi)
    cr.fill()
    cr.arc(x + s * 0.7, y - s * 0.75, s * 0.55, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.85, 0.15, 0.12)  # comb
    for i in range(3):
        cr.arc(x + s * (0.45 + i * 0.22), y - s * 1.3, s * 0.16, 0, 2 * math.pi)
        cr.fill()
    cr.set_source_rgb(0.95, 0.65, 0.10)  # beak
    cr.move_to(x + s * 1.2, y - s * 0.85)
    cr.line_to(x + s * 1.55, y - s * 0.72)
    cr.line_to(x + s * 1.2, y - s * 0.6)
    cr.fill()
    cr.set_source_rgb(0.1, 0.1, 0.1)  # eye
    cr.arc(x + s * 0.85, y - s * 0.85, s * 0.08, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.88, 0.84, 0.74)  # wing
    cr.save()
    cr.translate(x - s * 0.15, y + s * 0.05)
    cr.scale(1, 0.6)
    cr.arc(0, 0, s * 0.55, 0, 2 * math.pi)
    cr.restore()
    cr.fill()


def text(cr, s, x, y, size, rgb, bold=True, centre=True):
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    ext = cr.text_extents(s)
    cr.move_to(x - ext.x_advance / 2 if centre else x, y)
    cr.set_source_rgb(0.25, 0.12, 0.02)
    cr.text_path(s)
    cr.set_line_width(max(2, size / 9))
    cr.stroke()
    cr.move_to(x - ext.x_advance / 2 if centre else x, y)
    cr.set_source_rgb(*rgb)
    cr.show_text(s)


def sky(cr, w, h, top, bottom):
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *top)
    g.add_color_stop_rgb(1, *bottom)
    cr.set_source(g)
    cr.paint()


def save(surface, ad, name):
    folder = os.path.join(ROOT, ad)
    os.makedirs(folder, exist_ok=True)
    surface.write_to_png(os.path.join(folder, name))


def banner():
    w, h = 640, 110
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(s)
    rounded(cr, 2, 2, w - 4, h - 4, 18)
    cr.clip()
    sky(cr, w, h, (0.55, 0.80, 0.98), (0.35, 0.65, 0.30))
    cr.set_source_rgb(0.30, 0.58, 0.22)
    cr.rectangle(0, h * 0.72, w, h)
    cr.fill()
    hen(cr, 70, 62, 26)
    text(cr, "HEN HOP", 260, 52, 40, (1.0, 0.85, 0.20))
    text(cr, "the free hopping game", 260, 88, 20, (1, 1, 1), bold=False)
    rounded(cr, 440, 30, 140, 52, 14)
    cr.set_source_rgb(0.95, 0.45, 0.10)
    cr.fill()
    text(cr, "FREE", 510, 67, 28, (1, 1, 1))
    save(s, "banner1", "banner.png")


def close_button(ad):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 64, 64)
    cr = cairo.Context(s)
    cr.arc(32, 32, 28, 0, 2 * math.pi)
    cr.set_source_rgba(0.1, 0.1, 0.1, 0.85)
    cr.fill_preserve()
    cr.set_source_rgb(1, 1, 1)
    cr.set_line_width(3)
    cr.stroke()
    cr.set_line_width(6)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(21, 21)
    cr.line_to(43, 43)
    cr.move_to(43, 21)
    cr.line_to(21, 43)
    cr.stroke()
    save(s, ad, "close.png")


def full(ad, title, line, top, bottom):
    w, h = 960, 640
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(s)
    rounded(cr, 60, 40, w - 120, h - 80, 36)
    cr.clip()
    sky(cr, w, h, top, bottom)
    cr.set_source_rgb(0.30, 0.58, 0.22)
    cr.arc(w / 2, h + 900, 1300, 0, 2 * math.pi)
    cr.fill()
    for i, (x, y, r) in enumerate([(250, 400, 60), (480, 430, 80), (720, 410, 55)]):
        hen(cr, x, y - (i % 2) * 30, r)
    text(cr, title, w / 2, 160, 72, (1.0, 0.85, 0.20))
    text(cr, line, w / 2, 220, 30, (1, 1, 1), bold=False)
    rounded(cr, w / 2 - 150, 500, 300, 80, 22)
    cr.set_source_rgb(0.95, 0.45, 0.10)
    cr.fill()
    text(cr, "GET IT FREE", w / 2, 553, 34, (1, 1, 1))
    save(s, ad, "ad.png")


def push():
    w, h = 960, 640
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(s)
    sky(cr, w, h, (0.98, 0.85, 0.55), (0.95, 0.55, 0.25))
    hen(cr, 480, 330, 110)
    text(cr, "Hen Hop is free today!", w / 2, 130, 56, (1, 1, 1))
    rounded(cr, w / 2 - 150, 500, 300, 80, 22)
    cr.set_source_rgb(0.25, 0.55, 0.20)
    cr.fill()
    text(cr, "GET IT FREE", w / 2, 553, 34, (1, 1, 1))
    save(s, "push1", "ad.png")


if __name__ == "__main__":
    banner()
    full("html1", "HEN HOP", "Hop your hens across the farm, free", (0.45, 0.72, 0.98), (0.70, 0.88, 1.0))
    full("cube1", "HEN HOP 3D", "Now in three dimensions", (0.20, 0.20, 0.45), (0.55, 0.40, 0.75))
    push()
    for ad in ("banner1", "html1", "cube1", "push1"):
        close_button(ad)
