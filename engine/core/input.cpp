/*
 * Turns finger phases, keys and wheel steps into listener calls. Each finger has a record from its
 * start to its end; touch() uses it to choose between the focused object, the walk over the
 * display tree and the runtime listeners, and then to decide whether a tap follows. Touches and
 * taps share one recursive walk, visit(). Listener lists are copied before they are run, so a
 * callback may add or remove listeners, with effect from the next walk of that list.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <cmath>

namespace qh {

bool Input::hitsSelf(Node& n, double x, double y) const {
    // A group has no area of its own: visit() counts it as hit when one of its children is.
    if (n.type() == NodeType::Group) return false;
    double lx, ly;
    n.contentToLocal(x, y, lx, ly);
    if (n.type() == NodeType::Circle) {
        const auto& s = static_cast<const Shape&>(n);
        // The centre shifts with the anchor: with anchorX 0 and radius 10, cx is 10 and the circle
        // spans 0 to 20; with anchorX 0.5 it is centred on 0.
        const double cx = (0.5 - n.anchorX) * 2 * s.radius, cy = (0.5 - n.anchorY) * 2 * s.radius;
        return std::hypot(lx - cx, ly - cy) <= s.radius;
    }
    return n.localBounds(*metrics_).contains(lx, ly);
}

template <class Ev, class Get>
Input::Hit Input::visit(Node& n, Ev& e, Get get) {
    // An invisible or fully transparent object is skipped with its whole subtree, unless
    // isHitTestable keeps it in play.
    if ((!n.visible || n.alpha <= 0) && !n.isHitTestable) return {};
    Hit result;
    if (n.type() == NodeType::Group) {
        auto& g = static_cast<Group&>(n);
        bool clipped = false;
        if (g.clip) {
            double lx, ly;
            g.contentToLocal(e.x, e.y, lx, ly);
            const ClipRect& c = *g.clip;
            clipped = !(lx >= c.x && lx <= c.x + c.w && ly >= c.y && ly <= c.y + c.h);
        }
        // Outside the clip, inside stays false, so neither the children nor the group's own
        // listener hear the event.
        if (!clipped) {
            // Copy the list: a listener may reorder or remove children while we walk.
            std::vector<NodePtr> kids = g.children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                if ((*it)->removed() || (*it)->parent() != &g) continue;
                Hit h = visit(**it, e, get);
                // Remembered even when the child declined the event, because the group's own
                // listener is offered it after the children.
                result.inside = result.inside || h.inside;
                if (h.handled) return {true, true};
            }
        }
    } else {
        result.inside = hitsSelf(n, e.x, e.y);
    }
    auto& listener = get(n);
    if (result.inside && listener && !n.removed()) {
        NodePtr keep = n.shared_from_this();  // the listener may remove its own object
        e.target = &n;
        // Called through a copy, so the listener may replace or clear itself while it runs.
        auto fn = listener;
        if (fn(e)) return {true, true};
    }
    return result;
}

bool Input::dispatchTouch(const TouchEvent& ev) {
    TouchEvent e = ev;
    return visit(root_, e, [](Node& n) -> auto& { return n.onTouch; }).handled;
}

bool Input::dispatchTap(const TapEvent& ev) {
    TapEvent e = ev;
    return visit(root_, e, [](Node& n) -> auto& { return n.onTap; }).handled;
}

bool Input::touch(TouchPhase phase, int64_t id, double x, double y) {
    // A start with an id already in use replaces the old record, its focus included.
    if (phase == TouchPhase::Began) fingers_[id] = Finger{x, y, 0, {}};
    auto fit = fingers_.find(id);
    if (fit == fingers_.end()) return false;  // a move or end without a start: ignore it
    Finger& f = fit->second;
    // The greatest distance counts, not the last: a finger that goes 20 units out and comes back
    // to its start makes no tap, while exactly 12 still does.
    f.maxTravel = std::max(f.maxTravel, std::hypot(x - f.xStart, y - f.yStart));
    TouchEvent e{phase, id, x, y, f.xStart, f.yStart, nullptr};
    const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    // Worked out before any listener runs, since a listener may call back into touch() and change
    // or erase this record.
    const bool isTap = phase == TouchPhase::Ended && f.maxTravel <= kTapSlop;
    bool handled = false;
    // The locked pointer keeps the object alive during its listener. If it is gone or removed, the
    // touch goes through the normal walk again.
    if (auto focused = f.focus.lock(); focused && !focused->removed()) {
        e.target = focused.get();
        auto fn = focused->onTouch;
        if (fn) fn(e);
        handled = true;  // a focused touch belongs to its object alone
    } else {
        handled = dispatchTouch(e);
        if (!handled) {
            auto listeners = touches_;
            for (auto it = listeners.rbegin(); it != listeners.rend() && !handled; ++it) handled = it->second(e);
        }
    }
    // Erased only after the last phase is delivered, so focus(id) still answers there; tap
    // listeners already find no record.
    if (last) fingers_.erase(id);
    if (isTap) {
        auto observers = tapObservers_;
        for (const auto& [id_, fn] : observers) fn(x, y);
        // dispatchTap stands first so that || cannot skip it: the tap is sent even when the touch
        // was handled.
        handled = dispatchTap(TapEvent{x, y, 1, nullptr}) || handled;
    }
    return handled;
}

bool Input::tap(double x, double y, int64_t id) {
    const bool a = touch(TouchPhase::Began, id, x, y);
    // Both phases run before the results are joined; a short-circuit would leave the finger's
    // record behind.
    const bool b = touch(TouchPhase::Ended, id, x, y);
    return a || b;
}

void Input::setFocus(Node* node, int64_t touchId) {
    auto it = fingers_.find(touchId);
    // Focus can be set only while the finger is down, from its Began listeners onwards.
    if (it == fingers_.end()) return;
    it->second.focus = node ? node->weak_from_this() : std::weak_ptr<Node>{};
}

Node* Input::focus(int64_t touchId) const {
    auto it = fingers_.find(touchId);
    if (it == fingers_.end()) return nullptr;
    return it->second.focus.lock().get();
}

bool Input::key(const KeyEvent& e) {
    for (const auto* list : {&overlayKeys_, &keys_}) {
        auto listeners = *list;
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
            if (it->second(e)) return true;
    }
    return false;
}

ListenerId Input::addKeyListener(std::function<bool(const KeyEvent&)> fn) {
    // One counter serves every kind of listener, so an id is found in one list at most; it starts
    // at 1.
    keys_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

ListenerId Input::addOverlayKeyListener(std::function<bool(const KeyEvent&)> fn) {
    overlayKeys_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void Input::removeKeyListener(ListenerId id) {
    std::erase_if(keys_, [id](const auto& p) { return p.first == id; });
    std::erase_if(overlayKeys_, [id](const auto& p) { return p.first == id; });
}

ListenerId Input::addTapObserver(std::function<void(double, double)> fn) {
    tapObservers_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void Input::removeTapObserver(ListenerId id) {
    std::erase_if(tapObservers_, [id](const auto& p) { return p.first == id; });
}

ListenerId Input::addTouchListener(std::function<bool(const TouchEvent&)> fn) {
    touches_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void Input::removeTouchListener(ListenerId id) {
    std::erase_if(touches_, [id](const auto& p) { return p.first == id; });
}

bool Input::wheel(const WheelEvent& e) {
    auto listeners = wheels_;
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        if (it->second(e)) return true;
    return false;
}

ListenerId Input::addWheelListener(std::function<bool(const WheelEvent&)> fn) {
    wheels_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void Input::removeWheelListener(ListenerId id) {
    std::erase_if(wheels_, [id](const auto& p) { return p.first == id; });
}

}  // namespace qh
