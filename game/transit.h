#pragma once
// transit: the pausable tween group. The engine's tweens can be started and cancelled but not
// paused, and the game has to freeze its actors for the pause menu and for Time Stop and let them
// go on later where they stopped. A group starts tweens for its owner, remembers each one with
// its parameters and start time, and cancels, pauses and resumes them all together. Every actor
// owns one or two groups; the game scene owns one for its interface animations.
//
// A group must not outlive the engine it was made with. When a group goes, its tweens go with
// it: none of them completes afterwards, so no completion action ever reaches a dead owner.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/core/display.h"
#include "engine/core/lifetime.h"
#include "engine/core/tweens.h"

namespace qh {

class Engine;
class Transit;

// The caller's tween parameters as a group keeps them. They take plain TweenParams; the group
// replaces the completion action by its own wrapper (which runs the caller's action first) and
// marks them, so that starting them again never wraps the wrapper. Only the group sets the mark.
class TransitParams : public TweenParams {
public:
    TransitParams() = default;
    TransitParams(TweenParams p) : TweenParams(std::move(p)) {}  // implicit: callers pass TweenParams

    bool alreadyAddedTransitionCallback() const { return binding_ != nullptr; }

private:
    friend class Transit;
    struct Binding;
    std::shared_ptr<Binding> binding_;
};

class Transit {
public:
    // One recorded tween.
    class Entry {
    public:
        NodeHandle object;       // weak: an object removed meanwhile is simply absent
        TransitParams params;    // changed in place: time (and delay) lowered on resume
        int64_t timeStarted = 0; // clock time the current run began
        TweenId transition = 0;  // the running engine tween; 0 while paused, cancelled or done

        int64_t key() const { return key_; }

    private:
        friend class Transit;
        int64_t key_ = 0;
        bool stoppedByPause_ = false;  // the next resume starts it again
    };
    using EntryPtr = std::shared_ptr<Entry>;

    explicit Transit(Engine& engine);
    ~Transit();
    Transit(const Transit&) = delete;
    Transit& operator=(const Transit&) = delete;

    // Starts the tween at once, even while the group is paused (such a tween is not the pause's
    // to restart). Returns the entry; nothing when there is no object to move or it was removed
    // already, since that tween could never complete and would hold goingOn up for good.
    EntryPtr add(const NodePtr& object, TransitParams params);

    // Stops every running tween where it stands (a "skull" sprite's animation with it) and,
    // unless keepEntries, forgets them all: their completion actions never run. A paused group
    // leaves the paused state unless force; with force and without keepEntries it leaves it too.
    // False when the group holds no tweens.
    bool cancelAll(bool keepEntries = false, bool force = false);
    // False when already paused.
    bool pauseAll();
    // Starts every tween the pause stopped on from where its object stands, for the time it
    // had left. False when not paused.
    bool resumeAll();

    // Recorded tweens that have not completed; pausing does not lower it.
    int goingOn() const { return static_cast<int>(db_.size()); }
    int64_t transitionId() const { return transitionId_; }  // key of the next recorded tween
    const std::map<int64_t, EntryPtr>& db() const { return db_; }
    bool paused() const { return paused_; }
    int64_t pausedSince() const { return pausedSince_; }  // 0 when not paused

private:
    std::function<void()> wrap(const std::shared_ptr<TransitParams::Binding>& binding);
    bool isRecorded(const EntryPtr& e) const;
    void forget(const EntryPtr& e);
    void stopRunning(bool forResume);
    void leavePause();
    void dropVanished();

    Engine& engine_;
    int64_t transitionId_ = 1;
    std::map<int64_t, EntryPtr> db_;  // by key, so restarts keep the order the tweens began in
    bool paused_ = false;
    int64_t pausedSince_ = 0;
    // The wrappers hold this weakly: a completion arriving after the group went (or while an
    // owner's completion action is tearing it down) sees it expired and touches nothing.
    Lifetime life_;
};

}  // namespace qh
