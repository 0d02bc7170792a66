/*
 * Copies the renderer's current output into a 32-bit surface, which savePng encodes to disk and
 * pixelAt indexes byte by byte; read before SDL_RenderPresent, after which the back buffer's
 * contents are undefined.
 */
#include "engine/sdl/screenshot.h"

#include <SDL_image.h>

#include "engine/core/log.h"
#include "services/files/atomicFile.h"

namespace qh {

SurfacePtr readPixels(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        log(std::string("cannot read the frame: ") + SDL_GetError());
        return nullptr;
    }
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    // Rows may be padded, so the surface's own pitch is passed rather than w * 4.
    if (!s || SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        log(std::string("cannot read the frame: ") + SDL_GetError());
        return nullptr;
    }
    return s;
}

bool savePng(SDL_Renderer* renderer, const std::string& file) {
    SurfacePtr s = readPixels(renderer);
    // readPixels has already logged the reason.
    if (!s) return false;
    // A FIFO or a device at that name would block the game in the write.
    std::string why;
    if (!regularOrAbsent(file, why)) {
        log(why);
        return false;
    }
    if (IMG_SavePNG(s.get(), file.c_str()) != 0) {
        log("cannot write " + file + ": " + IMG_GetError());
        return false;
    }
    return true;
}

SDL_Color pixelAt(const SDL_Surface& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return SDL_Color{0, 0, 0, 0};
    // With a pitch of 40, pixel (2, 1) starts at byte 1 * 40 + 2 * 4 = 48. RGBA32 names a byte
    // order, so p[0] is red on either endianness.
    const auto* p = static_cast<const Uint8*>(s.pixels) + y * s.pitch + x * 4;
    return SDL_Color{p[0], p[1], p[2], p[3]};
}

}  // namespace qh
