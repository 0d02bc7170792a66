#pragma once
// What the renderer has drawn, read back as pixels: the PNGs of headless runs, and the tests that
// check a pixel's colour.

#include <SDL.h>

#include <string>

#include "engine/sdl/sdlSheets.h"

namespace qh {

// The whole output as RGBA32, or nothing (and a log line).
SurfacePtr readPixels(SDL_Renderer* renderer);
// Writes the output as a PNG; false (and a log line) when it cannot.
bool savePng(SDL_Renderer* renderer, const std::string& file);

// One pixel of an RGBA32 surface.
SDL_Color pixelAt(const SDL_Surface& s, int x, int y);

}  // namespace qh
