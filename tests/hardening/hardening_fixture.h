#pragma once
// One run of the whole game on a virtual clock, put together as the desktop game puts itself
// together (real frame tables, configuration, settings store, analytics and the local game
// network), and the small vocabulary the hardening runs speak to it with: the controls on
// screen, taps on them, the back key. Several runs may follow one another on one documents
// folder, as processes of the game would.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "state/gameState.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "engine/core/system.h"
#include "engine/sdl/sdlSheets.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"

namespace qh::hardening {

inline std::filesystem::path freshDir(const std::string& tag) {
    static int n = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("qh_hard_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::optional<std::string> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline FakeSystem systemFor(const std::filesystem::path& docs) {
    FakeSystem s;
    s.documents = docs.string();
    s.resources = QH_SOURCE_DIR;
    s.temporary = docs.string();
    return s;
}

struct AppRun {
    AudioRecorder audio;
    FakeSystem system;
    Engine engine;
    SdlSheetLoader sheets{QH_SOURCE_DIR};
    Save save;
    Config config;
    Analytics analytics;
    GameNetwork net;
    App app;

    AppRun(const std::filesystem::path& docs, uint64_t seed)
        : system(systemFor(docs)),
          engine(audio, system, seed),
          save(docs),
          config(Config::load(QH_SOURCE_DIR, docs, [](const std::string&) { return std::optional<std::string>{}; })),
          analytics(docs, [] { return std::chrono::system_clock::time_point{}; }),
          net(engine.timers, GameNetworkOptions::fromConfig(config, docs)),
          app(AppServices{engine, sheets, save, config, analytics, net}) {}

    GameState& gs() { return app.gs; }
    std::string current() const { return engine.scenes.current(); }
};

// Objects of the display tree by name (or by the frame they show), as a finger finds them.
class Screen {
public:
    explicit Screen(Engine& e) : engine_(e) {}

    static bool reachable(const Node& n) { return n.effectivelyVisible() || n.isHitTestable; }

    // Every object under `from` that takes taps or touches and can be reached by a finger.
    void listeners(Node* from, std::vector<Node*>& out) const {
        if (!from || !from->visible) return;
        if ((from->onTap || from->onTouch) && reachable(*from)) out.push_back(from);
        if (from->type() == NodeType::Group)
            for (const auto& c : static_cast<Group*>(from)->children()) listeners(c.get(), out);
    }

    Node* named(const std::string& name, Node* from = nullptr) const {
        if (!from) from = &engine_.stage();
        if (from->name == name && reachable(*from)) return from;
        if (from->type() == NodeType::Image) {
            const auto& img = static_cast<const Image&>(*from);
            if (img.sheet && img.sheet->frameOf(name) == img.frame && reachable(*from)) return from;
        }
        if (from->type() == NodeType::Group)
            for (const auto& c : static_cast<Group*>(from)->children())
                if (Node* n = named(name, c.get())) return n;
        return nullptr;
    }

    // Where the centre of the object is on the content area.
    bool centre(Node& n, double& x, double& y) const {
        const Bounds b = n.localBounds(engine_.metrics());
        n.localToContent((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, x, y);
        return std::isfinite(x) && std::isfinite(y);
    }

    bool tap(Node& n, int64_t finger = 1) const {
        double x = 0, y = 0;
        if (!centre(n, x, y)) return false;
        return engine_.input.tap(x, y, finger);
    }
    bool tapNamed(const std::string& name) const {
        Node* n = named(name);
        return n && tap(*n);
    }

private:
    Engine& engine_;
};

// Makes every file write of this process fail as on a full disk while alive: writes past `bytes`
// fail with EFBIG instead of raising SIGXFSZ.
class DiskFull {
public:
    explicit DiskFull(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace qh::hardening
