"""Sheet packing and rendering shared by every art module.

A frame is a dict {name, w, h, draw, pin=(x, y) optional}. `draw(ctx)` paints
the frame in a cairo context whose origin is the frame's top-left corner; the
context is clipped to the frame's w x h and starts transparent.

`pack` gives every frame a position (pinned frames keep theirs) and
`render_sheet` paints the sheet and writes the PNG and the atlas JSON that the
game loads. Both are deterministic: the same frames give the same bytes.
"""

import json
import os

import cairo

GAP = 2  # transparent pixels between packed frames, so linear filtering never bleeds


class PackError(Exception):
    pass


def _overlaps(a, b, gap):
    """True when rects a and b (x, y, w, h) come closer than `gap` pixels."""
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return (ax < bx + bw + gap and bx < ax + aw + gap and
            ay < by + bh + gap and by < ay + ah + gap)


def pack(frames, width, height):
    """Place frames on a width x height sheet.

    Returns new dicts (the input is not changed) in the input order, each with
    "x" and "y" added. Pinned frames keep their position; a pinned rect may
    reach one pixel past the right or bottom edge (the round buttons of the
    first sheets do). The others are placed bottom-left first: tallest frames
    first, each at the lowest and then leftmost corner where it fits with
    GAP pixels of space to every placed frame. Raises PackError naming the
    frame that does not fit.
    """
    out = [dict(f) for f in frames]
    names = set()
    for f in out:
        if f["name"] in names:
            raise PackError("frame %r appears twice" % f["name"])
        names.add(f["name"])
        if f["w"] <= 0 or f["h"] <= 0:
            raise PackError("frame %r has an empty size %dx%d" % (f["name"], f["w"], f["h"]))

    placed = []  # (x, y, w, h, name)
    for f in out:
        pin = f.get("pin")
        if pin is None:
            continue
        x, y = pin
        if x < 0 or y < 0 or x + f["w"] > width + 1 or y + f["h"] > height + 1:
            raise PackError("pinned frame %r at %d,%d size %dx%d lies outside the %dx%d sheet"
                            % (f["name"], x, y, f["w"], f["h"], width, height))
        for p in placed:
            if _overlaps((x, y, f["w"], f["h"]), p[:4], 0):
                raise PackError("pinned frame %r overlaps pinned frame %r" % (f["name"], p[4]))
        f["x"], f["y"] = x, y
        placed.append((x, y, f["w"], f["h"], f["name"]))

    free = [i for i, f in enumerate(out) if f.get("pin") is None]
    free.sort(key=lambda i: (-out[i]["h"], -out[i]["w"], i))
    for i in free:
        f = out[i]
        w, h = f["w"], f["h"]
        xs = sorted({0} | {p[0] + p[2] + GAP for p in placed})
        ys = sorted({0} | {p[1] + p[3] + GAP for p in placed})
        spot = None
        for y in ys:
            if y + h > height:
                break
            for x in xs:
                if x + w > width:
                    break
                rect = (x, y, w, h)
                if not any(_overlaps(rect, p[:4], GAP) for p in placed):
                    spot = (x, y)
                    break
            if spot:
                break
        if spot is None:
            raise PackError("frame %r (%dx%d) does not fit on the %dx%d sheet"
                            % (f["name"], w, h, width, height))
        f["x"], f["y"] = spot
        placed.append((spot[0], spot[1], w, h, f["name"]))
    return out


def atlas_json(frames, atlas_name, width=None, height=None):
    """The atlas text: fixed key order, one frame per line, trailing newline."""
    lines = ["{", '  "name": %s,' % json.dumps(atlas_name)]
    if width is not None:
        lines.append('  "width": %d,' % width)
        lines.append('  "height": %d,' % height)
    lines.append('  "frames": [')
    rows = []
    for f in frames:
        rows.append('    {"name": %s, "x": %d, "y": %d, "width": %d, "height": %d}'
                    % (json.dumps(f["name"]), f["x"], f["y"], f["w"], f["h"]))
    lines.append(",\n".join(rows))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(lines) + "\n"


def render_frame(f):
    """One frame on its own transparent surface (used by contact sheets too)."""
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, f["w"], f["h"])
    ctx = cairo.Context(surf)
    f["draw"](ctx)
    surf.flush()
    return surf


def render_sheet(frames_with_positions, width, height, png_path, json_path,
                 atlas_name, sheet_size=True):
    """Paint every frame into its rect and write the sheet PNG and atlas JSON."""
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surf)
    for f in frames_with_positions:
        ctx.save()
        ctx.translate(f["x"], f["y"])
        ctx.rectangle(0, 0, f["w"], f["h"])
        ctx.clip()
        ctx.new_path()
        f["draw"](ctx)
        ctx.restore()
    surf.flush()
    for p in (png_path, json_path):
        d = os.path.dirname(p)
        if d:
            os.makedirs(d, exist_ok=True)
    surf.write_to_png(png_path)
    text = atlas_json(frames_with_positions, atlas_name,
                      width if sheet_size else None, height if sheet_size else None)
    with open(json_path, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(text)
