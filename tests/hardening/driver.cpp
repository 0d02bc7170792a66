#include "driver.h"

#include <algorithm>
#include <sstream>

#include "state/settings.h"
#include "engine/core/log.h"
#include "state/achiev.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count of live heap bytes (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace qh::hardening {

namespace fs = std::filesystem;

size_t liveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

namespace {

const char* const kScenes[] = {scenes::menu,      scenes::worldScene, scenes::storeScene,
                               scenes::scene,     scenes::gameOver,   scenes::tempScene,
                               scenes::optmenu,   scenes::scoremenu,  scenes::sliderScene,
                               scenes::controls};

// Keys a player may press: the back key, the game's own keys, and a few that mean nothing.
const char* const kKeys[] = {"back", "back", "back", "p", "h", "1", "2", "3", "4", "5", "6", "7",
                             "8",    "9",    "0",    "enter", "space", "left", "right", "a", "f11"};

// Window sizes from phones, tablets and desktops, both ways round, and a few silly ones.
const std::pair<int, int> kWindows[] = {{960, 640},  {1920, 1080}, {2400, 1080}, {1024, 768}, {2048, 1536},
                                        {640, 960},  {1080, 2400}, {480, 320},   {1, 1},      {4000, 200},
                                        {200, 4000}, {1280, 800}};

}  // namespace

Driver::Driver(fs::path docs, DriverOptions options) : docs_(std::move(docs)), options_(options), rnd_(options.seed) {
    if (options_.allWorlds) {
        // A player far into the game: every world open and grains to spare, so the worlds, the
        // shop's upgrades and the power-ups all come into play.
        Settings s = defaultSettings();
        s.worlds = "1111";
        s.cash = 5000000;
        for (auto& [id, p] : s.powers) p.active = 1;
        Save(docs_).saveTable(toJson(s), settingsFile);
    }
    launch();
}

Driver::~Driver() {
    bot_.reset();
    run_.reset();
}

void Driver::launch() {
    bot_.reset();
    fingersDown_.clear();
    const bool hadSettings = fs::exists(docs_ / settingsFile);
    run_.reset();  // the earlier process ends before the next begins
    run_ = std::make_unique<AppRun>(docs_, rnd_());
    lastScene_.clear();
    Engine& e = run_->engine;
    const auto& [w, h] = kWindows[static_cast<size_t>(between(0, std::size(kWindows) - 1))];
    e.setWindowSize(w, h);
    // Every frame, not only between steps: a list that balloons and shrinks again still counts.
    frameListener_ = e.enterFrame.add([this] {
        const GameState& gs = run_->gs();
        stats_.maxFoxes = std::max(stats_.maxFoxes, gs.foxes.size());
        stats_.maxSkunks = std::max(stats_.maxSkunks, gs.skunks.size());
        stats_.maxBears = std::max(stats_.maxBears, gs.bears.size());
        stats_.maxGooses = std::max(stats_.maxGooses, gs.gooses.size());
        stats_.maxHens = std::max(stats_.maxHens, gs.megaChickenT.size());
    });
    run_->app.start();
    const AlertInfo* alert = e.alerts.top();
    const bool asked = alert && alert->message == "Play sounds?";
    if (asked && hadSettings) fail("a later start found no usable settings and began afresh");
    if (!asked && !hadSettings) fail("a first start did not ask about sounds");
    firstRun_ = false;
}

void Driver::fail(const std::string& what) {
    if (!failure_.empty()) return;
    std::ostringstream out;
    out << what << " (seed " << options_.seed << ", step " << stats_.steps << ", game time " << stats_.gameMs
        << " ms, scene \"" << (run_ ? run_->current() : std::string("?")) << "\")";
    failure_ = out.str();
}

void Driver::advance(int64_t ms) {
    run_->engine.advance(ms);
    stats_.gameMs += ms;
    stats_.msInScene[run_->current()] += ms;
}

bool Driver::tapNamed(const std::string& name) {
    Screen screen(run_->engine);
    Node* n = screen.named(name);
    if (!n) return false;
    screen.tap(*n, nextFinger_++);
    return true;
}

void Driver::tapAnyListener() {
    Screen screen(run_->engine);
    std::vector<Node*> all;
    listeners(&run_->engine.stage(), all);
    if (all.empty()) return;
    screen.tap(*all[static_cast<size_t>(between(0, static_cast<int64_t>(all.size()) - 1))], nextFinger_++);
}

void Driver::randomTouch() {
    Engine& e = run_->engine;
    const Letterbox& lb = e.letterbox();
    auto x = [&] { return lb.ox + std::uniform_real_distribution<double>(-20, lb.whW + 20)(rnd_); };
    auto y = [&] { return lb.oy + std::uniform_real_distribution<double>(-20, lb.whH + 20)(rnd_); };
    const int64_t finger = nextFinger_++;
    double px = x(), py = y();
    e.touch(TouchPhase::Began, finger, px, py);
    const int moves = static_cast<int>(between(0, 6));
    for (int i = 0; i < moves; ++i) {
        // A drag: small steps, or one big jump across the screen.
        px = chance(0.3) ? x() : px + std::uniform_real_distribution<double>(-60, 60)(rnd_);
        py = chance(0.3) ? y() : py + std::uniform_real_distribution<double>(-60, 60)(rnd_);
        e.touch(TouchPhase::Moved, finger, px, py);
        if (chance(0.3)) advance(between(1, 80));
    }
    if (chance(0.15)) {
        fingersDown_.push_back(finger);  // still down; a later step or a suspension ends it
        return;
    }
    e.touch(chance(0.1) ? TouchPhase::Cancelled : TouchPhase::Ended, finger, px, py);
}

void Driver::key(const std::string& name) {
    if (name == "back") ++stats_.backKeys;
    run_->engine.key(KeyEvent{name, true});
    run_->engine.key(KeyEvent{name, false});
}

void Driver::purposeful() {
    GameState& gs = run_->gs();
    const std::string scene = run_->current();
    if (gs.foxShowed && tapNamed(chance(0.8) ? "bubble" : "okbutton")) return;
    auto pick = [&](std::initializer_list<std::pair<const char*, double>> choices) {
        double total = 0;
        for (const auto& c : choices) total += c.second;
        double r = std::uniform_real_distribution<double>(0, total)(rnd_);
        for (const auto& c : choices) {
            if ((r -= c.second) <= 0) {
                if (!tapNamed(c.first)) tapAnyListener();
                return;
            }
        }
    };
    if (scene == scenes::menu) {
        pick({{"New game", 0.85}, {"High scores", 0.04}, {"Options", 0.05}, {"mute", 0.02}, {"unmute", 0.02},
              {"Quit game", options_.relaunch ? 0.02 : 0}});
    } else if (scene == scenes::worldScene) {
        // Heads for the world picked on entering: browsing shows one world per page.
        const int shown = gs.gamestyle.value_or(1);
        if (chance(0.9) && shown != targetWorld_) {
            if (!tapNamed(shown < targetWorld_ ? "rightArrow" : "leftArrow")) tapAnyListener();
            return;
        }
        pick({{"nextBtn", 0.8}, {"rightArrow", 0.05}, {"leftArrow", 0.05}, {"getMoreBoard", 0.03}, {"backBtn", 0.04},
              {"centre", 0.03}});
    } else if (scene == scenes::storeScene) {
        static const char* kBoards[] = {"board:BulletTime", "board:GooseSquadron", "board:HenGuard", "board:Frenzy",
                                        "board:Nuke",       "board:CDD",           "board:multiPoints"};
        if (chance(0.25)) {
            tapNamed(kBoards[static_cast<size_t>(between(0, 6))]);
            if (chance(0.5)) tapNamed(chance(0.5) ? "levelUp" : "unlock");
            return;
        }
        pick({{"play", 0.8}, {"levelUp", 0.08}, {"getMoreBoard", 0.04}, {"backBtn", 0.04}, {"leftSlot", 0.02},
              {"rightSlot", 0.02}});
    } else if (scene == scenes::scene) {
        if (gs.paused && !gs.koniec) {
            // Mostly back to the game; now and then out through the pause menu.
            if (chance(0.8))
                key("p");
            else if (!tapNamed(chance(0.5) ? "Back to menu" : "restart"))
                tapAnyListener();
            return;
        }
        if (chance(0.02)) tapNamed("pauseB");
    } else if (scene == scenes::gameOver) {
        pick({{"restart", 0.5}, {"Back to menu", 0.5}});
    } else if (scene == scenes::optmenu || scene == scenes::scoremenu || scene == scenes::controls) {
        if (chance(0.7)) {
            if (!tapNamed("Back")) key("back");
        } else {
            tapAnyListener();
        }
    } else if (scene == scenes::sliderScene) {
        if (!tapNamed("backBtn") && !tapNamed("button:Back")) key("back");
    }
}

void Driver::random() {
    Engine& e = run_->engine;
    const double r = std::uniform_real_distribution<double>(0, 1)(rnd_);
    if (r < 0.35) {
        tapAnyListener();
    } else if (r < 0.55) {
        const Letterbox& lb = e.letterbox();
        e.input.tap(lb.ox + std::uniform_real_distribution<double>(0, lb.whW)(rnd_),
                    lb.oy + std::uniform_real_distribution<double>(0, lb.whH)(rnd_), nextFinger_++);
    } else if (r < 0.70) {
        randomTouch();
    } else if (r < 0.82) {
        key(kKeys[static_cast<size_t>(between(0, std::size(kKeys) - 1))]);
    } else if (r < 0.87) {
        // As the platform does on a resize: the letter-box is computed afresh.
        const auto& [w, h] = kWindows[static_cast<size_t>(between(0, std::size(kWindows) - 1))];
        e.setWindowSize(w, h);
        ++stats_.resizes;
    } else if (r < 0.92) {
        // The app goes to the background: every finger still down is cancelled, as the platform
        // does when it loses the focus, and no time passes meanwhile.
        for (int64_t f : fingersDown_) e.touch(TouchPhase::Cancelled, f, 0, 0);
        fingersDown_.clear();
        ++stats_.suspends;
    } else if (!fingersDown_.empty()) {
        const int64_t f = fingersDown_.back();
        fingersDown_.pop_back();
        e.touch(TouchPhase::Ended, f, 480, 320);
    }
}

void Driver::enteredScene(const std::string& scene) {
    GameState& gs = run_->gs();
    // A world still locked is tried now and then (the unlock and its "Not enough grains!"),
    // otherwise passed over for the next open one: the first world always is.
    if (scene == scenes::worldScene && !gs.IsUnlocked(targetWorld_) && chance(0.5))
        while (!gs.IsUnlocked(targetWorld_)) targetWorld_ = targetWorld_ % 4 + 1;
    if (scene == scenes::scene) {
        // Players good and bad: some games last many minutes, some end in one.
        AutoplayOptions o;
        o.reactionMs = between(150, 1500);
        o.errorRate = std::uniform_real_distribution<double>(0, 0.5)(rnd_);
        o.seed = rnd_();
        if (options_.bot) bot_ = std::make_unique<Autoplay>(gs, o);
    } else {
        bot_.reset();
    }
    if (scene == scenes::gameOver) {
        ++stats_.games;
        stats_.kills += gs.fcounter2;
        const int world = gs.gamestyle.value_or(1);
        ++stats_.gamesInWorld[world];
        // The world selection heads for the next world only once a game in this one has been
        // played to its end: a visit that ends in the shop's back button, the free-grains screen
        // or a fresh start does not skip a world, so the worlds take their turns whatever the
        // seed draws.
        if (world == targetWorld_) targetWorld_ = targetWorld_ % 4 + 1;
        // The pay is in the file as it is in memory before anything else happens.
        const auto stored = run_->save.loadTable(settingsFile);
        const auto settings = stored ? settingsFromJson(*stored) : std::nullopt;
        if (!settings)
            fail("settings.json does not load after a game over");
        else if (settings->cash != gs.cash || settings->gameplayed != gs.gameplayed)
            fail("game over: the file holds cash " + std::to_string(settings->cash) + " and " +
                 std::to_string(settings->gameplayed) + " games, memory " + std::to_string(gs.cash) + " and " +
                 std::to_string(gs.gameplayed));
    }
    if (scene == scenes::menu) stats_.heapAtMenu.emplace_back(stats_.gameMs, liveHeapBytes());
}

void Driver::check() {
    const GameState& gs = run_->gs();
    const std::string scene = run_->current();
    const bool known = std::find(std::begin(kScenes), std::end(kScenes), scene) != std::end(kScenes);
    if (!known && !(scene.empty() && run_->engine.alerts.isOpen())) fail("in no known scene: \"" + scene + "\"");
    // During a cross-fade the scene that is left is still on screen, by design.
    if (!run_->engine.scenes.transitioning())
        for (const char* s : kScenes)
            if (scene != s && run_->engine.scenes.view(s)) fail(std::string("scene \"") + s + "\" is still alive");
    // The round loop marks a finished game with -1 lives; nothing else goes below 0 or above 3.
    if (gs.lifes < -1 || gs.lifes > 3) fail("lives " + std::to_string(gs.lifes));
    if (gs.cash < 0) fail("a negative balance: " + std::to_string(gs.cash));
    if (stats_.maxFoxes > kMaxFoxes || stats_.maxSkunks > kMaxSkunks || stats_.maxBears > kMaxBears ||
        stats_.maxGooses > kMaxGooses || stats_.maxHens > kMaxHens)
        fail("an enemy list outgrew its bound: foxes " + std::to_string(stats_.maxFoxes) + ", skunks " +
             std::to_string(stats_.maxSkunks) + ", bears " + std::to_string(stats_.maxBears) + ", geese " +
             std::to_string(stats_.maxGooses) + ", hens " + std::to_string(stats_.maxHens));
    if (stats_.steps % 25 == 0) {
        const auto stored = run_->save.loadTable(settingsFile);
        if (!stored || !settingsFromJson(*stored)) fail("settings.json does not load");
    }
}

void Driver::step() {
    ++stats_.steps;
    Engine& e = run_->engine;
    if (run_->system.exitRequested() || (options_.relaunch && chance(0.0015))) {
        ++stats_.runs;
        launch();
        return;
    }
    if (e.alerts.isOpen()) {
        if (chance(0.75)) {
            const int buttons = static_cast<int>(e.alerts.top()->buttons.size());
            e.alerts.answer(static_cast<int>(between(chance(0.1) ? 0 : 1, buttons)));
            ++stats_.alertsAnswered;
        } else {
            random();
        }
    } else if (chance(options_.chaos)) {
        random();
    } else {
        purposeful();
    }
    // Mostly a moment between taps, now and then a long look; the bot's games need time.
    const bool playing = run_->current() == scenes::scene && bot_;
    advance(playing ? between(200, 1500) : chance(0.85) ? between(1, 400) : between(400, 3000));
    const std::string now = run_->current();
    if (now != lastScene_) {
        lastScene_ = now;
        enteredScene(now);
    }
    check();
}

void Driver::runFor(int64_t gameMs) {
    const int64_t until = stats_.gameMs + gameMs;
    while (stats_.gameMs < until && failure_.empty()) step();
}

}  // namespace qh::hardening
