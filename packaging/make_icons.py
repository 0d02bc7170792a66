#!/usr/bin/python3
"""The desktop icon in the hicolor sizes, scaled from the game's own icon (Icon-72@2x.png, 144 x 144).

Run from the top of the tree after the icon changes:  /usr/bin/python3 packaging/make_icons.py
The results are committed under packaging/icons/, so a build needs no Python.
"""
import os

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "Icon-72@2x.png")
SIZES = (32, 48, 64, 128, 256)


def main():
    src = cairo.ImageSurface.create_from_png(SOURCE)
    for size in SIZES:
        out = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
        ctx = cairo.Context(out)
        ctx.scale(size / src.get_width(), size / src.get_height())
        ctx.set_source_surface(src, 0, 0)
        # Smooth both ways: the small sizes average the source, the large one interpolates it.
        ctx.get_source().set_filter(cairo.FILTER_BEST)
        ctx.paint()
        out.write_to_png(os.path.join(HERE, "icons", "quillhaven-%d.png" % size))


if __name__ == "__main__":
    main()
