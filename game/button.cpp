#include "game/button.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "game/symbols.h"

namespace qh {

namespace {

// By button number: the symbol frames and the buttons share this numbering.
constexpr std::array<const char*, 8> kButtonColours{"cyan", "magenta", "yellow", "black",
                                                    "red",  "green",   "blue",   "white"};
// The top of each of a column's four places on a screen without bands.
constexpr std::array<double, 4> kColumnTops{70, 190, 310, 430};
constexpr double kRightColumnX = 890, kLeftColumnX = 70;

}  // namespace

const char* Button::colourName(int nr) {
    if (nr < 1 || nr > 8) return nullptr;
    return kButtonColours[static_cast<size_t>(nr - 1)];
}

ButtonPlace buttonPlace(int nr, double ox, double oy) {
    const bool right = nr <= 4;
    const int k = right ? nr : nr - 4;  // place in its column, 1..4 from the top
    ButtonPlace p;
    p.x = right ? kRightColumnX - ox : kLeftColumnX + ox;
    p.y = kColumnTops[static_cast<size_t>(std::clamp(k, 1, 4) - 1)] + k * std::fabs(oy) / 4 + oy;
    return p;
}

Button Button::create(GameState& gs, double x, double y, std::optional<Tint> tint, int nr, TouchHandler shoot) {
    Button b;
    b.g = std::make_shared<ButtonGroup>();
    ButtonGroup& g = *b.g;
    g.nr = nr;
    g.xx = x;
    g.yy = y;
    g.color = tint.value_or(Tint{128, 128, 128});
    // The group stands at the centre, so everything of the face is laid out round (0, 0).
    g.x = x;
    g.y = y;

    const int world = gs.gamestyle.value_or(1);
    if (auto bg = gs.sheet ? newImage(&g, gs.sheet, "button") : nullptr) {
        const double s = world == 2 ? kSteampunkFaceScale : kFaceScale;
        bg->xScale = bg->yScale = s;
        b.background = bg;
    }
    if (classicWorld(gs)) {
        auto r = newRoundedRect(&g, -kRectInset + kRectW / 2, -kRectInset + kRectH / 2, kRectW, kRectH, kRectRadius);
        r->fill = Color{static_cast<uint8_t>(g.color.r), static_cast<uint8_t>(g.color.g),
                        static_cast<uint8_t>(g.color.b), static_cast<uint8_t>(kRectAlpha)};
        b.rect = r;
    }
    // Classic's symbols, when the player wants them, sit on its coloured face.
    if (wearsSymbols(gs)) {
        const SheetPtr symbols = symbolSheet(gs);
        if (auto s = symbols ? newImage(&g, symbols, "C_s" + std::to_string(nr)) : nullptr) {
            const double k = world == 2 ? kSteampunkSymbolScale : kSymbolScale;
            s->xScale = s->yScale = k;
            if (world == 4) s->y = -kCemeterySymbolLift;
            b.symb = s;
        }
    }

    g.onTouch = std::move(shoot);
    // The finger that lifts from a button is the button's alone: without this its tap would go
    // on to whatever walks beneath (a skunk under the left column would be sent away too).
    g.onTap = [](const TapEvent&) { return true; };
    return b;
}

std::vector<Button> placeButtons(GameState& gs, Group& parent, const TouchHandler& shoot) {
    const Letterbox& lb = gs.svc.engine.letterbox();
    std::vector<Button> out;
    out.reserve(8);
    for (int nr = 1; nr <= 8; ++nr) {
        std::optional<Tint> tint;
        if (auto it = gs.colors.find(Button::colourName(nr)); it != gs.colors.end()) tint = it->second;
        const ButtonPlace at = buttonPlace(nr, lb.ox, lb.oy);
        Button b = Button::create(gs, at.x, at.y, tint, nr, shoot);
        parent.insert(b.g);
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace qh
