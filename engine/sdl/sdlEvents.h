#pragma once
// SDL's input events in the engine's terms. The game was made for touch screens: the mouse is one
// finger (id 0, down while the left button is held), real touches are fingers of their own (id =
// SDL's finger id + 1, so they never collide with the mouse), and both Escape and the Android back
// key arrive as the key "back".

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/input.h"

namespace qh {

// The key's name for the engine, or nothing for keys the game has no use for. Repeats are
// dropped: holding Escape must not answer one alert and then the next.
std::optional<KeyEvent> translateKey(const SDL_KeyboardEvent& e);
// F11, and Enter with Alt: the desktop's own keys for fullscreen, never passed to the game.
bool isFullscreenToggle(const KeyEvent& k);

struct PointerEvent {
    TouchPhase phase = TouchPhase::Began;
    int64_t id = 0;
    double x = 0, y = 0;  // in output pixels
};

class Pointers {
public:
    // pixelsPerPoint: how many output pixels one window coordinate spans (2 on a high-DPI
    // screen); outW/outH: the output in pixels, for SDL's normalised finger positions.
    std::optional<PointerEvent> translate(const SDL_Event& e, double pixelsPerPointX, double pixelsPerPointY,
                                          int outW, int outH);
    // The window lost the focus: every finger that is down is cancelled.
    std::vector<PointerEvent> cancelAll();
    size_t down() const { return last_.size(); }

private:
    std::unordered_map<int64_t, PointerEvent> last_;  // fingers that are down, where they were last
};

}  // namespace qh
