#pragma once
// The player's side of a scene, by name: find an object of the current scene, ask whether it
// shows, read its text, tap it where it stands on the screen.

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
    // Found, and visible together with everything above it.
    bool shown(const std::string& name) const;
    // The text of a Text object, "<none>" when there is no such text.
    std::string text(const std::string& name) const;
    // A tap on the centre of the object's bounds, where that is on the screen; whether anything
    // took it. Time does not move.
    bool tapAt(const Node& node);
    // tapAt on the named object; a test failure (and false) when there is none.
    bool tap(const std::string& name);

private:
    Node* root(Node* from) const;
    Engine& engine_;
};

}  // namespace qh::test
