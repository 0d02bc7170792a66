#pragma once
// The player's side of a scene, by name: find an object of the current scene, ask whether it
// shows, read its text, tap it where it stands on the screen. What a finger can reach is asked
// apart: an object named so or showing the frame of that name, on screen or taking taps unseen.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/display.h"
#include "engine/core/engine.h"

namespace qh::test {

class SceneDriver {
public:
    explicit SceneDriver(Engine& engine) : engine_(engine) {}

    // The first object named `name`, depth first in drawing order, under `from` (by default the
    // current scene's view, itself included); nullptr when there is none.
    Node* find(const std::string& name, Node* from = nullptr) const;
    // Every such object, in drawing order.
    std::vector<Node*> all(const std::string& name, Node* from = nullptr) const;
    // What a finger can reach under `from` (by default the current scene's view): every object
    // named `nameOrFrame` or showing a frame of that name, in drawing order; with `reachableOnly`
    // only those visible with everything above them or taking taps unseen.
    std::vector<Node*> matching(const std::string& nameOrFrame, bool reachableOnly, Node* from = nullptr) const;
    // The first such reachable object, nullptr when there is none.
    Node* reachable(const std::string& nameOrFrame, Node* from = nullptr) const;
    static bool canReach(const Node& n) { return n.effectivelyVisible() || n.isHitTestable; }
    static bool showsFrame(const Node& n, const std::string& frame);
    // Found, and visible together with everything above it.
    bool shown(const std::string& name) const;
    // The text of a Text object, "<none>" when there is no such text.
    std::string text(const std::string& name) const;
    // A tap on the centre of the object's bounds, where that is on the screen; whether anything
    // took it (false too when the object has no place on the screen). Time does not move.
    bool tapAt(const Node& node, int64_t finger = 1);
    // tapAt on the named object; a test failure (and false) when there is none.
    bool tap(const std::string& name);

private:
    Node* root(Node* from) const;
    Engine& engine_;
};

}  // namespace qh::test
