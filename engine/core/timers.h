#pragma once
// One-shot and repeating timers on the virtual clock. They fire in due-time order and, at the
// same due time, in the order they were created, so a game replays exactly.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace qh {

using TimerId = uint64_t;  // 0 = no timer

struct TimerEvent {
    TimerId id = 0;
    int count = 0;  // which firing this is, from 1
};

class Timers {
public:
    explicit Timers(const int64_t* clock) : clock_(clock) {}

    // iterations: 1 = once, n = n times, 0 = forever. A timer guarded by an owner is dropped
    // quietly once the owner is gone, so a scene's timers cannot call into a freed scene.
    TimerId performWithDelay(int64_t delay, std::function<void(const TimerEvent&)> fn, int iterations = 1,
                             std::weak_ptr<const void> owner = {});
    // Returns the time that was left, or -1 when there was no such timer.
    int64_t cancel(TimerId id);
    int64_t pause(TimerId id);  // -1 when unknown or already paused
    int64_t resume(TimerId id); // the remaining time it runs on with, -1 when not paused
    bool exists(TimerId id) const { return timers_.count(id) != 0; }
    bool isPaused(TimerId id) const;
    int64_t remaining(TimerId id) const;  // -1 when unknown
    size_t count() const { return timers_.size(); }

    // The engine's loop: the earliest due time, and firing the earliest timer due by now.
    int64_t nextDue() const;  // INT64_MAX when none
    bool fireNext(int64_t now);

private:
    struct Timer {
        int64_t delay;
        int64_t due;
        int64_t remaining = 0;  // while paused
        int iterations;         // 0 = forever
        int fired = 0;
        bool paused = false;
        bool owned = false;
        std::weak_ptr<const void> owner;
        std::function<void(const TimerEvent&)> fn;
    };
    const int64_t* clock_;
    TimerId nextId_ = 1;
    std::unordered_map<TimerId, Timer> timers_;
    std::map<std::pair<int64_t, TimerId>, TimerId> queue_;  // (due, id): ties go by creation
};

}  // namespace qh
