#!/usr/bin/python3
"""Regenerate all of the game's art from its vector sources.

    python3 tools/gen_art/main.py [--out DIR]

DIR defaults to the repository root. Writes DIR/graph/ (every sheet with its
atlas JSON, the store sheet, the terrain mask, the world pages),
DIR/Icon-72@2x.png and DIR/achievements/. The output is the same, byte for
byte, on every run: nothing depends on the clock, and every random scatter
comes from a generator seeded by name.
"""

import os
import sys

try:
    import cairo  # noqa: F401
except ImportError:  # the pyenv python has no pycairo; Debian's has
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import argparse
import importlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import cairo  # noqa: E402

from pack import pack, render_sheet  # noqa: E402
from common import WORLDS  # noqa: E402
import frames_first  # noqa: E402
import frames_third  # noqa: E402
import store  # noqa: E402
import singles  # noqa: E402


def _optional(module):
    """The second sheets and the achievement pictures come from their own
    modules; the rest of the art is still made while one is missing."""
    if not os.path.exists(os.path.join(HERE, module + ".py")):
        print("note: tools/gen_art/%s.py is missing; its art is skipped" % module)
        return None
    return importlib.import_module(module)


def _write_surface(surf, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    surf.write_to_png(path)
    print("wrote", path)


def render_single(path, w, h, draw, fmt=cairo.FORMAT_ARGB32):
    surf = cairo.ImageSurface(fmt, w, h)
    ctx = cairo.Context(surf)
    draw(ctx)
    surf.flush()
    _write_surface(surf, path)


def sheet(frames, w, h, out, png_name, atlas_name, sheet_size=True):
    graph = os.path.join(out, "graph")
    placed = pack(frames, w, h)
    json_name = atlas_name + ".json"
    render_sheet(placed, w, h, os.path.join(graph, png_name), os.path.join(graph, json_name),
                 atlas_name, sheet_size)
    print("wrote graph/%s and graph/%s (%d frames)" % (png_name, json_name, len(placed)))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=ROOT, help="output root (default: the repository root)")
    out = ap.parse_args(argv).out

    for world in WORLDS:
        sheet(frames_first.first_frames(world), 1024, 1024, out,
              "tmap1%s.png" % world, "tmap1%s" % world)

    second = _optional("frames_second")
    if second is not None:
        for world in WORLDS:
            sheet(second.second_frames(world), 1024, 1024, out,
                  "tmap2%s.png" % world, "tmap2%s" % world)

    for world in ("", "_z", "_c"):
        sheet(frames_third.third_frames(world), frames_third.SHEET_W, frames_third.SHEET_H,
              out, "tmap3%s.png" % world, "tmap3%s" % world)

    sheet(store.store_frames(), store.SHEET_W, store.SHEET_H, out,
          "tmap_store.png", "tmap-store", sheet_size=False)

    graph = os.path.join(out, "graph")
    render_single(os.path.join(graph, "terenmaska.png"), 960, 640, singles.draw_mask,
                  cairo.FORMAT_A8)
    for fname, world in (("cl.png", ""), ("st.png", "_s"), ("zi.png", "_z"), ("cm.png", "_c")):
        render_single(os.path.join(graph, fname), 960, 640,
                      lambda ctx, wd=world: singles.draw_world_page(ctx, wd), cairo.FORMAT_RGB24)
        render_single(os.path.join(graph, fname.replace(".png", "_title.png")), singles.TITLE_W,
                      singles.TITLE_H, lambda ctx, wd=world: singles.draw_world_title(ctx, wd))
    render_single(os.path.join(out, "Icon-72@2x.png"), 144, 144, singles.draw_icon)

    ach = _optional("achievements_art")
    if ach is not None:
        for fname, w, h, draw in ach.achievement_images():
            render_single(os.path.join(out, "achievements", fname), w, h, draw)


if __name__ == "__main__":
    main()
