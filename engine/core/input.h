#pragma once
// Touches, taps and keys in content coordinates. A touch goes to the topmost object under it that
// listens; a listener that answers false lets it pass to the object below. An object can take
// the focus of a touch, and then gets that touch's later phases wherever the finger goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/display.h"

namespace qh {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    int64_t id = 0;  // which finger
    double x = 0, y = 0;
    double xStart = 0, yStart = 0;
    Node* target = nullptr;
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    Node* target = nullptr;
};

struct KeyEvent {
    std::string keyName;  // "back" for Escape and the Android back key, "a", "1", "enter", "f11"...
                          // A pad button: "pad:" and its name ("pad:dpup", "pad:a").
    bool down = true;
    bool alt = false, ctrl = false, shift = false;
    // What the game does with the control, from the player's controls (Engine::setKeyMap): "red",
    // "pause"...; empty for a control that does nothing in play. Menus read keyName.
    std::string action = {};
};

// A turn of the mouse wheel at a point (content units), in wheel steps: dy > 0 away from the
// player (a page goes back up), dx > 0 to the right.
struct WheelEvent {
    double x = 0, y = 0;
    double dx = 0, dy = 0;
};

using ListenerId = uint64_t;

class Input {
public:
    Input(Group& root, const TextMetrics& metrics) : root_(root), metrics_(&metrics) {}
    void setMetrics(const TextMetrics& m) { metrics_ = &m; }

    // Entry points for the backend (and tests). Return whether any listener handled it.
    bool touch(TouchPhase phase, int64_t id, double x, double y);
    bool key(const KeyEvent& e);
    // Convenience for tests and the autoplay bot: a whole tap at one point.
    bool tap(double x, double y, int64_t id = 1);

    void setFocus(Node* node, int64_t touchId);  // nullptr releases
    Node* focus(int64_t touchId) const;

    // Key listeners see every key event, latest first, until one handles it.
    ListenerId addKeyListener(std::function<bool(const KeyEvent&)> fn);
    // For what lies over every scene (an ad): heard before every listener of addKeyListener,
    // whenever that one was added (a scene built later must not take the keys from under it).
    ListenerId addOverlayKeyListener(std::function<bool(const KeyEvent&)> fn);
    void removeKeyListener(ListenerId id);  // either kind
    // Tap observers see every tap before any object does, and cannot stop it: what closes by
    // itself on a tap anywhere (the fox's speech bubble) and must let that tap act as well.
    ListenerId addTapObserver(std::function<void(double x, double y)> fn);
    void removeTapObserver(ListenerId id);
    // Runtime touch listeners see touches nothing on the display handled.
    ListenerId addTouchListener(std::function<bool(const TouchEvent&)> fn);
    void removeTouchListener(ListenerId id);
    // The wheel goes to its listeners, latest first, until one handles it (nothing on the display
    // takes it: the game has no use for it, an ad page scrolls by it).
    bool wheel(const WheelEvent& e);
    ListenerId addWheelListener(std::function<bool(const WheelEvent&)> fn);
    void removeWheelListener(ListenerId id);

    // How far a finger may travel (content units) and still make a tap.
    static constexpr double kTapSlop = 12;

    // Finds the listeners under a point, front to back, and offers the event to each.
    bool dispatchTouch(const TouchEvent& e);
    bool dispatchTap(const TapEvent& e);

private:
    struct Hit {
        bool handled = false;
        bool inside = false;
    };
    template <class Ev, class Get>
    Hit visit(Node& n, Ev& e, Get get);
    bool hitsSelf(Node& n, double x, double y) const;

    struct Finger {
        double xStart, yStart;
        double maxTravel = 0;
        std::weak_ptr<Node> focus;
    };
    Group& root_;
    const TextMetrics* metrics_;
    std::unordered_map<int64_t, Finger> fingers_;
    ListenerId nextId_ = 1;
    std::vector<std::pair<ListenerId, std::function<bool(const KeyEvent&)>>> keys_, overlayKeys_;
    std::vector<std::pair<ListenerId, std::function<bool(const TouchEvent&)>>> touches_;
    std::vector<std::pair<ListenerId, std::function<bool(const WheelEvent&)>>> wheels_;
    std::vector<std::pair<ListenerId, std::function<void(double, double)>>> tapObservers_;
};

}  // namespace qh
