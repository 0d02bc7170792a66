#pragma once
// scene: one game, the scene "scene". It builds the field round the hen house, spawns foxes on a
// timer, makes the game harder every wave, ends the game when the lives are gone and hands over
// to "gameOver" a second later, and offers pause, resume, restart, back to menu and the sound
// toggle. Everything a game shares with its actors lives in GameState; what is the scene's own
// (the values below, the layers, the scene tween group) is built anew on every create.
//
// The scene runs on events only: the spawn timer (`foxTimer`), the wave timer (`levelTimer`)
// whose ticks each schedule a wave step 5 s later, five survival-achievement timers, one
// per-frame handler and the taps. Every timer is guarded by the scene's lifetime, so nothing
// that fires after the scene went can reach into it.
//
// Skunks, bears, goose squadrons, guard hens and the two power-up slots (game/power.h) take
// part in the round loop here: a skunk comes with every wave step, a bear with every second one
// and stops the field until it dies, the per-frame sweep lets the geese catch foxes, and the
// pause menu, the end of the game and leaving the scene reach every one of them.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/scenes.h"
#include "engine/core/timers.h"
#include "game/bear.h"
#include "game/button.h"
#include "game/combat.h"
#include "game/fox.h"

namespace qh {

class Transit;

// A point on the field's edge where an enemy comes in.
struct SpawnPoint {
    double x = 0, y = 0;
};

// The six pieces of a scarf and the colour family ("rgb", "cmyk", or "" for a mix).
struct ColourPick {
    std::vector<std::string> names;
    std::string family;
};

// `pickColours(n)`: n = 1..3 for a fox (distinct colours, drawn in order), 6 for a bear (six
// independent draws, repeats allowed). Any other n is drawn like the bear's.
ColourPick pickColours(GameState& gs, int n);
// `spawnPoint()`: the left, top or bottom edge with equal chance, never the right one, where a
// fox runs off with its hen. `spawnPoint(true, side)`: 300 beyond the left (side 1) or right
// (side 2) edge, for a goose squadron that crosses the field.
SpawnPoint spawnPoint(GameState& gs, bool forGeese = false, int side = 0);

// The scene's own values; reset on every create. The kill records (last kill, quick kills, the
// combo timer, the family counts) are the combat's, which lives and dies with the scene too.
struct SceneValues {
    static constexpr int64_t kFirstBearWalkMs = 8000;

    bool endRequested = false;  // the hand-over after the end of the game is on its way
    bool bearPresent = false;   // taps go to the bear; spawn and wave timers stand still
    int64_t bearWalkTime = kFirstBearWalkMs;
    std::array<TimerId, 5> achievTimers{};
    TimerId timeStopTimer = 0;  // ends a running Time Stop; paused with the game
    bool bearDue = false;       // a wave step behind the pause menu asked for a bear
};

class GameScene;
class Guide;
class PowerUps;

struct GameSceneOptions {
    // Small key names beside the colour buttons. Nothing: shown where a keyboard is the rule
    // (not on Android or iOS).
    std::optional<bool> keyHints;
    // The guided first game (game/guide.h) instead of a game: no timers, no recording, no score;
    // when it is over a fresh game is built.
    bool guide = false;
};

// The ways a game ends: the lives are gone, or the pause menu's "Back to menu" and "restart".
enum class EndMode { None, Menu, Restart };

class GameScene final : public Scene {
public:
    static constexpr int kLives = 3;
    static constexpr double kHenHouseX = 463, kHenHouseY = 303;  // 17 left of and above the centre
    static constexpr int64_t kWaveStepDelayMs = 5000;
    static constexpr int64_t kHandOverMs = 1000;
    static constexpr int kMinSpawnMs = 1000, kSpawnStepMs = 180;
    static constexpr int kMinFoxWalkMs = 2500, kFoxWalkStepMs = 300;
    static constexpr int64_t kMinBearWalkMs = 5000, kBearWalkStepMs = 500;
    static constexpr int64_t kBannerDropMs = 500, kBannerStayMs = 2000, kTerrainJumpMs = 100;
    static constexpr int kBannerFeathers = 30;
    static constexpr double kBannerTopY = 0, kBannerY = 170;
    // The survival achievements, by the play time each marks.
    struct SurvivalTimer {
        int64_t ms;
        const char* key;
    };
    static constexpr std::array<SurvivalTimer, 5> kSurvival{{{60000, "sixsWonder"},
                                                             {90000, "TwoMinutesTheCharm"},
                                                             {120000, "ImHereToStay"},
                                                             {150000, "ImTotallyTakingAdumpRightNow"},
                                                             {30000, "QuickShooter"}}};
    // The default keys, as the player's controls have them until changed (state/bindings.h): the
    // left column from the top (red, green, blue, white) on 1 2 3 4, the right one (cyan, magenta,
    // yellow, black) on 7 8 9 0, the power-up slots between them on 5 and 6.
    static constexpr std::array<const char*, 4> kLeftKeys{"1", "2", "3", "4"};
    static constexpr std::array<const char*, 4> kRightKeys{"7", "8", "9", "0"};
    static constexpr const char* kPauseKey = "p";
    // The pause menu's questions before "Back to menu" and "restart" (answered "Yes" / "No").
    static constexpr const char* kLeaveQuestion = "Leave this game? It pays no grains and its score is not kept.";
    static constexpr const char* kRestartQuestion = "Start again? This game pays no grains and its score is not kept.";
    static constexpr const char* kHintsKey = "h";  // shows or hides the key hints
    static constexpr const char* kLeftPowerKey = "5";
    static constexpr const char* kRightPowerKey = "6";
    // A key press holds its button down this long (three frames), so it is seen.
    static constexpr int64_t kKeyPressMs = 100;
    // The finger a key press stands for: no real finger has it.
    static constexpr int64_t kKeyTouchId = std::numeric_limits<int64_t>::min();

    GameScene(GameState& gs, GameSceneOptions options);
    ~GameScene() override;

    void create(Group& view) override;
    void enter() override;
    void exit() override;
    void destroy() override;

    // --- the round loop ---
    // The spawn tick: one fox of a random size up to `lsize`, walking in within `lspeed` ms.
    void obsluga();
    // Spawns one fox of n colours walking in within walkMs, dressed and listed.
    std::shared_ptr<Fox> spawnFox(int n, int64_t walkMs);
    // The same from a given point (the guide's foxes come where they are best seen).
    std::shared_ptr<Fox> spawnFoxAt(double x, double y, int n, int64_t walkMs);
    ColourPick pickColours(int n) { return qh::pickColours(gs_, n); }
    SpawnPoint spawnPoint(bool forGeese = false, int side = 0) { return qh::spawnPoint(gs_, forGeese, side); }
    // Ends the game. Any number of calls; only the first schedules the change of scene.
    void gameO(EndMode mode = EndMode::None);

    // --- the pause menu and the sound toggle ---
    void pause();
    void resume();
    void toggleSound();
    // What a key or pad button does by its action (KeyEvent::action, from the player's
    // controls): a colour taps its button, a slot its stone, "pause" pauses and resumes.
    bool onKey(const KeyEvent& e);
    // A tap that ends on colour button nr (1..8), as the key for it gives one.
    bool pressButton(int nr);
    // A tap on the stone of a power-up slot (0 left, 1 right), as its key gives one.
    bool pressPowerSlot(int side);
    void setKeyHints(bool on);
    bool keyHints() const;

    // --- what the colour buttons, the power-ups and the actors use ---
    GameState& state() { return gs_; }
    SceneValues& values() { return values_; }
    const SceneValues& values() const { return values_; }
    Transit& tweens() { return *tweens_; }
    // The foxes' draw context: bodies, rows, effects and the guard hen's dismissal.
    const FoxContext& foxContext() const { return foxCtx_; }
    // The bear's: body, row and effects.
    BearContext bearContext() const { return BearContext{layers_.bears, layers_.bearRows, layers_.effects, rowRoom_}; }
    // The eight colour buttons, numbers 1..8 in order, and what a tap on one does.
    const std::vector<Button>& buttons() const { return buttons_; }
    Combat& combat() { return *combat_; }
    PowerUps& powerUps() { return *powers_; }

    // --- the guided first game ---
    // The guide while this scene shows it; nothing in a game.
    Guide* guide() const { return guide_.get(); }
    // The stones fire only when the guide lets them (always in a game), and tell it when they do.
    bool stonesHeld() const;
    void stoneFired();
    // The guide is finished or skipped: `tutorial` is stored as done and a fresh game comes.
    void guideDone();

    // --- the other actors' arrivals ---
    // A wave step's skunk: made, its body in the skunk layer and its clouds in the cloud layer,
    // listed in `skunks` with its position there as its `id`.
    void skunkArrives();
    // The bear of a wave step, listed in `bears`; false when none could be made.
    bool bearArrives(SpawnPoint at, int64_t walkTime, const std::vector<std::string>& colours, int size);
    // A bear comes and the field stops for it: foxes run off, spawn and wave timers stand
    // still until it dies. The wave step calls it with nothing, for a bear at a spawn point
    // of the step's size; `at` and `size` bring it from a given place, of a given size.
    // Nothing while a bear is there or the game is over.
    void bearArrival(std::optional<SpawnPoint> at = std::nullopt, std::optional<int> size = std::nullopt);

    struct Layers {
        std::shared_ptr<Shape> dim;
        std::shared_ptr<Image> background;
        GroupPtr foxes, skunks, bears;
        std::shared_ptr<Image> terrain;  // the background again, cut by the terrain mask
        std::shared_ptr<Image> kurnik;
        GroupPtr effects;  // eggs, feathers and slot poofs: over the hen house, under the geese
        GroupPtr geese;
        std::shared_ptr<Image> playB, pauseB;
        std::shared_ptr<Image> backToMenu, restart, resume;
        GroupPtr soundToggle;
        std::shared_ptr<Image> muteB, unmuteB;
        GroupPtr buttons, keyHints, hud, power;
        GroupPtr banner;     // the wave banner and its feathers, the Time Stop clock
        GroupPtr overField;  // guard hens and the Frenzy icons: over the field and the controls
        GroupPtr achievBanners;  // achievement banners won in this game, under the rows
        // Every fox's row, then the bear's: over everything above, so no scenery, control, HUD
        // or banner hides a colour that must be answered.
        GroupPtr rows, bearRows;
        GroupPtr clouds;  // the skunk's stink: meant to hide the field, rows included
        GroupPtr guide;   // the guide's line, rings and controls: over all of the game
    };
    const Layers& layers() const { return layers_; }
    Group* view() const { return view_; }

    // The wave banner on screen, if any.
    std::shared_ptr<Image> waveBanner() const {
        auto b = banner_.lock();
        return b && !b->removed() ? b : nullptr;
    }

private:
    void build(Group& view);
    void buildPauseMenu(Group& view, double oy);
    void buildButtons();
    void buildKeyHints();
    void measureRowRoom();
    // A finger on a colour button holds it down until it lifts (wherever it lifts).
    void trackPress(const TouchEvent& e);
    void releaseFinger(int64_t touchId);
    void keyPress(ButtonGroup& g);
    ButtonGroup* buttonGroup(int nr) const;
    void startSound();
    void startTimers();
    std::function<void(const TimerEvent&)> call(void (GameScene::*fn)());
    TimerId startSpawnTimer(bool paused);
    void waveTick();
    void waveStep();
    void showWaveBanner();
    void bannerLanded(const std::shared_ptr<Image>& banner);
    void onFrame();
    void gooseSweep();
    void pauseOthers();
    void resumeOthers();
    void clearOthers();
    void dismissGuards();
    void handOver(EndMode mode);

    GameState& gs_;
    Engine& engine_;  // the destructor's: the state may be gone by then, the engine is not
    GameSceneOptions options_;
    SceneValues values_;
    std::unique_ptr<Transit> tweens_;
    Group* view_ = nullptr;
    Layers layers_;
    std::shared_ptr<RowRoom> rowRoom_;  // the rows' screen and the controls they keep off
    FoxContext foxCtx_;
    std::unique_ptr<Combat> combat_;
    std::unique_ptr<PowerUps> powers_;
    std::unique_ptr<Guide> guide_;
    std::vector<Button> buttons_;
    std::weak_ptr<Image> banner_;
    ListenerId frameHandler_ = 0;
    ListenerId keyListener_ = 0;
    ListenerId touchListener_ = 0;
    std::vector<std::pair<int64_t, std::weak_ptr<ButtonGroup>>> held_;  // finger -> its button
    std::vector<std::pair<int, TimerId>> keyPresses_;                   // button nr -> its release
    bool hintsOn_ = false;
};

// The factory the scene flow registers under "scene".
std::unique_ptr<Scene> makeGameScene(GameState& gs, GameSceneOptions options = {});

}  // namespace qh
