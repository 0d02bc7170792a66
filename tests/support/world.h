#pragma once
// One world for the tests: a fresh documents folder, the audio recorder, the fake system, the
// engine on its virtual clock, a sheet loader, the save folder, the local game network and a
// GameState over them, in the order they must be made and (in reverse) undone. A test adds
// only what its subject needs: its scenes, its settings, its own observers.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/sheets.h"
#include "services/gamenet/gameNetwork.h"
#include "state/gameState.h"
#include "state/save.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"

namespace qh::test {

// An empty folder of its own under the temporary folder, named after the test's tag.
inline std::filesystem::path freshDir(const std::string& tag) {
    static std::atomic<int> n{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("qh_app_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Frame tables from the repository's graph folder; the pictures are never read.
class AtlasSheets : public SheetLoader {
public:
    SheetPtr loadSheet(const std::string& image, const std::string& atlasPath) override {
        std::ifstream in(std::string(QH_SOURCE_DIR) + "/" + atlasPath);
        if (!in) return nullptr;
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto atlas = Atlas::parse(text.str(), error);
        if (!atlas) return nullptr;
        auto s = std::make_shared<Sheet>();
        s->path = image;
        s->atlas = std::move(*atlas);
        return s;
    }
    SheetPtr loadImage(const std::string& image) override {
        auto s = std::make_shared<Sheet>();
        s->path = image;
        s->atlas = Atlas::single(image, 960, 640);
        return s;
    }
};

// Frame tables made up on the spot (a logo, a background, one colour symbol), no files at all;
// it remembers what was asked for and fails the paths listed in `missing`.
class FakeSheets : public SheetLoader {
public:
    std::vector<std::string> loaded;
    std::vector<std::string> missing;  // paths that fail to load
    SheetPtr loadSheet(const std::string& image, const std::string& atlas) override {
        loaded.push_back(image);
        for (const auto& m : missing)
            if (m == image) return nullptr;
        auto s = std::make_shared<Sheet>();
        s->path = image;
        std::string err;
        s->atlas = *Atlas::parse(
            R"({"name":")" + atlas +
                R"(","width":1024,"height":1024,"frames":[{"name":"logo","x":0,"y":0,"width":300,"height":100},
                {"name":"background","x":0,"y":383,"width":960,"height":640},
                {"name":"C_s1","x":0,"y":100,"width":90,"height":87}]})",
            err);
        return s;
    }
    SheetPtr loadImage(const std::string& image) override {
        loaded.push_back(image);
        auto s = std::make_shared<Sheet>();
        s->path = image;
        s->atlas = Atlas::single(image, 960, 640);
        return s;
    }
};

struct WorldOptions {
    std::string tag = "world";  // names the documents folder
    uint64_t seed = 7;          // the engine's random numbers
    // Whether GameState reaches the game network through its services; the network itself is
    // always there for the tests that drive it directly.
    bool stateUsesNetwork = false;
    int64_t answerDelayMs = GameNetworkOptions::kDefaultAnswerDelayMs;  // the network's replies
};

template <class Sheets = AtlasSheets>
struct BasicWorld {
    explicit BasicWorld(const WorldOptions& options = {})
        : docs(freshDir(options.tag)),
          engine{audio, system, options.seed},
          net{engine.timers, networkOptions(docs, options)},
          gs{GameServices{engine, sheets, save, options.stateUsesNetwork ? &net : nullptr}} {
        system.documents = docs.string();
        // A game here is a returning player's: the guided first game has its own tests.
        gs.noGuide = true;
    }
    ~BasicWorld() {
        // Scenes reach the state: they go while it is still there.
        engine.scenes.removeAll();
        std::filesystem::remove_all(docs);
    }
    BasicWorld(const BasicWorld&) = delete;
    BasicWorld& operator=(const BasicWorld&) = delete;

    std::filesystem::path docs;
    AudioRecorder audio;
    FakeSystem system;
    Engine engine;
    Sheets sheets;
    Save save{docs};
    GameNetwork net;
    GameState gs;

private:
    static GameNetworkOptions networkOptions(const std::filesystem::path& docs, const WorldOptions& options) {
        GameNetworkOptions o;
        o.documentsDir = docs;
        o.answerDelayMs = options.answerDelayMs;
        return o;
    }
};

using World = BasicWorld<AtlasSheets>;

}  // namespace qh::test
