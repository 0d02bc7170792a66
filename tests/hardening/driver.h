#pragma once
// A player that never tires: it walks the whole game (every scene, every world), taps, touches,
// drags, presses keys (the back key among them), resizes the window, suspends the app, answers
// alerts and fox bubbles at random, and lets the autoplay bot play the games. Every choice comes
// from one seeded generator, so a failure replays exactly from the seed it prints.
//
// After every step it checks what must always hold: a known scene and only that one alive,
// lives -1..3 (-1 marks a finished game), a balance that is never negative, bounded enemy lists, a settings file that loads,
// and a game-over pay that is in the file as in memory. When the game asks to end (the menu's
// "Quit game") or, now and then, at random, the run ends and the next one starts on the same
// documents folder, as a new process of the game would; that start must find the player's files.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/autoplay.h"
#include "hardening_fixture.h"

namespace qh::hardening {

struct DriverOptions {
    uint64_t seed = 1;
    // Share of steps that do something random instead of heading for the next game.
    double chaos = 0.5;
    bool bot = true;           // the autoplay bot plays every game
    bool relaunch = true;      // runs may end (quit, or a random stop) and start again
    bool allWorlds = true;     // every world open and grains to spare, so all of them get played
};

struct DriverStats {
    int64_t gameMs = 0;  // game time driven, in ms
    int64_t steps = 0;
    int games = 0;      // game-over screens reached
    int64_t kills = 0;  // foxes killed, summed over the games
    int runs = 1;       // processes of the game, the first included
    int alertsAnswered = 0, resizes = 0, suspends = 0, backKeys = 0;
    std::map<std::string, int64_t> msInScene;
    std::map<int, int> gamesInWorld;
    size_t maxFoxes = 0, maxSkunks = 0, maxBears = 0, maxGooses = 0, maxHens = 0;
    // Live heap (bytes) each time the main menu is reached, with the game time it was taken at.
    std::vector<std::pair<int64_t, size_t>> heapAtMenu;
};

// Live heap bytes of the process: the sanitizer's count in its builds, malloc's otherwise.
size_t liveHeapBytes();

class Driver {
public:
    Driver(std::filesystem::path docs, DriverOptions options);
    ~Driver();

    // Drives the game on for about `gameMs` of game time, or until a check fails.
    void runFor(int64_t gameMs);

    const DriverStats& stats() const { return stats_; }
    // The first check that failed, with the step it failed at; empty while all holds.
    const std::string& failure() const { return failure_; }
    AppRun& run() { return *run_; }

    // Upper bounds for the enemy lists: far above any real game, far below a leak. Guard hens
    // stay on duty until a fox uses them up, up to nine a call, so a long game against a bot that
    // lets no fox near may keep many; the bound is a leak's, not a game's.
    static constexpr size_t kMaxFoxes = 80, kMaxSkunks = 20, kMaxBears = 6, kMaxGooses = 20, kMaxHens = 400;

private:
    void launch();
    void step();
    void purposeful();
    void random();
    void advance(int64_t ms);
    void check();
    void fail(const std::string& what);
    bool tapNamed(const std::string& name);
    void tapAnyListener();
    void randomTouch();
    void key(const std::string& name);
    void enteredScene(const std::string& scene);

    std::filesystem::path docs_;
    DriverOptions options_;
    std::mt19937_64 rnd_;
    std::unique_ptr<AppRun> run_;
    std::unique_ptr<Autoplay> bot_;
    DriverStats stats_;
    std::string failure_;
    std::string lastScene_;
    int64_t nextFinger_ = 100;
    std::vector<int64_t> fingersDown_;
    uint64_t frameListener_ = 0;
    bool firstRun_ = true;
    // The world the world selection heads for; the next one after a game over in it.
    int targetWorld_ = 1;

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rnd_) < p; }
    int64_t between(int64_t a, int64_t b) { return std::uniform_int_distribution<int64_t>(a, b)(rnd_); }
};

}  // namespace qh::hardening
