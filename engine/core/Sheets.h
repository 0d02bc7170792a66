#pragma once
// Loading sprite sheets and single pictures by path (relative to the resource folder). The SDL
// backend makes textures of them; without a renderer (tests, headless runs that draw nothing)
// the same loader still reads the frame tables, so the game's lookups behave the same.

#include <string>

#include "engine/core/Display.h"

namespace qh {

class SheetLoader {
public:
    virtual ~SheetLoader() = default;
    // imagePath like "graph/tmap1.png", atlasPath like "graph/tmap1.json". Nothing (and a log
    // line) when either is missing or broken.
    virtual SheetPtr loadSheet(const std::string& imagePath, const std::string& atlasPath) = 0;
    // A single picture as a one-frame sheet whose frame is named after the file.
    virtual SheetPtr loadImage(const std::string& imagePath) = 0;
};

}  // namespace qh
