#pragma once
// The shapes the renderer draws from textures: a white block for plain fills (white times the
// vertex colour is the colour itself) and antialiased discs whose quarters are the corners of
// rounded rectangles, one per radius so that a corner is never shrunk more than twice (smooth
// scaling without mipmaps would make its edge ragged).
//
// The strip holds the white block and the discs up to 64 texels; it is painted below the picture
// of every sheet whose texture has room for it (see SdlSheetLoader), so a shape drawn among the
// sprites of that sheet joins their batch. The renderer's own atlas page is the strip with a
// 128-texel disc below it, for shapes that come after no sheet and for the largest corners.

#include <SDL.h>

#include <cstddef>

namespace qh::shapes {

struct Disc {
    int radius, x, y;  // x, y: the centre, on a texel corner, from the strip's top-left
};

constexpr int kWhite = 8;  // the white block: kWhite x kWhite texels at the strip's top-left
constexpr int kMargin = 2;
inline constexpr Disc kDiscs[] = {{4, 8 + 2 + 4, 2 + 4},       {8, 20 + 2 + 8, 2 + 8},
                                  {16, 40 + 2 + 16, 2 + 16},   {32, 76 + 2 + 32, 2 + 32},
                                  {64, 144 + 2 + 64, 2 + 64},  {128, 2 + 128, 136 + 2 + 128}};
constexpr size_t kStripDiscs = 5;            // the strip holds the first five
constexpr int kStripW = 276, kStripH = 132;  // and is this large
constexpr int kPageW = 512, kPageH = 512;    // the renderer's own page holds all six
constexpr int kPageFreeTop = 136 + 2 + 256 + 2 + 2;  // and has nothing from this row down
// Rounded rectangles painted whole, margins included, are at most this many texels a side.
constexpr int kMaxRoundedSide = 160;

// Paints the strip (or with all = true every disc) into an RGBA32 surface at (x0, y0); the
// texels there must be free.
void paint(SDL_Surface& s, int x0, int y0, bool all);

// Paints a white rounded rectangle w x h texels with corners of radius r over the whole RGBA32
// surface, pad clear texels from its top-left (and at least as many on the other sides):
// straight edges covered by area, corners as the discs are.
void paintRounded(SDL_Surface& s, double w, double h, double r, int pad);

}  // namespace qh::shapes
