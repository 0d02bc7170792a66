#pragma once
// controls: the controls page, "controls", reached from the options. Each of the twelve actions
// (the eight colours, the two power-up slots, pause, the key hints) shows its key and its pad
// button on a board; a tap on a board (or Enter on the one the arrow keys picked) waits for the
// next key or pad button, which the action then takes. A control another action held is swapped
// to it, so nothing is ever left without one (state/bindings.h). Escape, the pad's Back or a second
// tap on the waiting board leave the binding as it was; not waiting, Escape and Back go back to
// the options. "Reset to
// defaults" brings the game's own controls back. Every change is stored the moment it is made.

#include <memory>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/scenes.h"
#include "menus/plank.h"

namespace qh {

class Engine;

class ControlsScene : public Scene {
public:
    // One board per action and side: 12 actions x {key, pad}, then "Reset to defaults".
    static constexpr int kCells = 24;
    static constexpr int kReset = kCells;

    explicit ControlsScene(GameState& gs);
    ~ControlsScene() override;
    void create(Group& view) override;
    void enter() override;
    void exit() override;
    void destroy() override;

    // The board a tap or Enter would act on, and whether it waits for a control.
    int focus() const { return focus_; }
    int waiting() const { return waiting_; }  // the cell, or -1
    // Cell c: action c / 2, its key (c even) or its pad button (c odd).
    static int cellOf(size_t action, bool pad) { return static_cast<int>(action) * 2 + (pad ? 1 : 0); }
    void activate(int cell);
    // What a cell's board shows now.
    std::string cellText(int cell) const;

private:
    bool onKey(const KeyEvent& e);
    void moveFocus(int dx, int dy);
    void show();
    void store();

    GameState& gs_;
    Engine& engine_;  // the destructor's: the state may be gone by then, the engine is not
    ListenerId keys_ = 0;
    std::vector<Plank> cells_;  // kCells + the reset board
    std::vector<std::weak_ptr<Shape>> marks_;  // the focus frame behind each board
    int focus_ = 0;
    int waiting_ = -1;
    bool marked_ = false;  // the frame shows: a key was pressed, or a board was chosen
};

// The action's name as the page shows it: "Red", "Left power-up", "Key hints"...
std::string actionLabel(const std::string& action);

std::unique_ptr<Scene> makeControlsScene(GameState& gs);

}  // namespace qh
