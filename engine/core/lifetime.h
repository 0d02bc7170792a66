#pragma once
// Lifetime: the liveness token of an object that hands out callbacks (timers, tweens, answers
// from other threads' queues, listeners) which reach back into it through `this`. The object
// holds a Lifetime; what it hands out holds its token, a weak handle, and does nothing once the
// token has expired, that is once the object is gone. The timers take the token as their owner
// (Timers::performWithDelay) and drop a timer whose owner is gone without running it.
//
// A Lifetime cannot be copied or moved: a copy of the object is another object, and its
// callbacks must stop with it, not with the original.

#include <memory>

namespace qh {

using LifeToken = std::weak_ptr<const void>;

class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Expires when this Lifetime is destroyed, with the object that holds it.
    LifeToken token() const { return alive_; }

private:
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace qh
