// From process start to the first drawn menu frame. The benchmark starts itself again as a child
// process (exec, dynamic linking and static set-up included), and the child goes through the
// game's own start-up exactly as `quillhaven` does: SDL, the window and the accelerated renderer,
// the engine, the settings, the current world, the sounds, the game network, the menu, and then
// draws and presents the first frame and waits until it is really drawn. The child reports when
// each step ended, on the same monotonic clock as the parent, and how long it spent loading
// sheets, sounds and fonts (timed by thin wrappers around the loaders the game uses).
//
// Every start is a later start (the settings file is there), except the first of a run, which
// starts without one: it writes the defaults and its first frame shows the sound question.
//
//   xvfb-run -s "-screen 0 1280x800x24" ./startup_bench [--runs N]

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "state/settings.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "engine/sdl/options.h"
#include "engine/sdl/platform.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"

extern char** environ;

namespace {

double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Stopwatch {
    double total = 0;
    int calls = 0;
    template <typename F>
    auto time(F&& f) {
        const double t0 = monotonicMs();
        auto r = f();
        total += monotonicMs() - t0;
        ++calls;
        return r;
    }
};

class TimedSheets final : public qh::SheetLoader {
public:
    explicit TimedSheets(qh::SheetLoader& inner) : inner_(inner) {}
    qh::SheetPtr loadSheet(const std::string& image, const std::string& atlas) override {
        return watch.time([&] { return inner_.loadSheet(image, atlas); });
    }
    qh::SheetPtr loadImage(const std::string& image) override {
        return watch.time([&] { return inner_.loadImage(image); });
    }
    // Starting the decoding counts too: the time it costs the caller is start-up time.
    void prefetch(const std::vector<std::string>& images) override {
        watch.time([&] {
            inner_.prefetch(images);
            return 0;
        });
    }
    Stopwatch watch;

private:
    qh::SheetLoader& inner_;
};

class TimedAudio final : public qh::Audio {
public:
    explicit TimedAudio(qh::Audio& inner) : inner_(inner) {}
    qh::SoundId loadSound(const std::string& p) override { return watch.time([&] { return inner_.loadSound(p); }); }
    qh::SoundId loadStream(const std::string& p) override { return watch.time([&] { return inner_.loadStream(p); }); }
    void dispose(qh::SoundId id) override { inner_.dispose(id); }
    int play(qh::SoundId id, const qh::PlayOptions& o) override { return inner_.play(id, o); }
    void stop(int c) override { inner_.stop(c); }
    void pause(int c) override { inner_.pause(c); }
    void resume(int c) override { inner_.resume(c); }
    void rewind(int c) override { inner_.rewind(c); }
    bool isChannelPlaying(int c) const override { return inner_.isChannelPlaying(c); }
    bool isChannelPaused(int c) const override { return inner_.isChannelPaused(c); }
    void setVolume(int c, double v) override { inner_.setVolume(c, v); }
    double getVolume(int c) const override { return inner_.getVolume(c); }
    void setMaxVolume(int c, double v) override { inner_.setMaxVolume(c, v); }
    void setMasterVolume(double v) override { inner_.setMasterVolume(v); }
    double getMasterVolume() const override { return inner_.getMasterVolume(); }
    void update() override { inner_.update(); }
    Stopwatch watch;

private:
    qh::Audio& inner_;
};

// The text metrics the scenes measure with: the first measure of a font opens it.
class TimedMetrics final : public qh::TextMetrics {
public:
    explicit TimedMetrics(const qh::TextMetrics& inner) : inner_(inner) {}
    void measure(const std::string& font, double size, const std::string& text, double boxWidth, double& w,
                 double& h) const override {
        const double t0 = monotonicMs();
        inner_.measure(font, size, text, boxWidth, w, h);
        watch.total += monotonicMs() - t0;
        ++watch.calls;
    }
    mutable Stopwatch watch;

private:
    const qh::TextMetrics& inner_;
};

// --- the child: one start ------------------------------------------------------------------

int child(double spawnedAt, const std::string& docs) {
    const double entered = monotonicMs();
    qh::Options options;
    options.resourceDir = QH_SOURCE_DIR;
    options.dataDir = docs;

    qh::Platform platform(options);
    if (!platform.ok()) return 1;
    const double platformUp = monotonicMs();

    TimedAudio audio(platform.audio());
    qh::Engine engine(audio, platform.system(), 1);
    platform.attach(engine);
    TimedMetrics metrics(platform.text());
    engine.setMetrics(&metrics);
    TimedSheets sheets(platform.sheets());

    Save save(docs);
    const qh::Config config = qh::Config::load(QH_SOURCE_DIR, docs);
    qh::Analytics analytics(docs, [] { return std::chrono::system_clock::now(); });
    qh::GameNetwork gamenet(engine.timers, qh::GameNetworkOptions::fromConfig(config, docs));
    qh::App app(qh::AppServices{engine, sheets, save, config, analytics, gamenet});
    const double servicesUp = monotonicMs();
    app.start();
    engine.advance(0);  // what the main loop does first: the change to the menu takes place
    const double menuBuilt = monotonicMs();

    platform.draw(engine);
    Uint32 px = 0;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(platform.renderer().sdl(), &one, SDL_PIXELFORMAT_RGBA32, &px, 4);
    SDL_RenderPresent(platform.renderer().sdl());
    const double drawn = monotonicMs();
    // The CPU time of every thread so far: what the start costs when it has the cores to itself.
    timespec cpuNow{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuNow);
    const double cpu = static_cast<double>(cpuNow.tv_sec) * 1e3 + static_cast<double>(cpuNow.tv_nsec) / 1e6;

    // The settings read once more, as start-up read them: the file is in the page cache either way.
    Stopwatch settings;
    settings.time([&] {
        auto record = save.loadTable(settingsFile);
        return record ? settingsFromJson(*record).has_value() : false;
    });

    std::printf("STARTUP scene=%s exec=%.2f platform=%.2f services=%.2f start=%.2f draw=%.2f total=%.2f "
                "sheets=%.2f sheetCalls=%d sounds=%.2f soundCalls=%d fonts=%.2f measures=%d settings=%.2f cpu=%.2f\n",
                engine.scenes.current().empty() ? "(none)" : engine.scenes.current().c_str(), entered - spawnedAt, platformUp - entered, servicesUp - platformUp,
                menuBuilt - servicesUp, drawn - menuBuilt, drawn - spawnedAt, sheets.watch.total, sheets.watch.calls,
                audio.watch.total, audio.watch.calls, metrics.watch.total, metrics.watch.calls, settings.total, cpu);
    std::fflush(stdout);
    // What the game then does on quitting is not part of a start.
    std::_Exit(0);
}

// --- the parent: N starts ------------------------------------------------------------------

struct Start {
    std::string scene;
    double exec = 0, platform = 0, services = 0, start = 0, draw = 0, total = 0, sheets = 0, sounds = 0, fonts = 0,
           settings = 0, cpu = 0;
};

bool startOnce(const std::string& docs, Start& out) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    char at[64];
    std::snprintf(at, sizeof at, "%.4f", monotonicMs());
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--child", at, docs};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFd[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    const size_t line = text.find("STARTUP ");
    if (rc != 0 || line == std::string::npos) {
        std::fprintf(stderr, "startup_bench: the child did not report:\n%s\n", text.c_str());
        return false;
    }
    char scene[64] = {};
    int sheetCalls = 0, soundCalls = 0, measures = 0;
    const int got = std::sscanf(text.c_str() + line,
                                "STARTUP scene=%63s exec=%lf platform=%lf services=%lf start=%lf draw=%lf total=%lf "
                                "sheets=%lf sheetCalls=%d sounds=%lf soundCalls=%d fonts=%lf measures=%d settings=%lf cpu=%lf",
                                scene, &out.exec, &out.platform, &out.services, &out.start, &out.draw, &out.total,
                                &out.sheets, &sheetCalls, &out.sounds, &soundCalls, &out.fonts, &measures, &out.settings,
                                &out.cpu);
    out.scene = scene;
    return got == 15;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "--child")) return child(std::atof(argv[2]), argv[3]);
    int runs = 11;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(2, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
            return 2;
        }
    }
    const auto docs = std::filesystem::temp_directory_path() / ("qh_startup_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(docs);
    std::filesystem::create_directories(docs);

    std::vector<Start> starts;
    for (int i = 0; i < runs; ++i) {
        Start s;
        if (!startOnce(docs.string(), s)) return 1;
        starts.push_back(s);
    }
    std::filesystem::remove_all(docs);

    std::printf("%-22s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %8s %8s  %s\n", "ms from process start", "exec",
                "SDL+win", "services", "start-up", "draw", "total", "sheets", "sounds", "fonts", "settings", "cpu",
                "first frame");
    auto row = [](const char* what, const Start& s) {
        std::printf("%-22s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f | %7.1f %7.1f %7.1f %8.2f %8.1f  %s\n", what,
                    s.exec, s.platform, s.services, s.start, s.draw, s.total, s.sheets, s.sounds, s.fonts, s.settings,
                    s.cpu, s.scene.c_str());
    };
    row("first start", starts.front());
    Start med;
    std::vector<double> col;
    auto pick = [&](double Start::*f) {
        col.clear();
        for (size_t i = 1; i < starts.size(); ++i) col.push_back(starts[i].*f);
        return median(col);
    };
    med.exec = pick(&Start::exec);
    med.platform = pick(&Start::platform);
    med.services = pick(&Start::services);
    med.start = pick(&Start::start);
    med.draw = pick(&Start::draw);
    med.total = pick(&Start::total);
    med.sheets = pick(&Start::sheets);
    med.sounds = pick(&Start::sounds);
    med.fonts = pick(&Start::fonts);
    med.settings = pick(&Start::settings);
    med.cpu = pick(&Start::cpu);
    med.scene = starts.back().scene;
    row(("later, median of " + std::to_string(starts.size() - 1)).c_str(), med);
    std::printf("the columns after | are parts of the ones before: sheets and sounds of start-up, fonts of\n"
                "start-up and draw (the first measure of a font opens it); cpu is the CPU time of all the\n"
                "child's threads up to the drawn frame; target: total at most 300 ms\n");
    std::printf("RESULT startup first=%.1f later=%.1f sheets=%.1f sounds=%.1f fonts=%.1f settings=%.2f cpu=%.1f\n",
                starts.front().total, med.total, med.sheets, med.sounds, med.fonts, med.settings, med.cpu);
    return 0;
}
