#pragma once
// The two breathing arrows at the sides of a paging view: the world selection's pictures and the
// free-grains screen's cards page the same way.

#include <cstdint>
#include <functional>
#include <memory>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

struct PagingArrows {
    std::shared_ptr<Image> left, right;  // either may be missing when the shop sheet has no "arrow"
};

// The arrows ("leftArrow", "rightArrow") at height y, 40 units inside the screen's edges, each
// half of their breathing pulseMs long; a tap on the right one calls next, on the left one prev.
PagingArrows newPagingArrows(GameState& gs, Group& group, double y, int64_t pulseMs, std::function<void()> next,
                             std::function<void()> prev);

}  // namespace qh
