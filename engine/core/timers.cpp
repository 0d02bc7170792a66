/*
 * Holds timers by id in a table, with the running ones also in a map sorted by due time and id,
 * whose first entry fires next. A timer is in that map only while it is not paused, under its
 * current due time, so each change of due happens while its entry is out. Calling fireNext until
 * it returns false runs everything due by the given time, one timer a call.
 */
#include "engine/core/timers.h"

#include <algorithm>
#include <climits>

namespace qh {

TimerId Timers::performWithDelay(int64_t delay, std::function<void(const TimerEvent&)> fn, int iterations,
                                 std::weak_ptr<const void> owner) {
    // A timer always fires strictly later than now, so a callback that starts a zero-delay timer
    // cannot keep the clock from moving on.
    delay = std::max<int64_t>(delay, 1);
    const TimerId id = nextId_++;
    // The first due time counts from the clock as it is now: a delay of 50 asked for at 1000 falls
    // due at 1050.
    Timer t{delay, *clock_ + delay, 0, std::max(0, iterations), 0, false, false, {}, std::move(fn)};
    // The default owner is empty and reads as expired, so the owned flag is what later tells an
    // unguarded timer from one whose owner has gone.
    if (!owner.expired()) {
        t.owned = true;
        t.owner = std::move(owner);
    }
    queue_.emplace(std::make_pair(t.due, id), id);
    timers_.emplace(id, std::move(t));
    return id;
}

int64_t Timers::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return -1;
    const int64_t left = it->second.paused ? it->second.remaining : std::max<int64_t>(0, it->second.due - *clock_);
    if (!it->second.paused) queue_.erase({it->second.due, id});
    timers_.erase(it);
    return left;
}

int64_t Timers::pause(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end() || it->second.paused) return -1;
    Timer& t = it->second;
    queue_.erase({t.due, id});
    t.paused = true;
    t.remaining = std::max<int64_t>(0, t.due - *clock_);
    return t.remaining;
}

int64_t Timers::resume(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end() || !it->second.paused) return -1;
    Timer& t = it->second;
    t.paused = false;
    // Paused at 300 with due 450, a timer keeps 150; resumed at 1000, it is due at 1150.
    t.due = *clock_ + std::max<int64_t>(t.remaining, 1);
    queue_.emplace(std::make_pair(t.due, id), id);
    return t.remaining;
}

bool Timers::isPaused(TimerId id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second.paused;
}

int64_t Timers::remaining(TimerId id) const {
    auto it = timers_.find(id);
    if (it == timers_.end()) return -1;
    return it->second.paused ? it->second.remaining : std::max<int64_t>(0, it->second.due - *clock_);
}

int64_t Timers::nextDue() const { return queue_.empty() ? INT64_MAX : queue_.begin()->first.first; }

// True means an entry was taken off the queue, even if its owner had gone and no callback ran.
bool Timers::fireNext(int64_t now) {
    if (queue_.empty() || queue_.begin()->first.first > now) return false;
    const TimerId id = queue_.begin()->second;
    queue_.erase(queue_.begin());
    auto it = timers_.find(id);
    if (it == timers_.end()) return true;
    Timer& t = it->second;
    if (t.owned && t.owner.expired()) {
        timers_.erase(it);
        return true;
    }
    ++t.fired;
    const TimerEvent ev{id, t.fired};
    const bool last = t.iterations != 0 && t.fired >= t.iterations;
    std::function<void(const TimerEvent&)> fn;
    if (last) {
        // The callback is moved out before the erase destroys its timer, so it can run afterwards
        // and finds its own id already gone.
        fn = std::move(t.fn);
        timers_.erase(it);
    } else {
        // Repeats keep their rhythm from the due time, not from when the callback ran.
        t.due += t.delay;
        // With delay 100 and due 1000, a call at 1250 queues 1100 next, so further calls catch up
        // on 1100 and 1200 before 1300 has to wait.
        queue_.emplace(std::make_pair(t.due, id), id);
        fn = t.fn;  // a copy: the callback may cancel its own timer
    }
    if (fn) fn(ev);
    return true;
}

}  // namespace qh
