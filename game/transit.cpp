#include "game/transit.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"

namespace qh {

// What a wrapper needs: the caller's own action and the entry whose bookkeeping it does.
struct TransitParams::Binding {
    std::function<void()> own;
    std::weak_ptr<Transit::Entry> entry;
};

namespace {

bool gone(const NodePtr& n) { return !n || n->removed(); }

// The laughing skulls of the skunk are sprites that must freeze and laugh on with their tween.
std::shared_ptr<Sprite> asSkull(const NodePtr& n) {
    if (!n || n->name != "skull" || n->type() != NodeType::Sprite) return nullptr;
    return std::static_pointer_cast<Sprite>(n);
}

}  // namespace

Transit::Transit(Engine& engine) : engine_(engine) {}

Transit::~Transit() {
    // The owner is going; whatever it still had moving must not call back into it.
    for (auto& [key, e] : db_)
        if (e->transition != 0) engine_.tweens.cancel(e->transition);
}

std::function<void()> Transit::wrap(const std::shared_ptr<TransitParams::Binding>& binding) {
    LifeToken life = life_.token();
    Transit* self = this;
    return [self, life, binding] {
        if (life.expired()) return;
        // Taken before the caller's action runs: that action may add tweens again with the same
        // parameters, and those are not the tween that just ended.
        EntryPtr e = binding->entry.lock();
        if (e) e->transition = 0;  // done: no pause may stop it now or a resume start it again
        if (binding->own) binding->own();
        // The caller's action may have freed the group (an actor removing itself on arrival) or
        // emptied it (and even recorded a new tween under the same key): only forget our own.
        if (life.expired() || !e) return;
        self->forget(e);
    };
}

bool Transit::isRecorded(const EntryPtr& e) const {
    auto it = db_.find(e->key_);
    return it != db_.end() && it->second == e;
}

void Transit::forget(const EntryPtr& e) {
    if (isRecorded(e)) db_.erase(e->key_);
}

Transit::EntryPtr Transit::add(const NodePtr& object, TransitParams params) {
    if (gone(object)) return nullptr;
    const int64_t now = engine_.now();
    auto e = std::make_shared<Entry>();
    e->key_ = transitionId_;
    e->object = object;
    e->timeStarted = now;

    auto& binding = params.binding_;
    if (!binding) {
        binding = std::make_shared<TransitParams::Binding>();
        binding->own = std::move(params.onComplete);
        params.onComplete = wrap(binding);
    } else if (auto owner = binding->entry.lock(); owner && isRecorded(owner)) {
        // Parameters of a tween we still hold, started a second time: each run gets its own
        // bookkeeping around the same caller's action, never a wrapper around a wrapper.
        auto fresh = std::make_shared<TransitParams::Binding>();
        fresh->own = binding->own;
        binding = fresh;
        params.onComplete = wrap(binding);
    }
    binding->entry = e;
    e->params = std::move(params);
    e->transition = engine_.tweens.to(object, e->params);
    db_[e->key_] = e;
    ++transitionId_;
    return e;
}

void Transit::stopRunning(bool forResume) {
    std::vector<std::shared_ptr<Sprite>> skulls;
    for (auto& [key, e] : db_) {
        if (e->transition == 0) continue;
        const bool wasRunning = engine_.tweens.cancel(e->transition);
        e->transition = 0;
        if (!wasRunning) continue;  // ended this frame or its object went: nothing to restart
        e->stoppedByPause_ = forResume;
        if (auto s = asSkull(e->object.lock())) skulls.push_back(std::move(s));
    }
    for (auto& s : skulls) s->pause();
}

void Transit::leavePause() {
    paused_ = false;
    pausedSince_ = 0;
}

void Transit::dropVanished() {
    std::erase_if(db_, [this](const auto& kv) {
        const EntryPtr& e = kv.second;
        if (!gone(e->object.lock())) return false;
        if (e->transition != 0) engine_.tweens.cancel(e->transition);
        return true;
    });
}

bool Transit::cancelAll(bool keepEntries, bool force) {
    if (goingOn() <= 0) return false;
    if (paused_ && !force) {
        // Out of the pause without a resume: what the pause stopped stays stopped.
        leavePause();
        for (auto& [key, e] : db_) e->stoppedByPause_ = false;
    }
    // Even a paused group may have tweens running: those added during the pause. They are
    // stopped too, or a "forgotten" tween would still complete and run its owner's action.
    stopRunning(false);
    if (!keepEntries) {
        if (force) leavePause();
        db_.clear();
        transitionId_ = 1;
    }
    return true;
}

bool Transit::pauseAll() {
    if (paused_) return false;
    dropVanished();
    stopRunning(true);
    paused_ = true;
    pausedSince_ = engine_.now();
    return true;
}

bool Transit::resumeAll() {
    if (!paused_) return false;
    dropVanished();
    const int64_t now = engine_.now();
    std::vector<std::shared_ptr<Sprite>> skulls;
    for (auto& [key, e] : db_) {
        if (!e->stoppedByPause_) continue;  // added during the pause, or kept by a cancel
        e->stoppedByPause_ = false;
        auto object = e->object.lock();
        TransitParams& p = e->params;
        // The run so far first used up the start delay and only then moved, so only the part
        // past the delay comes off the time, and what is left of the delay is waited, not all
        // of it again: a hop paused in mid-air goes on from there instead of hanging and jumping.
        const int64_t ran = std::max<int64_t>(0, pausedSince_ - e->timeStarted);
        const int64_t moved = std::max<int64_t>(0, ran - p.delay);
        p.delay = std::max<int64_t>(0, p.delay - ran);
        p.time = std::max<int64_t>(0, p.time - moved);
        e->timeStarted = now;
        e->transition = engine_.tweens.to(object, p);
        if (auto s = asSkull(object)) skulls.push_back(std::move(s));
    }
    leavePause();
    // Last, when the group is consistent again: playing a sprite can call its listener.
    for (auto& s : skulls) s->play();
    return true;
}

}  // namespace qh
