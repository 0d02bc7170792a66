/*
 * Moves node fields towards their targets once per display frame. Running tweens sit in a list in
 * starting order, and an index maps each id to its place there. Cancelling or finishing marks an
 * entry dead and takes it out of the index at once, while the list itself is compacted only at the
 * end of update. Completion actions run after that, so they may start or cancel tweens freely.
 */
#include "engine/core/tweens.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qh {

double ease(Easing e, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (e) {
        case Easing::Linear: return t;
        // The exponential curve never quite reaches its end (2 to the power -10 is about 0.001),
        // so the end points are returned exactly.
        case Easing::InExpo: return t == 0 ? 0 : std::pow(2.0, 10 * (t - 1));
        case Easing::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.0, -10 * t);
        case Easing::InOutExpo:
            if (t == 0 || t == 1) return t;
            // Two mirrored halves meet at 0.5: t = 0.25 gives 0.015625 and t = 0.75 gives
            // 0.984375.
            return t < 0.5 ? std::pow(2.0, 20 * t - 10) / 2 : (2 - std::pow(2.0, -20 * t + 10)) / 2;
        case Easing::InQuad: return t * t;
        case Easing::OutQuad: return t * (2 - t);
        case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    }
    return t;
}

namespace {
// The numbering must match target() below, since update pairs the two by index and keeps six
// starting values.
double* field(Node& n, int i) {
    switch (i) {
        case 0: return &n.x;
        case 1: return &n.y;
        case 2: return &n.rotation;
        case 3: return &n.xScale;
        case 4: return &n.yScale;
        default: return &n.alpha;
    }
}
const std::optional<double>& target(const TweenParams& p, int i) {
    switch (i) {
        case 0: return p.x;
        case 1: return p.y;
        case 2: return p.rotation;
        case 3: return p.xScale;
        case 4: return p.yScale;
        default: return p.alpha;
    }
}
}  // namespace

TweenId Tweens::to(const NodePtr& object, TweenParams params) {
    if (!object) return 0;
    const TweenId id = nextId_++;
    // The place is taken before the push, when the list's size is the new entry's index.
    index_[id] = list_.size();
    list_.push_back(Tween{id, object, std::move(params), *clock_});
    return id;
}

bool Tweens::cancel(TweenId id) {
    auto it = index_.find(id);
    if (it == index_.end()) return false;
    list_[it->second].dead = true;
    // Dropping the action now frees whatever it captured instead of holding it until the next
    // update.
    list_[it->second].p.onComplete = nullptr;
    index_.erase(it);
    return true;
}

void Tweens::cancelAll(const Node* object) {
    for (auto& t : list_) {
        if (t.dead) continue;
        auto o = t.object.lock();
        // cancel only marks the entry and leaves the list's size alone, so this loop stays valid.
        if (o.get() == object) cancel(t.id);
    }
}

void Tweens::update(int64_t now) {
    updating_ = true;
    const size_t n = list_.size();  // tweens started by completion actions wait for the next frame
    std::vector<std::function<void()>> completions;
    for (size_t i = 0; i < n; ++i) {
        Tween& t = list_[i];
        if (t.dead) continue;
        auto obj = t.object.lock();
        if (!obj || obj->removed()) {
            t.dead = true;
            index_.erase(t.id);
            continue;
        }
        // Started at 1000 with delay 200 and time 500, a tween waits at 1100 (-100) and is at 0.3
        // of its way at 1350.
        const int64_t elapsed = now - t.start - t.p.delay;
        if (elapsed < 0) continue;
        if (!t.begun) {
            t.begun = true;
            // Read once, on the first frame after the delay, so changes made to the object during
            // the delay count as its start.
            for (int k = 0; k < 6; ++k) t.from[k] = *field(*obj, k);
        }
        // A time of zero or less finishes on this frame and avoids dividing by zero.
        const double progress = t.p.time <= 0 ? 1.0 : std::min(1.0, static_cast<double>(elapsed) / t.p.time);
        const bool done = progress >= 1.0;
        const double e = done ? 1.0 : ease(t.p.transition, progress);
        for (int k = 0; k < 6; ++k) {
            const auto& to = target(t.p, k);
            // Fields without a target are left alone. From 100 to 300 at e = 0.25 gives 150; if
            // two tweens drive one field, the later one in the list wins.
            if (to) *field(*obj, k) = t.from[k] + (*to - t.from[k]) * e;
        }
        if (done) {
            t.dead = true;
            index_.erase(t.id);
            if (t.p.onComplete) completions.push_back(std::move(t.p.onComplete));
        }
    }
    // Drop finished tweens, keep the survivors' order, and reindex.
    size_t w = 0;
    for (size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].dead) continue;
        if (w != i) list_[w] = std::move(list_[i]);
        // Survivors slide down over the dead, so with A dead, B and C move to places 0 and 1 and
        // their index entries must follow.
        index_[list_[w].id] = w;
        ++w;
    }
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(w), list_.end());
    updating_ = false;
    // Completion actions run after the frame's values are in place, one after another, in the
    // order the tweens were started.
    for (auto& c : completions) c();
}

}  // namespace qh
