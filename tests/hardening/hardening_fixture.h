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

#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "state/gameState.h"
#include "tests/support/appRun.h"
#include "tests/support/sceneDriver.h"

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

// A run of the whole game (tests/support/appRun.h) that keeps its temporary files in its own
// documents folder.
struct AppRun : test::AppRun {
    AppRun(const std::filesystem::path& docs, uint64_t seed) : test::AppRun(docs, seed, docs) {}
};

// What a finger can tap anywhere on the screen (dialogs and overlays too): every object under
// `from` that takes taps or touches and can be reached.
inline void listeners(Node* from, std::vector<Node*>& out) {
    if (!from || !from->visible) return;
    if ((from->onTap || from->onTouch) && test::SceneDriver::canReach(*from)) out.push_back(from);
    if (from->type() == NodeType::Group)
        for (const auto& c : static_cast<Group*>(from)->children()) listeners(c.get(), out);
}

// The scene driver over the whole stage rather than the current scene alone.
class Screen {
public:
    explicit Screen(Engine& e) : engine_(e), driver_(e) {}
    Node* named(const std::string& name) const { return driver_.reachable(name, &engine_.stage()); }
    bool tap(Node& n, int64_t finger = 1) { return driver_.tapAt(n, finger); }
    bool tapNamed(const std::string& name) {
        Node* n = named(name);
        return n && tap(*n);
    }

private:
    Engine& engine_;
    test::SceneDriver driver_;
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
