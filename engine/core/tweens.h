#pragma once
// Tweens of a display object's x, y, rotation, xScale, yScale and alpha. They advance and
// complete on display frames (a 15 ms tween ends on the next frame, as the game expects), start
// from the object's values when their delay has passed, and stop quietly when the object has
// been removed: no completion action runs for an object that is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/display.h"

namespace qh {

enum class Easing { Linear, InExpo, OutExpo, InOutExpo, InQuad, OutQuad, InOutQuad };

// The standard curves, t in [0, 1] -> [0, 1].
double ease(Easing e, double t);

struct TweenParams {
    int64_t time = 500;  // ms
    int64_t delay = 0;   // ms before it starts
    Easing transition = Easing::Linear;
    std::optional<double> x, y, rotation, xScale, yScale, alpha;
    std::function<void()> onComplete;
};

using TweenId = uint64_t;  // 0 = none

class Tweens {
public:
    explicit Tweens(const int64_t* clock) : clock_(clock) {}
    TweenId to(const NodePtr& object, TweenParams params);
    bool cancel(TweenId id);           // false when it was not running
    void cancelAll(const Node* object); // every tween of that object
    bool isRunning(TweenId id) const { return index_.count(id) != 0; }
    size_t count() const { return index_.size(); }
    void update(int64_t now);  // one display frame

private:
    struct Tween {
        TweenId id;
        std::weak_ptr<Node> object;
        TweenParams p;
        int64_t start;
        bool begun = false;
        bool dead = false;
        double from[6] = {};
    };
    const int64_t* clock_;
    TweenId nextId_ = 1;
    std::vector<Tween> list_;
    std::unordered_map<TweenId, size_t> index_;
    bool updating_ = false;
};

}  // namespace qh
