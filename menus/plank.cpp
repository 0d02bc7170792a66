#include "menus/plank.h"

namespace qh {

namespace {
struct Ink {
    Color text, shadow;
};
// The letters of each world's label boards: Classic, Steampunk, Winter, Cemetery.
Ink inkOf(int world) {
    switch (world) {
        case 2: return {{255, 246, 216, 255}, {58, 35, 14, 255}};
        // Winter's boards are pale ice: dark blue letters lit white, as its own menu boards are.
        case 3: return {{31, 58, 92, 255}, {255, 255, 255, 255}};
        case 4: return {{232, 247, 223, 255}, {20, 26, 36, 255}};
        default: return {{255, 244, 220, 255}, {74, 42, 16, 255}};
    }
}
}  // namespace

void Plank::setText(const std::string& s) const {
    if (label) label->text = s;
    if (shadow) shadow->text = s;
}

Plank newPlank(GameState& gs, Group& parent, const std::string& name, const std::string& text, double x, double y,
               double w, double h, double fontSize) {
    Plank p;
    p.board = newImage(&parent, gs.sheet, "plank");
    if (!p.board) return p;
    p.board->name = name;
    p.board->x = x;
    p.board->y = y;
    p.board->width = w;
    p.board->height = h;
    const Ink ink = inkOf(gs.gamestyle.value_or(1));
    const std::string font = gs.font.empty() ? "system-bold" : gs.font;
    // Winter's boards carry snow on top: their words sit a little lower.
    const double dy = gs.gamestyle.value_or(1) == 3 ? 2 : 0;
    p.shadow = newText(&parent, text, x + 1.5, y + dy + 2, font, fontSize, 0, 0, TextAlign::Center);
    p.shadow->color = ink.shadow;
    p.shadow->name = name + " shadow";
    p.label = newText(&parent, text, x, y + dy, font, fontSize, 0, 0, TextAlign::Center);
    p.label->color = ink.text;
    p.label->name = name + " text";
    return p;
}

}  // namespace qh
