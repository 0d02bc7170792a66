#pragma once
// A board of the world's own style ("plank" of the first sheet) stretched to a width, with words
// the game writes on it at run time: the options' switches, whose text changes with their state.
// The words are the label boards' light letters over a dark shadow, so a drawn board reads like
// the ones with their words painted in.

#include <memory>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

struct Plank {
    std::shared_ptr<Image> board;  // takes the taps; named as asked
    std::shared_ptr<Text> label, shadow;
    void setText(const std::string& s) const;
};

// Nothing in `board` when the world's sheet lacks the frame.
Plank newPlank(GameState& gs, Group& parent, const std::string& name, const std::string& text, double x, double y,
               double w, double h = 56, double fontSize = 26);

}  // namespace qh
