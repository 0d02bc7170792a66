#pragma once
// showFox: the fox messenger. A fox's head slides in from the bottom-left corner with a speech
// bubble beside it, a board of the game's own style, and says something to the player.
//
// Type 1 says something and hardly stands in the way: a tap anywhere closes it at once. A tap
// beside it goes on to do what it would have done without the bubble (a tap on "Options" opens
// the options); a tap on it (its words, its board, its head, its close button) is the bubble's
// and only closes it. Escape (the back key) closes it too, and nothing else; ten seconds do if
// nothing else has.
//
// Type 2 asks: it waits for "OK" and then runs the caller's action, or is dismissed with its
// close button or Escape without running it. While it waits a faint veil lies over the screen and
// GameState::foxShowed is true, so the scene's own buttons wait too: a stray tap cannot throw
// away what the question offers (the free-grains gift). The flag drops the moment it closes.
//
// The bubble lives in the named scene's view and goes away with that scene; an action not run
// by then never runs.

#include <cstdint>
#include <functional>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

struct FoxBubbleLook {
    static constexpr int64_t kSlideInMs = 600;
    static constexpr int64_t kSlideOutMs = 500;
    static constexpr int64_t kSelfCloseMs = 10000;  // type 1 only
    static constexpr double kHeadX = 80;            // the head's centre in the group
    // From the real bottom edge: clear above the corner's back button.
    static constexpr double kHeadAboveBottom = 180;
    static constexpr double kShownX = 0;            // the group's x once in, from the real left edge
    static constexpr double kGoneX = -700;          // the whole bubble off to the left
    // The words: the second font at this size, on the boards' cream in their dark brown.
    static constexpr double kFontSize = 28;
    static constexpr double kWidth1 = 380, kWidth2 = 420;  // the bubble's width by type
    static constexpr double kPad = 24;                     // words to the board's edge
};

// Puts a bubble into the view of the scene `sceneName` and returns its group (for looking at;
// the view owns it). Nothing, and no flag raised, when that scene has no view. `side` is 1,
// the left; the fox comes from no other side.
GroupPtr showFox(GameState& gs, const std::string& sceneName, int side, int type, const std::string& text,
                 std::function<void()> onOk = {});

}  // namespace qh
