#!/usr/bin/python3
"""Contact sheets for looking at the art.

    python3 tools/gen_art/contact_sheet.py [--data DIR] [--out DIR]

Reads every atlas in DIR/graph (default: the repository root) exactly as
the game would, and draws each frame on a checkerboard with its number and
name under it, one PNG per atlas, into --out (default build/contact). The
single pictures (world pages, terrain mask, post image, achievement images)
go onto one more sheet, singles.png.
"""

import os
import sys

try:
    import cairo
except ImportError:  # the pyenv python has no pycairo; Debian's has
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

import argparse
import glob
import json

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

from common import set_font, BODY_FONT  # noqa: E402

ROW_W = 1500
PAD = 10
LABEL_H = 30


def _checker(ctx, x, y, w, h, cell=8):
    ctx.rectangle(x, y, w, h)
    ctx.set_source_rgb(0.86, 0.86, 0.86)
    ctx.fill()
    ctx.set_source_rgb(0.68, 0.68, 0.68)
    for j in range(int(h // cell) + 1):
        for i in range(int(w // cell) + 1):
            if (i + j) % 2:
                cw = min(cell, w - i * cell)
                ch = min(cell, h - j * cell)
                if cw > 0 and ch > 0:
                    ctx.rectangle(x + i * cell, y + j * cell, cw, ch)
    ctx.fill()


def _scale_for(w, h):
    s = min(1.0, 360.0 / w, 300.0 / h)
    if w * 2 <= 120 and h * 2 <= 120:
        s = 2.0
    return s


def layout_cells(items):
    """items: (w, h) shown sizes -> list of (x, y) and total height."""
    x, y, row_h = PAD, PAD, 0
    pos = []
    for w, h in items:
        cw = max(w, 130)
        if x + cw + PAD > ROW_W and x > PAD:
            x, y = PAD, y + row_h + LABEL_H + PAD
            row_h = 0
        pos.append((x, y))
        x += cw + PAD
        row_h = max(row_h, h)
    return pos, y + row_h + LABEL_H + PAD


def _caption(ctx, text, x, y, max_w):
    set_font(ctx, 13, BODY_FONT, bold=True)
    while ctx.text_extents(text).width > max_w and len(text) > 4:
        text = text[:-2] + "…"
    ctx.move_to(x, y)
    ctx.set_source_rgb(0.1, 0.1, 0.12)
    ctx.show_text(text)


def sheet_of(pictures, out_path, title):
    """pictures: list of (caption, surface, sx, sy, sw, sh)."""
    shown = []
    for cap, surf, sx, sy, sw, sh in pictures:
        s = _scale_for(sw, sh)
        shown.append((max(1, int(round(sw * s))), max(1, int(round(sh * s))), s))
    pos, total_h = layout_cells([(a, b) for a, b, _ in shown])
    total_h += 40
    out = cairo.ImageSurface(cairo.FORMAT_RGB24, ROW_W, int(total_h))
    ctx = cairo.Context(out)
    ctx.set_source_rgb(0.97, 0.96, 0.93)
    ctx.paint()
    set_font(ctx, 20, BODY_FONT, bold=True)
    ctx.set_source_rgb(0.1, 0.1, 0.12)
    ctx.move_to(PAD, total_h - 14)
    ctx.show_text(title)
    for (cap, surf, sx, sy, sw, sh), (w, h, s), (x, y) in zip(pictures, shown, pos):
        _checker(ctx, x, y, w, h)
        ctx.save()
        ctx.rectangle(x, y, w, h)
        ctx.clip()
        ctx.translate(x, y)
        ctx.scale(s, s)
        ctx.set_source_surface(surf, -sx, -sy)
        ctx.get_source().set_filter(cairo.FILTER_GOOD if s < 1 else cairo.FILTER_NEAREST)
        ctx.paint()
        ctx.restore()
        ctx.rectangle(x - 0.5, y - 0.5, w + 1, h + 1)
        ctx.set_source_rgba(0.3, 0.3, 0.35, 0.6)
        ctx.set_line_width(1)
        ctx.stroke()
        _caption(ctx, cap, x, y + h + 16, max(w, 130))
        set_font(ctx, 10, BODY_FONT)
        ctx.move_to(x, y + h + 28)
        ctx.show_text("%dx%d" % (sw, sh))
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    out.write_to_png(out_path)


def atlas_sheet(json_path, out_dir, data_dir):
    with open(json_path, encoding="utf-8") as fh:
        atlas = json.load(fh)
    name = atlas["name"]
    png = "tmap_store.png" if name == "tmap-store" else name + ".png"
    surf = cairo.ImageSurface.create_from_png(os.path.join(data_dir, "graph", png))
    pics = []
    for i, f in enumerate(atlas["frames"], 1):
        pics.append(("%d  %s" % (i, f["name"]), surf, f["x"], f["y"], f["width"], f["height"]))
    size = ""
    if "width" in atlas:
        size = ", sheet %dx%d" % (atlas["width"], atlas["height"])
    out = os.path.join(out_dir, name + ".png")
    sheet_of(pics, out, "%s: %d frames%s" % (name, len(pics), size))
    return out


def singles_sheet(data_dir, out_dir):
    files = [os.path.join(data_dir, "graph", n) for n in
             ("cl.png", "st.png", "zi.png", "cm.png", "terenmaska.png")]
    files.append(os.path.join(data_dir, "Icon-72@2x.png"))
    files += sorted(glob.glob(os.path.join(data_dir, "achievements", "*.png")))
    pics = []
    for p in files:
        if not os.path.exists(p):
            continue
        s = cairo.ImageSurface.create_from_png(p)
        pics.append((os.path.relpath(p, data_dir), s, 0, 0, s.get_width(), s.get_height()))
    out = os.path.join(out_dir, "singles.png")
    sheet_of(pics, out, "single images: %d" % len(pics))
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", default=ROOT, help="folder holding graph/ (default: repository root)")
    ap.add_argument("--out", default=None, help="output folder (default: DATA/build/contact)")
    a = ap.parse_args(argv)
    out_dir = a.out or os.path.join(a.data, "build", "contact")
    for j in sorted(glob.glob(os.path.join(a.data, "graph", "*.json"))):
        print(atlas_sheet(j, out_dir, a.data))
    print(singles_sheet(a.data, out_dir))


if __name__ == "__main__":
    main()
