/*
 * Finds objects by walking the node tree depth first, each parent before its children, and sends
 * taps through the engine's input. One walk compares names only, the other also accepts a shown
 * frame and can filter by reachability. Unless a start node is given, the current scene's view is
 * looked up on each call, so searches follow a scene change.
 */
#include "tests/support/sceneDriver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qh::test {

namespace {

void collect(const std::string& name, Node* from, std::vector<Node*>& out, bool firstOnly) {
    // With firstOnly, a non-empty out makes the calls for the remaining siblings return at once,
    // so the caller must pass it in empty.
    if (!from || (firstOnly && !out.empty())) return;
    if (from->name == name) {
        out.push_back(from);
        if (firstOnly) return;
    }
    if (from->type() == NodeType::Group)
        for (const auto& c : static_cast<Group*>(from)->children()) collect(name, c.get(), out, firstOnly);
}

void collectMatching(const std::string& name, bool reachableOnly, Node* from, std::vector<Node*>& out) {
    if (!from) return;
    // The filter drops the node, not its subtree: children of a hidden group are still visited,
    // since one of them may take taps unseen.
    if ((from->name == name || SceneDriver::showsFrame(*from, name)) && (!reachableOnly || SceneDriver::canReach(*from)))
        out.push_back(from);
    if (from->type() == NodeType::Group)
        for (const auto& c : static_cast<Group*>(from)->children()) collectMatching(name, reachableOnly, c.get(), out);
}

}  // namespace

bool SceneDriver::showsFrame(const Node& n, const std::string& frame) {
    if (n.type() != NodeType::Image) return false;
    const auto& img = static_cast<const Image&>(n);
    return img.sheet && img.sheet->frameOf(frame) == img.frame;
}

std::vector<Node*> SceneDriver::matching(const std::string& nameOrFrame, bool reachableOnly, Node* from) const {
    std::vector<Node*> out;
    collectMatching(nameOrFrame, reachableOnly, root(from), out);
    return out;
}

Node* SceneDriver::reachable(const std::string& nameOrFrame, Node* from) const {
    const auto all = matching(nameOrFrame, true, from);
    return all.empty() ? nullptr : all.front();
}

// When this comes out null, both walks return at once and the search finds nothing.
Node* SceneDriver::root(Node* from) const {
    return from ? from : engine_.scenes.view(engine_.scenes.current());
}

Node* SceneDriver::find(const std::string& name, Node* from) const {
    std::vector<Node*> out;
    collect(name, root(from), out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<Node*> SceneDriver::all(const std::string& name, Node* from) const {
    std::vector<Node*> out;
    collect(name, root(from), out, false);
    return out;
}

bool SceneDriver::shown(const std::string& name) const {
    Node* n = find(name);
    return n && n->effectivelyVisible();
}

std::string SceneDriver::text(const std::string& name) const {
    // The cast gives null both for a missing object and for one that is not a Text. Only the first
    // object of that name is tried.
    auto* t = dynamic_cast<Text*>(find(name));
    return t ? t->text : "<none>";
}

bool SceneDriver::tapAt(const Node& node, int64_t finger) {
    const Bounds b = node.localBounds(engine_.metrics());
    double x = 0, y = 0;
    // The centre is taken in the node's own coordinates, then converted: bounds of 0 to 90 by 0 to
    // 40 give the local point (45, 20).
    node.localToContent((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    return engine_.input.tap(x, y, finger);
}

bool SceneDriver::tap(const std::string& name) {
    Node* n = find(name);
    EXPECT_NE(n, nullptr) << "nothing named " << name << " in scene " << engine_.scenes.current();
    // EXPECT_NE notes the failure but does not leave the function, so the null check here is still
    // needed.
    return n && tapAt(*n);
}

}  // namespace qh::test
