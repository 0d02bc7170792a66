#pragma once
// optmenu: the options screen, "optmenu". Two rows of eight feathers set the volume of the
// sound effects and of the music in steps of 1/8; a button opens the achievements view, another
// the game network's own screens (signing in again first when the player is not signed in), and
// "Credits" slides the credits down over everything. The volumes reach "settings.json" when the
// scene is left, not at every step.
//
// Below the volumes lies a grid of switches, boards of the world's style whose words say their
// state (addSwitch). On the desktop the first one shows or hides the key hints beside the colour
// buttons in a game; it is stored (`keyHints`) the moment it changes. Then "Colour symbols"
// (Classic's colours wear symbols too), "Screen shake" (off: the field never moves) and
// "Controls", the page where keys and pad buttons are given to the actions (menus/controls.h).
//
// The screen, top to bottom: the title, the two volume rows, the switches (two columns, up to
// kSwitchSlots of them), the game network and achievements buttons, and "Back" and "Credits" in
// the bottom corners.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/scenes.h"

namespace qh {

struct OptionsHooks {
    // Starts the start-up's game-network sign-in again (GameNetworkSignIn::initAgain), so its
    // handler keeps `loggedInStatus` up to date.
    std::function<void()> signInAgain;
    // The studio's address in the credits; the build's store page when left empty.
    std::string projectPage;
};

// One row of feather slots: the count of filled feathers always equals the volume × 8.
struct FeatherRow {
    static constexpr int kSlots = 8;
    static constexpr double kStep = 1.0 / kSlots;
    std::array<std::weak_ptr<Image>, kSlots> filled;
    int count = 0;
    double volume() const { return count * kStep; }
};

// A line as the lines it takes in a column `column` wide: broken at its blanks, and a word wider
// than the column (a web address) after its slashes and question marks.
std::vector<std::string> columnLines(const TextMetrics& metrics, const std::string& font, double size,
                                     const std::string& line, double column);

// The 32 lines under "CREDITS:", top to bottom.
std::vector<std::string> creditLines(const std::string& projectPage);

class OptionsScene : public Scene {
public:
    static constexpr int64_t kCreditsSlideMs = 1000;
    static constexpr double kCreditsAlpha = 1.0;
    // The game network under the one name the player meets everywhere (its button says so).
    static constexpr const char* kNetworkName = "Game Center";
    static constexpr int kMusicChannel = 1;

    OptionsScene(GameState& gs, OptionsHooks hooks);
    void create(Group& view) override;
    void enter() override;
    void exit() override;
    void destroy() override;

    const FeatherRow& soundRow() const { return sound_; }
    const FeatherRow& musicRow() const { return music_; }
    bool creditsOpen() const { return creditsOpen_; }
    // The key-hints switch: what it shows, and a tap on it. Only where a keyboard is the rule.
    bool keyHintsOn() const { return hintsOn_; }
    void toggleKeyHints();
    // The switch grid: slot i sits in column i % 2, row i / 2 (a row's lone switch in the middle).
    static constexpr int kSwitchSlots = 6;
    static constexpr const char* kGuideAgain = "Show the guide again";
    static constexpr const char* kGuideNext = "Guide: in the next game";
    static constexpr double kSwitchY = 354, kSwitchStep = 57, kSwitchDx = 157, kSwitchW = 300;
    static constexpr double kNetworkY = 540;
    // A switch in the next free slot of the grid: a board named `name` that calls onTap (not while
    // the achievements view is open) and then shows text() again. Nothing once the grid is full.
    std::shared_ptr<Image> addSwitch(const std::string& name, std::function<std::string()> text,
                                     std::function<void()> onTap);

private:
    void buildRow(Group& view, FeatherRow& row, const char* label, double y, double featherY,
                  std::function<void()> minus, std::function<void()> plus);
    std::shared_ptr<Image> button(Group& view, SheetPtr sheet, const char* frame, double x, double y,
                                  std::function<void()> action);
    void soundStep(int delta);
    void musicStep(int delta);
    void askGameNetwork();
    void showNetworkScreen(bool achievements);
    void openCredits();
    void closeCredits();
    void storeVolumes();
    void buildKeyHintsSwitch(Group& view);
    void buildAccessSwitches();
    void showSwitches();
    void placeSwitches();

    GameState& gs_;
    OptionsHooks hooks_;
    Group* view_ = nullptr;
    FeatherRow sound_, music_;
    bool creditsOpen_ = false;
    bool closing_ = false;
    std::weak_ptr<Group> credits_;
    std::weak_ptr<Group> networkPanel_;
    // Escape (and Enter) close what lies over the screen, the topmost first, before the back
    // key may leave it.
    ListenerId overlayKeys_ = 0;
    bool onOverlayKey(const KeyEvent& e);
    bool stored_ = false;
    bool hintsOn_ = false;
    struct Switch {
        std::function<std::string()> text;
        std::weak_ptr<Image> board;
        std::weak_ptr<Text> label, shadow;
    };
    std::vector<Switch> switches_;
};

std::unique_ptr<Scene> makeOptionsScene(GameState& gs, OptionsHooks hooks = {});

}  // namespace qh
