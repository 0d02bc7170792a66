#pragma once
// button: the eight colour buttons the player fights with, four down each side of the screen.
// A button is only a face and a number: what a tap on it does (choose a fox, hit it, or hit the
// bear) belongs to the game scene's combat (game/combat.h), which hands the buttons their touch
// handler. So a button never reaches into the scene, and the scene can be torn down under it.
//
// Numbering: the buttons count 1 cyan, 2 magenta, 3 yellow, 4 black, 5 red, 6 green, 7 blue,
// 8 white, the same as the symbol frames "C_s1".."C_s8" that the foxes' and the bear's slots
// show. 1..4 stand down the right column, 5..8 down the left one, both hugging the real screen
// edges rather than the content area, so that thumbs find them on any screen shape.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"

namespace qh {

// The group of one button. What a touch needs to know rides on the group itself, so the touch
// handler reads the button's number and colour from the event's target alone.
class ButtonGroup final : public Group {
public:
    int nr = 0;            // 1..8
    double xx = 0, yy = 0; // the centre, in the parent's coordinates (where the group stands)
    Tint color{128, 128, 128};

    // Held down: the face sinks (a little smaller, darker) for as long as the finger stays,
    // so every press answers at once, with the sound off too. Whatever the face is made of
    // (frame, colour, symbol, and anything drawn over them later) sinks with it.
    void setPressed(bool on);
    bool pressed() const { return pressed_; }

private:
    bool pressed_ = false;
    std::vector<std::pair<std::weak_ptr<Node>, Color>> raised_;  // the face's colours, to go back to
};

using TouchHandler = std::function<bool(const TouchEvent&)>;

struct Button {
    static constexpr double kFaceScale = 0.8;
    static constexpr double kSteampunkFaceScale = 0.8 * 1.1;
    // Classic's coloured face: a rounded rectangle whose top-left corner is 53 up and left of the
    // centre, so it sits half a unit off the centre of the round frame; the art is drawn that way.
    static constexpr double kRectW = 105, kRectH = 107, kRectRadius = 23, kRectInset = 53;
    static constexpr int kRectAlpha = 200;
    static constexpr double kSteampunkSymbolScale = 1.1, kSymbolScale = 0.8;
    static constexpr double kCemeterySymbolLift = 7;

    // `new(x, y, tint, nr)`: one button centred on (x, y), dressed for the current world
    // (`gamestyle`), with shoot as its touch handler. The caller puts `g` into its button group.
    // Without a tint the button is grey (128, 128, 128).
    static Button create(GameState& gs, double x, double y, std::optional<Tint> tint, int nr, TouchHandler shoot);

    // The colour name (a key of `colors`) of button nr 1..8; nullptr for any other number.
    static const char* colourName(int nr);

    std::shared_ptr<ButtonGroup> g;
    std::weak_ptr<Image> background;  // the frame "button" of the first sheet
    std::weak_ptr<Shape> rect;        // Classic only: the coloured face
    std::weak_ptr<Image> symb;        // other worlds only: the colour's symbol (Frenzy hides it)
};

// Where button nr stands on a screen whose origin is (ox, oy): the right column at x = 890 - ox,
// the left at 70 + ox, place k of a column at y = B + k * |oy| / 4 + oy with B = 70, 190, 310,
// 430, so a tall screen spreads the column into its bands.
struct ButtonPlace {
    double x = 0, y = 0;
};
ButtonPlace buttonPlace(int nr, double ox, double oy);

// A press that hit nothing: a red cross flashes over the button and, unless the player switched
// screen shake off, the button shakes its head, for a moment (kMissCueMs). A second miss before
// the first is over starts it again.
void missCue(Engine& engine, ButtonGroup& g, bool shake = true);
inline constexpr int64_t kMissCueMs = 300;
inline constexpr double kPressedScale = 0.9;

// The game scene's eight buttons, numbers 1..8 in that order, each tinted with its colour of the
// current world, placed for the engine's current letter-box, put into parent, all with the same
// touch handler (Combat::touchHandler()).
std::vector<Button> placeButtons(GameState& gs, Group& parent, const TouchHandler& shoot);

}  // namespace qh
