#pragma once
// showFox: the fox messenger. A fox's head slides in from the left with a speech bubble and
// says something to the player. Type 1 goes away by itself (a tap, its close button, or ten
// seconds); type 2 waits for "OK" and then runs the caller's action, or is dismissed with its
// close button without running it.
//
// While a bubble is up, and for a short tail after it closes, GameState::foxShowed is true and
// the scenes ignore their own buttons: the tap that closes a bubble must not also press what
// lies under it. The bubble lives in the named scene's view and goes away with that scene;
// an action not run by then never runs.

#include <cstdint>
#include <functional>
#include <string>

#include "app/GameState.h"
#include "engine/core/Display.h"

namespace qh {

struct FoxBubbleLook {
    static constexpr int64_t kSlideInMs = 600;
    static constexpr int64_t kSlideOutMs = 500;
    static constexpr int64_t kSelfCloseMs = 10000;  // type 1 only
    static constexpr int64_t kFlagTailMs = 510;     // foxShowed stays up this long after a close
    static constexpr double kHeadX = -100;          // in the group
    static constexpr double kHeadAboveBottom = 100;
    static constexpr double kShownX = 150;          // the group's x once in, from the real left edge
    static constexpr double kGoneX = -400;          // the head's own x minus 300: off to the left
};

// Puts a bubble into the view of the scene `sceneName` and returns its group (for looking at;
// the view owns it). Nothing, and no flag raised, when that scene has no view. `side` is 1,
// the left; the fox comes from no other side.
GroupPtr showFox(GameState& gs, const std::string& sceneName, int side, int type, const std::string& text,
                 std::function<void()> onOk = {});

}  // namespace qh
