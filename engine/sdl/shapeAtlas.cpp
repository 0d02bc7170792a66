/*
 * Paints white shapes into RGBA32 surfaces on the CPU, with the form carried by alpha alone.
 * paint() touches only the block and the discs at its offset, while paintRounded() overwrites its
 * whole surface. Both round their edges by the distance from a texel's centre to the circle's.
 */
#include "engine/sdl/shapeAtlas.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qh::shapes {

void paint(SDL_Surface& s, int x0, int y0, bool all) {
    auto* px = static_cast<Uint8*>(s.pixels);
    auto set = [&](int x, int y, Uint8 a) {
        x += x0;
        y += y0;
        if (x < 0 || y < 0 || x >= s.w || y >= s.h) return;
        Uint8* p = px + y * s.pitch + x * 4;
        p[0] = p[1] = p[2] = 255;
        p[3] = a;
    };
    for (int y = 0; y < kWhite; ++y)
        for (int x = 0; x < kWhite; ++x) set(x, y, 255);
    const size_t n = all ? std::size(kDiscs) : kStripDiscs;
    for (size_t i = 0; i < n; ++i) {
        const Disc& d = kDiscs[i];
        for (int y = d.y - d.radius - kMargin; y < d.y + d.radius + kMargin; ++y)
            for (int x = d.x - d.radius - kMargin; x < d.x + d.radius + kMargin; ++x) {
                // The share of the texel inside the circle, from its centre's distance to the edge.
                const double dist = std::hypot(x + 0.5 - d.x, y + 0.5 - d.y);
                // The edge fades over one texel: in the disc of radius 4 at (14, 6), texel (17, 5)
                // lies 3.54 from the centre and gets 0.96, alpha 246, while (18, 5) gets 0.
                const double cover = std::clamp(d.radius - dist + 0.5, 0.0, 1.0);
                set(x, y, static_cast<Uint8>(std::lround(cover * 255)));
            }
    }
}

void paintRounded(SDL_Surface& s, double w, double h, double r, int pad) {
    auto* px = static_cast<Uint8*>(s.pixels);
    const double left = pad, top = pad, right = pad + w, bottom = pad + h;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            double cover = 0;
            const bool cornerX = cx < left + r || cx > right - r, cornerY = cy < top + r || cy > bottom - r;
            if (cornerX && cornerY) {
                // The centre of this corner's circle. r may be at most half of w and of h, since
                // clamp needs ordered bounds.
                const double ox = std::clamp(cx, left + r, right - r), oy = std::clamp(cy, top + r, bottom - r);
                cover = std::clamp(r - std::hypot(cx - ox, cy - oy) + 0.5, 0.0, 1.0);
            } else {
                // Overlap of the texel with the box on each axis: with pad 2 and w 10.5, column 12
                // is half covered.
                const double ix = std::clamp(std::min(x + 1.0, right) - std::max(double(x), left), 0.0, 1.0);
                const double iy = std::clamp(std::min(y + 1.0, bottom) - std::max(double(y), top), 0.0, 1.0);
                cover = ix * iy;
            }
            Uint8* p = px + y * s.pitch + x * 4;
            p[0] = p[1] = p[2] = 255;  // white where clear too, so smoothing never darkens the edge
            p[3] = static_cast<Uint8>(std::lround(cover * 255));
        }
}

}  // namespace qh::shapes
