// The desktop game: parse the command line, open the log file, bring up the platform, start the
// game and run. (The engine demo is a program of its own: samples/.)

#include <SDL.h>

#include <signal.h>
#include <string.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/app.h"
#include "app/openOverlay.h"
#include "state/replays.h"
#include "app/report.h"
#include "app/sceneFlow.h"
#include "state/save.h"
#include "game/autoplay.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/sdl/logFile.h"
#include "engine/sdl/options.h"
#include "engine/sdl/platform.h"
#include "engine/sdl/sdlSystem.h"
#include "engine/sdl/videoEncoder.h"
#include "services/files/atomicFile.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/files/folderLock.h"
#include "services/files/outputFile.h"
#include "services/gamenet/gameNetwork.h"

#ifndef QH_VERSION
#define QH_VERSION "unknown"
#endif

namespace {

// SIGTERM and SIGINT during a replay's headless check or its video: the run ends at once. The
// handler only notes the signal and stops the encoder (a blocked write to it then returns); the
// loops see the note and end, and the half-made video is removed. (A window's run is SDL's: its
// handler turns the signals into a quit event.)
volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t encoderPid = 0;

extern "C" void onStopSignal(int sig) {
    stopSignal = sig;
    if (encoderPid > 0) ::kill(static_cast<pid_t>(encoderPid), SIGKILL);
}

// Before the platform starts SDL, which then leaves these handlers in place.
void stopOnSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a write blocked on the encoder's pipe returns
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// The exit of a run a signal ended, after one line that says so.
int stoppedBySignal(const qh::Options& options, const char* what) {
    const char* name = sigabbrev_np(stopSignal);
    std::fprintf(stderr, "quillhaven: --replay: %s: %s stopped by SIG%s\n", options.replay.c_str(), what,
                 name ? name : "?");
    return 128 + stopSignal;
}

// The documents folder, made when it is missing. Empty (and the reason in `why`) when the
// folder cannot be had: the game would lose every score it wrote there.
std::string dataFolder(const qh::Options& options, std::string& why) {
    namespace fs = std::filesystem;
    const std::string dir = options.dataDir.empty() ? qh::SdlSystem::defaultDocumentsDir() : options.dataDir;
    if (dir.empty()) {
        // Never the working folder: scores would end up wherever the game was started from.
        why = "no home folder is known (HOME and XDG_DATA_HOME are unset); give one with --data-dir";
        return {};
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!ec && !fs::is_directory(dir, ec)) why = "it is not a folder";
    else if (ec) why = ec.message();
    return why.empty() ? dir : std::string();
}

// --replay FILE: watched in a window, checked headless (exit 0 same result, 3 another one), or
// encoded as a video with --video.
int runReplay(qh::Replay replay, const qh::Options& options, std::optional<qh::OutputFile>& videoOut,
              qh::Platform& platform, qh::Engine& engine, qh::App& app) {
    qh::Replays& replays = app.replays();
    const bool window = !options.headless && options.video.empty();
    qh::Replays::WatchOptions watch;
    watch.back = qh::scenes::menu;
    watch.controls = window;
    watch.exitWhenDone = !window;
    if (window) {
        watch.laidOut = [&platform, &engine](const qh::Letterbox& built) { platform.pinScene(engine, built); };
        watch.redraw = [&platform] { platform.markDirty(); };
    }
    if (!replays.watch(std::move(replay), watch)) {
        std::fprintf(stderr, "quillhaven: --replay: %s: %s\n", options.replay.c_str(), replays.error().c_str());
        return 2;
    }
    platform.driveClock = [&replays, &engine](int64_t ms) {
        if (stopSignal) engine.system().exitApp();
        else replays.drive(ms);
    };

    int rc = 0;
    if (videoOut) {
        // Every frame drawn and handed to ffmpeg, as fast as the drawing goes, into a file beside
        // OUT that takes OUT's name only when it is whole.
        engine.advance(0);
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        platform.readPixels(pixels, w, h);
        qh::VideoEncoder video;
        if (!video.start("file:" + videoOut->temporary().string(), w, h, qh::Engine::kFps)) return 1;
        encoderPid = video.pid();
        if (stopSignal) ::kill(video.pid(), SIGKILL);  // a signal that came while it started
        bool shown = false;
        while (!engine.system().exitRequested() && !stopSignal) {
            replays.drive(qh::Engine::frameTime(engine.frameCount() + 1) - engine.now());
            // From the first frame of the game on: the menu of the moments before it is no part of it.
            shown = shown || engine.scenes.current() == qh::scenes::scene;
            if (!shown) continue;
            platform.draw(engine);
            if (!platform.writeFrame(video)) break;
        }
        const bool ok = video.finish();
        encoderPid = 0;
        if (stopSignal) {
            videoOut->discard();
            return stoppedBySignal(options, "the video was");
        }
        std::string why;
        if (!ok || !videoOut->commit(why)) {
            if (!why.empty()) std::fprintf(stderr, "quillhaven: --video: %s\n", why.c_str());
            return 1;
        }
        qh::log("video: " + std::to_string(video.frames()) + " frames into " + options.video);
        return 0;
    } else {
        rc = platform.run(engine);
    }
    if (window) return rc;
    if (stopSignal) return stoppedBySignal(options, "the check was");
    const auto outcome = replays.outcome();
    if (!options.report.empty()) {
        nlohmann::json report = qh::reportJson(app.gs);
        report["replay"] = options.replay;
        report["outcome"] = outcome == qh::Replays::Outcome::Same ? "same" : "differs";
        if (replays.replayed()) report["replayed"] = qh::toJson(*replays.replayed());
        if (const auto read = qh::readReplayFile(options.replay, qh::buildVersion()); read.replay && read.replay->result)
            report["recorded"] = qh::toJson(*read.replay->result);
        if (!qh::writeFileAtomically(std::filesystem::absolute(options.report), report.dump(2) + "\n")) return 1;
    }
    if (outcome == qh::Replays::Outcome::Same) {
        std::fprintf(stderr, "quillhaven: --replay: %s: the same result as recorded\n", options.replay.c_str());
        return rc;
    }
    std::fprintf(stderr, "quillhaven: --replay: %s: another result than recorded: %s\n", options.replay.c_str(),
                 replays.error().c_str());
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    const qh::ParsedOptions parsed = qh::parseOptions(argc, argv);
    if (!parsed.ok()) {
        std::fprintf(stderr, "quillhaven: %s (quillhaven --help lists the options)\n", parsed.error.c_str());
        return 2;
    }
    const qh::Options& options = parsed.options;
    if (const std::string bad = qh::checkOptionPaths(options); !bad.empty() && !options.help && !options.version) {
        std::fprintf(stderr, "quillhaven: %s\n", bad.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(qh::usage("quillhaven").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("quillhaven " QH_VERSION);
        return 0;
    }
    const qh::OpenableOverlay* overlay = nullptr;
    if (!options.open.empty()) {
        if (options.open == "list") {
            std::fputs(("--open takes:\n" + qh::overlayList()).c_str(), stdout);
            return 0;
        }
        overlay = qh::findOverlay(options.open);
        if (!overlay) {
            std::fprintf(stderr, "quillhaven: --open knows no \"%s\" (quillhaven --open list names them)\n",
                         options.open.c_str());
            return 2;
        }
        if (!options.scene.empty() && options.scene != overlay->scene) {
            std::fprintf(stderr, "quillhaven: --open %s opens over the scene %s, not over --scene %s\n",
                         overlay->name, overlay->scene, options.scene.c_str());
            return 2;
        }
    }

    std::string why;
    const std::string dataDir = dataFolder(options, why);
    if (dataDir.empty()) {
        std::fprintf(stderr, "quillhaven: --data-dir: cannot keep the game's files in \"%s\": %s\n",
                     options.dataDir.empty() ? "the default data folder" : options.dataDir.c_str(), why.c_str());
        return 2;
    }
    qh::Options platformOptions = options;
    platformOptions.dataDir = dataDir;
    // A replay is read before anything starts: a file that will not play stops here, and a
    // headless one is drawn on the screen its game was laid out for.
    std::optional<qh::Replay> replay;
    if (!options.replay.empty()) {
        qh::ReplayRead read = qh::readReplayFile(options.replay, qh::buildVersion());
        if (!read.replay) {
            std::fprintf(stderr, "quillhaven: --replay: %s: %s\n", options.replay.c_str(), read.error.c_str());
            return 2;
        }
        replay = std::move(read.replay);
        if (options.headless || !options.video.empty()) stopOnSignals();
        if (options.headless) {
            // Even sides: a video's pictures are 4:2:0.
            platformOptions.windowW = (static_cast<int>(std::ceil(replay->whW)) + 1) / 2 * 2;
            platformOptions.windowH = (static_cast<int>(std::ceil(replay->whH)) + 1) / 2 * 2;
        }
    }
    // The video's file is settled before anything starts: what is at its name, and where the
    // frames go meanwhile.
    std::optional<qh::OutputFile> videoOut;
    if (replay && !options.video.empty()) {
        std::string why;
        if (auto made = qh::OutputFile::prepare(options.video, options.force, why)) videoOut.emplace(std::move(*made));
        if (!videoOut) {
            std::fprintf(stderr, "quillhaven: --video: %s\n", why.c_str());
            return 2;
        }
    }
    if (platformOptions.resourceDir.empty()) {
        // Without its data the game would start as a black field; better to stop and say where
        // it looked.
        const std::string exeDir = qh::SdlSystem::executableDir();
        platformOptions.resourceDir = qh::SdlSystem::findResourceDir(exeDir);
        if (platformOptions.resourceDir.empty()) {
            std::string looked;
            for (const std::string& dir : qh::SdlSystem::resourceCandidates(exeDir))
                looked += (looked.empty() ? "" : ", ") + dir;
            std::fprintf(stderr,
                         "quillhaven: no game data (a folder holding graph/) in %s; give its folder with "
                         "--resources DIR\n",
                         looked.empty() ? "any folder (the executable's own place is unknown)" : looked.c_str());
            return 2;
        }
    }
    // Before anything reads or writes the folder: a second game on it would undo the first's saves.
    const qh::FolderLock folderLock(dataDir);
    if (!folderLock.held() && !folderLock.readOnly()) {
        std::fprintf(stderr, "quillhaven: %s\n", folderLock.why().c_str());
        // 3 is a replay's "another result"; a replay that could not run at all says 1.
        return options.replay.empty() ? 3 : 1;
    }
    // First, so that even the platform's start-up lines reach the file.
    qh::LogFile logFile(dataDir);
    qh::log("quillhaven " QH_VERSION " starting, data in " + dataDir);
    if (folderLock.readOnly()) qh::log(folderLock.why());

    qh::Platform platform(platformOptions);
    if (!platform.ok()) return 1;
    // Without --seed a windowed game differs each time; a headless run repeats itself.
    const uint64_t seed = options.seed ? *options.seed : options.headless ? 1 : SDL_GetPerformanceCounter();
    // Declared after the platform, so scenes and their textures go before the renderer does.
    qh::Engine engine(platform.audio(), platform.system(), seed);
    platform.attach(engine);

    const std::string docs = platform.system().documentsDir();
    const std::string res = platform.system().resourceDir();
    qh::log("game data from " + res);
    Save save(docs);
    // Watching a replay from the command line writes nothing at all, start-up included.
    if (replay) save.setReplaying(true);
    qh::Config config = qh::Config::load(res, docs);
    if (!options.adServer.empty()) {
        // The command line goes over the files and the environment, for this run only.
        const std::string name = qh::Config::envName("ad_server_base");
        config.applyEnvironment([&](const std::string& n) -> std::optional<std::string> {
            if (n == name) return options.adServer;
            return std::nullopt;
        });
    }
    qh::Analytics analytics(docs, [] { return std::chrono::system_clock::now(); });
    qh::GameNetwork gamenet(engine.timers, qh::GameNetworkOptions::fromConfig(config, docs));
    qh::App app(qh::AppServices{engine, platform.sheets(), save, config, analytics, gamenet});

    // Scenes built after a resize lay themselves out for the new screen.
    platform.onWindowResized = [&app, &engine] { app.gs.wh = {engine.letterbox().whW, engine.letterbox().whH}; };
    app.start();
    if (options.world >= 1 && options.world <= 4) {
        // A look at another world for this run only; the stored choice stays as it was.
        app.gs.gamestyle = options.world;
        app.gs.changeGameStyle();
    }
    if (!options.scene.empty() || overlay) {
        // Start-up as usual (the sound question included), then straight to the asked scene.
        const std::string target = overlay ? std::string(overlay->scene) : options.scene;
        if (!engine.scenes.hasScene(target)) {
            std::fprintf(stderr, "quillhaven: --scene wants the name of one of the game's scenes, not \"%s\"\n",
                         target.c_str());
            return 2;
        }
        auto id = std::make_shared<qh::ListenerId>(0);
        *id = engine.enterFrame.add([&engine, target, id] {
            if (engine.scenes.current() != "menu") return;
            engine.enterFrame.remove(*id);
            engine.scenes.gotoScene(target);
        });
    }
    // Every replay watched in this window (from the high scores, after a game) is fitted into it.
    app.replays().setWindowHooks([&platform, &engine](const qh::Letterbox& built) { platform.pinScene(engine, built); },
                                 [&platform] { platform.markDirty(); });
    platform.driveClock = [&app](int64_t ms) { app.replays().drive(ms); };
    if (replay) {
        app.gs.noGuide = true;
        return runReplay(std::move(*replay), options, videoOut, platform, engine, app);
    }
    std::unique_ptr<qh::Autoplay> bot;
    // A bot's run plays the game itself, never the guide for a new player.
    if (options.autoplay) app.gs.noGuide = true;
    if (options.autoplay) {
        qh::AutoplayOptions botOptions;
        botOptions.reactionMs = options.autoplayReactionMs;
        botOptions.errorRate = options.autoplayErrorRate;
        botOptions.pauseAtMs = options.autoplayPauseAtMs;
        botOptions.pauseForMs = options.autoplayPauseForMs;
        bot = std::make_unique<qh::Autoplay>(app.gs, botOptions);
        if (options.headless && !options.atMs) {
            // An unattended bot run ends two seconds after its game is over.
            auto overSince = std::make_shared<int64_t>(-1);
            engine.enterFrame.add([&engine, overSince] {
                if (engine.scenes.current() != "gameOver") return;
                if (*overSince < 0) *overSince = engine.now();
                if (engine.now() - *overSince >= 2000) engine.system().exitApp();
            });
        }
    }
    std::unique_ptr<qh::OverlayOpener> opener;
    bool openFailed = false;
    if (overlay)
        opener = std::make_unique<qh::OverlayOpener>(app.gs, *overlay, [&](const std::string& why) {
            std::fprintf(stderr, "quillhaven: --open %s: %s\n", overlay->name, why.c_str());
            openFailed = true;
            engine.system().exitApp();
        });
    int rc = platform.run(engine);
    if (opener && !openFailed && !opener->done()) {
        std::fprintf(stderr,
                     "quillhaven: --open %s: the run ended before it was open (it opens %lld ms after its scene "
                     "comes up, in steps of %lld ms); give a later --at\n",
                     overlay->name, static_cast<long long>(qh::OverlayOpener::kSettleMs),
                     static_cast<long long>(qh::OverlayOpener::kStepMs));
        openFailed = true;
    }
    if (openFailed) {
        // A picture without what it was taken for would only mislead.
        if (!options.screenshot.empty()) {
            std::error_code ec;
            std::filesystem::remove(options.screenshot, ec);
        }
        rc = rc ? rc : 1;
    }
    if (!options.report.empty() && !qh::writeReport(app.gs, options.report)) return rc ? rc : 1;
    return rc;
}
