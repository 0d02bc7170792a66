#pragma once
// The application shell on a virtual clock: a null mixer, a fake system, a settings store in a
// fresh temporary folder and a sheet loader that makes frame tables without any image files.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "engine/core/sheets.h"

namespace qh::test {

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

inline std::filesystem::path freshDir(const std::string& tag) {
    static std::atomic<int> n{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("qh_app_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct AppFixture {
    std::filesystem::path docs = freshDir("docs");
    AudioRecorder audio;
    FakeSystem system;
    Engine engine{audio, system, 7};
    FakeSheets sheets;
    Save save{docs};
    GameState gs{GameServices{engine, sheets, save}};
    AppFixture() {
        system.documents = docs.string();
        system.resources = "/res";
    }
    ~AppFixture() { std::filesystem::remove_all(docs); }
};

}  // namespace qh::test
