#pragma once
// A software renderer drawing into memory, with the real text and sheet backends, and helpers to
// make small sheets on disk: enough to draw a known stage and read its pixels back.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/display.h"
#include "engine/core/letterbox.h"
#include "engine/sdl/screenshot.h"
#include "engine/sdl/sdlRenderer.h"
#include "engine/sdl/sdlSheets.h"
#include "engine/sdl/sdlText.h"
#include "tests/support/tempDir.h"

namespace qh::test {

namespace fs = std::filesystem;

inline std::string fontDir() { return std::string(QH_SOURCE_DIR) + "/fonts"; }

// Writes a w x h RGBA PNG whose pixel colours come from fn(x, y).
inline void writePng(const std::string& file, int w, int h, const std::function<SDL_Color(int, int)>& fn) {
    fs::create_directories(fs::path(file).parent_path());
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SDL_Color c = fn(x, y);
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    ASSERT_EQ(IMG_SavePNG(s.get(), file.c_str()), 0) << IMG_GetError();
}

struct Canvas {
    TempDir dir;
    SurfacePtr target;
    RendererRef renderer;
    SdlText text{fontDir()};
    SdlSheetLoader sheets{dir.path.string()};
    std::unique_ptr<SdlRenderer> drawer;
    GroupPtr stage = newGroup(nullptr);

    Canvas(int w, int h) {
        target.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
        renderer = makeRendererRef(SDL_CreateSoftwareRenderer(target.get()));
        text.setRenderer(renderer);
        sheets.setRenderer(renderer);
        drawer = std::make_unique<SdlRenderer>(renderer, text);
    }
    ~Canvas() {
        stage.reset();
        drawer.reset();
    }
    // Draws the stage letter-boxed into the whole canvas and reads the pixels back.
    SurfacePtr draw() {
        drawer->drawFrame(*stage, Letterbox::compute(target->w, target->h));
        return readPixels(renderer.get());
    }
};

inline bool near(SDL_Color a, SDL_Color b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::string str(SDL_Color c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

}  // namespace qh::test
