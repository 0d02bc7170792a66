#include "progress/arrows.h"

#include "engine/core/engine.h"

namespace qh {

namespace {

constexpr double kWidth = 960;  // the content area's

// The arrows breathe for as long as they exist. Only the engine's tweens are captured: the view
// may be gone before the last tween of its arrow notices.
void breathe(Tweens& tweens, const std::weak_ptr<Image>& arrow, bool grow, int64_t pulseMs) {
    auto a = arrow.lock();
    if (!a || a->removed()) return;
    TweenParams p;
    p.time = pulseMs;
    p.xScale = p.yScale = grow ? 1.2 : 1.0;
    p.onComplete = [&tweens, arrow, grow, pulseMs] { breathe(tweens, arrow, !grow, pulseMs); };
    tweens.to(a, std::move(p));
}

}  // namespace

PagingArrows newPagingArrows(GameState& gs, Group& group, double y, int64_t pulseMs, std::function<void()> next,
                             std::function<void()> prev) {
    const Letterbox& lb = gs.svc.engine.letterbox();
    auto arrow = [&](double x, double rotation, const char* name, std::function<void()> onTap) {
        auto a = newImage(&group, gs.shopSheet, "arrow");
        if (!a) return a;
        a->x = x;
        a->y = y;
        a->width = 127;
        a->height = 52;
        a->rotation = rotation;
        a->name = name;
        a->onTap = [onTap = std::move(onTap)](const TapEvent&) {
            onTap();
            return true;
        };
        breathe(gs.svc.engine.tweens, a, true, pulseMs);
        return a;
    };
    PagingArrows arrows;
    arrows.right = arrow(kWidth - lb.ox - 40, 90, "rightArrow", std::move(next));
    arrows.left = arrow(lb.ox + 40, -90, "leftArrow", std::move(prev));
    return arrows;
}

}  // namespace qh
