#pragma once
// Loading sprite sheets and single pictures by path (relative to the resource folder). The SDL
// backend makes textures of them; without a renderer (tests, headless runs that draw nothing)
// the same loader still reads the frame tables, so the game's lookups behave the same.

#include <string>
#include <vector>

#include "engine/core/display.h"

namespace qh {

class SheetLoader {
public:
    virtual ~SheetLoader() = default;
    // imagePath like "graph/tmap1.png", atlasPath like "graph/tmap1.json". Nothing (and a log
    // line) when either is missing or broken.
    virtual SheetPtr loadSheet(const std::string& imagePath, const std::string& atlasPath) = 0;
    // A single picture as a one-frame sheet whose frame is named after the file.
    virtual SheetPtr loadImage(const std::string& imagePath) = 0;
    // A hint that these pictures are about to be loaded: a loader may start decoding them all at
    // once so the loads that follow only wait for the slowest. Loading stays correct without it.
    virtual void prefetch(const std::vector<std::string>& imagePaths) { (void)imagePaths; }
    // True once a load of that path would not have to wait for its prefetch (or there is none).
    virtual bool prefetchDone(const std::string& imagePath) {
        (void)imagePath;
        return true;
    }
};

}  // namespace qh
