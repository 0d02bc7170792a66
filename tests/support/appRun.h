#pragma once
// One run of the whole application, put together as app/main.cpp puts it together: the audio
// recorder and the fake system in place of the machine's, the real frame tables, the real
// configuration read without the environment (a run must not depend on the shell it starts
// from), the settings store, analytics and the local game network, and the App over them (which
// owns the GameState). Several runs may follow one another on one documents folder, as
// processes of the game would.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app.h"
#include "engine/core/engine.h"
#include "engine/sdl/sdlSheets.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"
#include "state/save.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"

namespace qh::test {

struct AppRun {
    // `temporary`: the folder the fake system names for temporary files (by default its own).
    explicit AppRun(const std::filesystem::path& docs, uint64_t seed = 7,
                    std::optional<std::filesystem::path> temporary = std::nullopt)
        : system(systemFor(docs, temporary)),
          engine(audio, system, seed),
          save(docs),
          config(Config::load(QH_SOURCE_DIR, docs, [](const std::string&) { return std::optional<std::string>{}; })),
          analytics(docs, [] { return std::chrono::system_clock::time_point{}; }),
          net(engine.timers, GameNetworkOptions::fromConfig(config, docs)),
          app(AppServices{engine, sheets, save, config, analytics, net}) {
        // A game of these runs is a returning player's, even on a new documents folder: the
        // guided first game has tests of its own, which switch it back on.
        app.gs.noGuide = true;
    }

    GameState& gs() { return app.gs; }
    std::string current() const { return engine.scenes.current(); }

    AudioRecorder audio;
    FakeSystem system;
    Engine engine;
    SdlSheetLoader sheets{QH_SOURCE_DIR};
    Save save;
    Config config;
    Analytics analytics;
    GameNetwork net;
    App app;

private:
    static FakeSystem systemFor(const std::filesystem::path& docs, const std::optional<std::filesystem::path>& tmp) {
        FakeSystem s;
        s.documents = docs.string();
        s.resources = QH_SOURCE_DIR;
        if (tmp) s.temporary = tmp->string();
        return s;
    }
};

}  // namespace qh::test
