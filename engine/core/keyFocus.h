#pragma once
// The keyboard's finger. Whatever a finger could press on the screen (an object that listens for
// touches or taps, shown, on the screen, not covered, above the topmost veil) can take the focus:
// the arrow keys (and the pad's d-pad) move a ring to the nearest such control in their
// direction, Tab and Shift+Tab walk them in reading order, and Enter, Space (or the pad's A)
// press the one in the ring with a tap at its centre, as a finger would. Nothing on a screen has
// to know about it. It listens below every other key listener, so a scene or a panel that has
// its own use for a key keeps it.
//
// The ring shows once a navigation key is pressed and goes when the player taps or clicks: a
// mouse player never sees it. The first key after it went only shows it again and presses
// nothing: on the control it was on, or on a new screen on the screen's default (the control
// marked `focusDefault`, else the one nearest the screen's centre). While an alert is up the ring hides: the
// alert takes these keys first and marks its own choice.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/input.h"

namespace qh {

class Engine;

class KeyFocus {
public:
    // Listens on the engine's input from now on: construct it before the key listeners that
    // should come first (they all do, being added later).
    explicit KeyFocus(Engine& engine);
    ~KeyFocus();
    KeyFocus(const KeyFocus&) = delete;
    KeyFocus& operator=(const KeyFocus&) = delete;

    // While this answers false the focus stands aside (a running game, where every key is a
    // colour): its keys go on unhandled and the ring hides.
    std::function<bool()> active;

    struct Control {
        Node* node = nullptr;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // content units
        double cx() const { return (x0 + x1) / 2; }
        double cy() const { return (y0 + y1) / 2; }
    };
    // What could take the focus now, in drawing order.
    std::vector<Control> controls() const;
    // The focused control (nothing while the ring is hidden or nothing can take it).
    Node* focused() const;
    bool ringShown() const;

    bool key(const KeyEvent& e);
    // Brings the ring and the focus up to date with the screen; run every frame.
    void refresh();

private:
    enum class Move { Left, Right, Up, Down, Next, Previous };
    void move(Move m);
    void press();
    void show(bool on);
    std::optional<Control> find(const std::vector<Control>& list, Node* n) const;
    Control defaultOf(const std::vector<Control>& list) const;  // list not empty
    void moveTo(const Control& c);
    void placeRing(const Control& c);

    Engine& engine_;
    ListenerId keyListener_ = 0, tapObserver_ = 0, frame_ = 0;
    std::weak_ptr<Node> focus_;
    std::shared_ptr<Shape> ring_;
    bool keyboard_ = false;  // the player moves by keys: the ring is wanted
    bool pressing_ = false;  // our own tap is on its way: it is not the player's mouse
};

}  // namespace qh
