#pragma once
// The one shared record of the game: the persisted settings (inherited, so every stored field
// keeps its name), what start-up adds (the current world's style, sounds, screen), the values of
// the game in progress, and the operations every scene calls through it. Scenes keep nothing
// of their own across visits; what must survive a change of scene lives here.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/settings.h"
#include "engine/core/audio.h"
#include "engine/core/display.h"
#include "engine/core/random.h"
#include "engine/core/timers.h"

class Save;

namespace qh {

class Engine;
class SheetLoader;

struct Tint {
    int r = 255, g = 255, b = 255;
    friend bool operator==(const Tint&, const Tint&) = default;
};

// Actors of the game in progress; the game defines them.
struct Fox;
struct Skunk;
struct Bear;
struct Goose;
struct MegaChicken;
class PointSys;
class Achiev;

// What the operations of GameState reach for.
class GameNetwork;
class ReplayHooks;

struct GameServices {
    Engine& engine;
    SheetLoader& sheets;
    Save& save;
    GameNetwork* gamenet = nullptr;  // the local game network; absent in tests that need none
};

// What the current world looks and sounds like: set by changeGameStyle() at start-up and on
// every change of world, kept for the rest of the run.
struct WorldLook {
    std::map<std::string, SoundId> soundStash;  // "1".."8" notes, power-up ids
    SoundId backgroundMusic = 0;                // the menu music
    SoundId backgroundMusic2 = 0;               // the current world's game music
    std::optional<int> backgroundMusicChannel;  // 1 when set; none: unmuting starts the music afresh
    std::map<std::string, Tint> colors;         // colour name -> the world's tint
    Tint fontColor{0, 0, 0};
    SheetPtr sheet, sheet1, sheet2, shopSheet;
    // The frame tables of those sheets (sI3 is the shop's); each is the sheet that carries it.
    SheetPtr sI, sI1, sI2, sI3;
    std::string font, font2;
    SheetPtr emask;
};

// The values of one game. Each starts as a new game starts it, so restart() is one assignment
// and a field added here cannot be left out of it.
struct GameRound {
    int fcounter = 0, scounter = 0, lsize = 1, lspeed = 2000, spawnTime = 1800, waveCount = 1,
        roundTime = 30000, lifes = 3;
    bool paused = false, koniec = false;
    int Tmnoznik = 1, Fmnoznik = 1, timePoints = 3000;
    int64_t score = 0;
    int rank = 0;  // 0 = not ranked ("---")
    int64_t startGameTime = 0;
    int toKill = 0;
    std::vector<std::shared_ptr<Fox>> foxes;
    std::vector<std::shared_ptr<Skunk>> skunks;
    std::vector<std::shared_ptr<Bear>> bears;
    std::vector<std::shared_ptr<Goose>> gooses;
    bool flawless = true, frenzyMode = false;
    bool ColorBlind = false, ColorBlinder = false, ColorBlinderer = false;
    int fcounter2 = 0;
    bool showViewOn = false;
    int bcounter = 0;
};

// What the game scene keeps of its own game: made anew each time the scene is built.
struct GameSceneState {
    std::vector<std::shared_ptr<MegaChicken>> megaChickenT;
    TimerId foxTimer = 0, levelTimer = 0;
    std::shared_ptr<PointSys> points;
    bool isBulletTime = false;
    int deads = 0;
};

// The game-over screen of the game just finished, while that game is watched again from it: the
// screen comes back as it was, and nothing is paid or filed a second time.
struct GameOverAgain {
    int64_t score = 0;
    int rank = 0;
};

// Every field keeps its plain name (gs.score, gs.sheet1, gs.gamestyle): the parts are bases, each
// with the lifetime its comment gives.
struct GameState : Settings, WorldLook, GameRound, GameSceneState {
    // Installs the player's controls (`bindings`) as the engine's key map for as long as it lives.
    explicit GameState(GameServices services);
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;
    GameServices svc;
    uint64_t keyMapId = 0;  // the engine's key map that reads `bindings`

    // --- the run: set at start-up ---
    bool isFirst = false;
    std::string device;
    std::array<double, 2> wh{960, 640};
    double sX = 480, sY = 320;
    int loggedInStatus = 0;
    std::vector<std::string> achievStash;  // keys of the achievements waiting for their banner

    // --- fields of other screens ---
    bool foxShowed = false;
    // Set on the way back from a replay watched on the game-over screen; that screen takes it.
    std::optional<GameOverAgain> gameOverAgain;
    // The achievements record and score list: loaded by the first menu, alive for the run.
    std::shared_ptr<Achiev> achiev;
    // Every game recorded, and the replay being watched (state/replays.h); none in most tests.
    ReplayHooks* replays = nullptr;
    // No guided first game in this run, whatever `tutorial` says (a bot's run from the command
    // line plays straight away).
    bool noGuide = false;
    // The generators as they stood before the guide drew its foxes; the game after the guide
    // starts from them, as it would have without the guide.
    std::optional<std::array<Random::State, 2>> drawsBeforeGuide;
    // Is the next game the guided first game? While `tutorial` is not done, in a game the player
    // starts: never while a replay is watched, never in a run without the guide.
    bool guideDue() const;

    // --- operations ---
    // A new game's values (GameRound) from scratch.
    void restart();
    bool changeGameStyle();  // false when a sheet of the world could not be loaded
    void mute();
    void unmute();
    bool IsUnlocked(int n) const;
    void unlockWorld(int n);
    std::optional<std::string> getColors(int i) const;

    // The write-back rule for persisted fields: load "settings.json", let change set the
    // caller's fields, save. The whole record of this state stands in when the file is gone.
    bool store(const std::function<void(nlohmann::json&)>& change);
    // The persisted part of this state as a record.
    nlohmann::json settingsRecord() const;

    // Resource path of a game file ("soundsWithBooost/D4.mp3" -> absolute).
    std::string resource(const std::string& relative) const;
};

// Colour numbers, names and per-world tints.
inline constexpr std::array<const char*, 8> kColorNames{"red", "green", "blue", "white",
                                                        "cyan", "magenta", "yellow", "black"};
const std::map<std::string, Tint>& worldTints(int gamestyle);

struct WorldStyle {
    const char* sheet1;
    const char* sheet2;
    const char* sheet3;  // nullptr when the world has none
    const char* music;
    Tint fontColor;
    // BulletTime, GooseSquadron, HenGuard, Frenzy, Nuke
    std::array<const char*, 5> powerSounds;
};
const WorldStyle& worldStyle(int gamestyle);  // 1..4; anything else gives Classic
inline constexpr std::array<const char*, 5> kPowerSoundKeys{"BulletTime", "GooseSquadron", "HenGuard", "Frenzy",
                                                            "Nuke"};
inline constexpr std::array<const char*, 8> kNoteFiles{"D4.mp3", "E4.mp3", "F4.mp3", "G4.mp3",
                                                       "A4.mp3", "B4.mp3", "C5.mp3", "D5.mp3"};
inline constexpr const char* kMenuMusic = "#ambient#.mp3";
inline constexpr const char* kSoundDir = "soundsWithBooost/";

}  // namespace qh
