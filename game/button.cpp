#include "game/button.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "game/symbols.h"

namespace qh {

namespace {

// By button number: the symbol frames and the buttons share this numbering.
constexpr std::array<const char*, 8> kButtonColours{"cyan", "magenta", "yellow", "black",
                                                    "red",  "green",   "blue",   "white"};
// The top of each of a column's four places on a screen without bands.
constexpr std::array<double, 4> kColumnTops{70, 190, 310, 430};
constexpr double kRightColumnX = 890, kLeftColumnX = 70;

constexpr uint8_t kPressedShade = 165;  // of 255: the face under a finger
constexpr double kShakeDx = 6;
constexpr double kCrossLength = 64, kCrossThickness = 11;

uint8_t shade(uint8_t c) { return static_cast<uint8_t>(c * kPressedShade / 255); }

}  // namespace

void ButtonGroup::setPressed(bool on) {
    if (on == pressed_) return;
    pressed_ = on;
    xScale = yScale = on ? kPressedScale : 1;
    if (on) {
        raised_.clear();
        for (const auto& child : children()) {
            if (child->name == "missCue") continue;
            Color* fill = nullptr;
            if (auto* img = dynamic_cast<Image*>(child.get())) fill = &img->fill;
            if (auto* shape = dynamic_cast<Shape*>(child.get())) fill = &shape->fill;
            if (!fill) continue;
            raised_.emplace_back(child, *fill);
            *fill = Color{shade(fill->r), shade(fill->g), shade(fill->b), fill->a};
        }
        return;
    }
    for (const auto& [weak, colour] : raised_) {
        auto node = weak.lock();
        if (!node) continue;
        if (auto* img = dynamic_cast<Image*>(node.get())) img->fill = colour;
        if (auto* shape = dynamic_cast<Shape*>(node.get())) shape->fill = colour;
    }
    raised_.clear();
}

void missCue(Engine& engine, ButtonGroup& g, bool shake) {
    // One cue at a time: a new miss restarts the shake from the centre.
    engine.tweens.cancelAll(&g);
    g.x = g.xx;
    for (const auto& child : g.children())
        if (child->name == "missCue") child->removeSelf();

    auto cross = newGroup(&g);
    cross->name = "missCue";
    for (double turn : {45.0, -45.0}) {
        auto bar = newRect(cross.get(), 0, 0, kCrossLength, kCrossThickness);
        bar->rotation = turn;
        bar->setFillColor(220, 30, 30, 230);
        bar->strokeWidth = 2;
        bar->setStrokeColor(255, 255, 255, 200);
    }
    TweenParams fade;
    fade.time = kMissCueMs;
    fade.alpha = 0;
    std::weak_ptr<Group> weakCross = cross;
    fade.onComplete = [weakCross] {
        if (auto c = weakCross.lock()) c->removeSelf();
    };
    engine.tweens.to(cross, std::move(fade));

    if (!shake) return;
    // The shake: out and back three times, smaller each time, ending on the centre.
    const double steps[] = {kShakeDx, -kShakeDx, kShakeDx / 2, 0};
    int64_t delay = 0;
    for (double dx : steps) {
        TweenParams p;
        p.time = kMissCueMs / 4;
        p.delay = delay;
        p.x = g.xx + dx;
        engine.tweens.to(std::static_pointer_cast<Group>(g.shared_from_this()), std::move(p));
        delay += kMissCueMs / 4;
    }
}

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
