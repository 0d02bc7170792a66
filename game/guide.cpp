#include "game/guide.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/fox.h"
#include "game/phases.h"
#include "game/power.h"
#include "game/scene.h"
#include "state/bindings.h"
#include "state/sceneNames.h"

namespace qh {

namespace {

constexpr double kRingStroke = 5;
constexpr double kRingMargin = 9;
constexpr double kButtonRing = 132;  // round a colour button (its face is 105 across)
constexpr double kStoneRing = 118;
constexpr double kKeyPlate = 34;
constexpr double kControlH = 46;
constexpr double kHeadScale = 0.55;
constexpr double kHeadGap = 14;

// The fox messenger's look: a white card with a black border, black writing.
void card(Group& g, double w, double h, double radius) {
    auto back = newRoundedRect(&g, 0, 0, w, h, radius);
    back->setFillColor(255, 255, 255, 235);
    back->setStrokeColor(0, 0, 0);
    back->strokeWidth = 4;
}

}  // namespace

Guide::Guide(GameScene& scene, GroupPtr layer) : scene_(scene), layer_(std::move(layer)) {
    GameState& gs = scene_.state();
    const Letterbox& lb = gs.svc.engine.letterbox();
    pointers_ = newGroup(layer_.get());

    // The line: where the player looks first, under the top bar and over the field's upper edge.
    auto panel = newGroup(layer_.get());
    panel->name = "guide line";
    panel->x = 480;
    panel->y = kLineTop;
    panel_ = panel;
    // The line is read, not pressed: what lands on it goes no further, to the field or a fox.
    panel->onTap = [](const TapEvent&) { return true; };
    panel->onTouch = [](const TouchEvent&) { return true; };
    auto text = newText(panel.get(), "", 0, 0, gs.font2.empty() ? "system" : gs.font2, kTextSize, kLineTextW, 0,
                        TextAlign::Center);
    text->setFillColor(0, 0, 0);
    text->name = "guide text";
    lineNode_ = text;

    const double top = lb.oy + 30;
    skip_ = control("guide skip", kSkip, 480, top, 120, [this] { skip(); });
    begin(Step::OneColour);
}

Guide::~Guide() {
    Engine& engine = scene_.state().svc.engine;
    for (TweenId t : pulses_) engine.tweens.cancel(t);
}

bool Guide::desktop() const {
    const std::string p = scene_.state().svc.engine.system().platformName();
    return p != "Android" && p != "iPhone OS";
}

GroupPtr Guide::control(const std::string& name, const std::string& text, double x, double y, double w,
                        std::function<void()> action) {
    GameState& gs = scene_.state();
    auto g = newGroup(layer_.get());
    g->name = name;
    g->x = x;
    g->y = y;
    card(*g, w, kControlH, 10);
    auto t = newText(g.get(), text, 0, 0, gs.font.empty() ? "system-bold" : gs.font, kControlTextSize, 0, 0,
                     TextAlign::Center);
    t->setFillColor(0, 0, 0);
    g->onTap = [this, action = std::move(action)](const TapEvent&) {
        // Behind the pause menu the guide waits with the game.
        if (!finishing_ && !scene_.state().paused) action();
        return true;
    };
    // A finger on the control is the control's: nothing under it starts or ends a touch.
    g->onTouch = [](const TouchEvent&) { return true; };
    return g;
}

void Guide::sayLine(const std::string& text) {
    lineText_ = text;
    auto panel = panel_.lock();
    auto t = lineNode_.lock();
    if (!panel || !t) return;
    t->text = text;
    GameState& gs = scene_.state();
    double w = 0, h = 0;
    t->contentSize(gs.svc.engine.metrics(), w, h);
    // The card grows with the line; the fox's head speaks it from the card's left.
    for (int i = panel->numChildren() - 1; i >= 0; --i)
        if (panel->child(i).get() != t.get()) panel->child(i)->removeSelf();
    auto back = std::make_shared<Group>();
    panel->insert(0, back);
    const double cardH = std::max(h + 24, 64.0);
    card(*back, kLineW, cardH, 8);
    panel->y = kLineTop + cardH / 2;
    lineBottom_ = kLineTop + cardH;
    t->x = (kLineW - kLineTextW) / 2 - 24;
    if (auto head = gs.shopSheet ? newImage(panel.get(), gs.shopSheet, "foxhead") : nullptr) {
        // Within the card, so that nothing of it reaches the pause button above.
        const double scale = head->height > 0 ? std::min(kHeadScale, (cardH - 8) / head->height) : kHeadScale;
        head->xScale = -scale;  // facing the line, as the messenger's head does
        head->yScale = scale;
        head->x = -kLineW / 2 + head->width * scale / 2 + kHeadGap;
    }
}

void Guide::begin(Step step) {
    step_ = step;
    held_ = between_ = false;
    clearPointers();
    if (step == Step::Stones) {
        sayLine(kStones);
        pointAtStones();
        play_ = control("guide play", kPlay, 480, lineBottom_ + 16 + kControlH / 2, 140, [this] { finish(); });
        return;
    }
    const int index = static_cast<int>(step) - 1;
    const int size = step == Step::TwoColours ? 2 : step == Step::Alone ? 2 : 1;
    sayLine(step == Step::OneColour ? kOneColour : step == Step::TwoColours ? kTwoColours : kAlone);
    auto fox = scene_.spawnFoxAt(kSpawns[index][0], kSpawns[index][1], size, kWalkMs);
    fox_ = fox;
}

void Guide::clearPointers() {
    Engine& engine = scene_.state().svc.engine;
    for (TweenId t : pulses_) engine.tweens.cancel(t);
    pulses_.clear();
    if (pointers_) pointers_->removeAll();
    pointedNr_ = 0;
    pointedCount_ = 0;
}

GroupPtr Guide::ring(double x, double y, double w, double h, double radius, const std::string& key, bool keyLeft) {
    GameState& gs = scene_.state();
    auto g = newGroup(pointers_.get());
    g->x = x;
    g->y = y;
    // Dark under light, so the ring reads on grass, snow and night alike.
    auto shadow = newRoundedRect(g.get(), 0, 0, w + 4, h + 4, radius + 2);
    shadow->setFillColor(0, 0, 0, 0);
    shadow->setStrokeColor(0, 0, 0, 200);
    shadow->strokeWidth = kRingStroke + 4;
    auto light = newRoundedRect(g.get(), 0, 0, w, h, radius);
    light->setFillColor(0, 0, 0, 0);
    light->setStrokeColor(255, 236, 90);
    light->strokeWidth = kRingStroke;
    if (!key.empty()) {
        const double pw = kKeyPlate + 11.0 * (static_cast<double>(std::max<size_t>(key.size(), 1)) - 1);
        const double px = (keyLeft ? -1 : 1) * (w / 2 + pw / 2 + 6);
        auto plate = newRoundedRect(g.get(), px, 0, pw, kKeyPlate, 7);
        plate->setFillColor(0, 0, 0, 210);
        plate->setStrokeColor(255, 236, 90);
        plate->strokeWidth = 2;
        auto t = newText(g.get(), key, px, 0, gs.font.empty() ? "system-bold" : gs.font, kKeyTextSize, 0, 0,
                         TextAlign::Center);
        t->setFillColor(255, 255, 255);
    }
    pulse(g, true);
    return g;
}

void Guide::pulse(const GroupPtr& g, bool grow) {
    if (!g || g->removed()) return;
    TweenParams p;
    p.time = kPulseMs;
    p.xScale = p.yScale = grow ? kPulseScale : 1.0;
    std::weak_ptr<Group> w = g;
    p.onComplete = [this, w, grow] {
        if (auto again = w.lock()) pulse(again, !grow);
    };
    pulses_.push_back(scene_.state().svc.engine.tweens.to(g, std::move(p)));
    // Only the running pulse of each ring is worth keeping.
    Engine& engine = scene_.state().svc.engine;
    std::erase_if(pulses_, [&engine](TweenId t) { return !engine.tweens.isRunning(t); });
}

void Guide::pointAtButton(int nr) {
    GameState& gs = scene_.state();
    for (const auto& b : scene_.buttons()) {
        if (!b.g || b.g->nr != nr) continue;
        const bool left = nr >= 5;
        // The key on the ring's inner side, towards the field, where no thumb covers it.
        const std::string key = desktop() ? controlLabel(gs.bindings.of(Button::colourName(nr)).key) : "";
        auto r = ring(b.g->xx, b.g->yy, kButtonRing, kButtonRing, 26, key, !left);
        r->name = "guide button ring";
        buttonRing_ = r;
        pointedNr_ = nr;
        return;
    }
}

void Guide::pointAtStones() {
    GameState& gs = scene_.state();
    for (PowerUps::Side side : {PowerUps::Left, PowerUps::Right}) {
        auto stone = scene_.powerUps().stone(side);
        if (!stone) continue;
        const bool left = side == PowerUps::Left;
        const std::string key =
            desktop() ? controlLabel(gs.bindings.of(left ? "powerLeft" : "powerRight").key) : "";
        auto r = ring(stone->x, stone->y, kStoneRing, kStoneRing, 40, key, !left);
        r->name = left ? "guide stone ring left" : "guide stone ring right";
    }
}

void Guide::pointAtRow(Fox& fox) {
    clearPointers();
    pointedCount_ = fox.count;
    // The row is found where it is drawn, slot by slot: wherever the row goes over its fox, the
    // ring goes with it.
    double xMin = std::numeric_limits<double>::max(), yMin = xMin;
    double xMax = -xMin, yMax = -xMin;
    struct Spot {
        double x, y;
        int n;
    };
    std::vector<Spot> spots;
    const auto& slots = fox.slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        auto frame = slots[i].frame.lock();
        if (!frame || frame->removed()) continue;
        double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
        frame->localToContent(-frame->width / 2, -frame->height / 2, ax, ay);
        frame->localToContent(frame->width / 2, frame->height / 2, bx, by);
        frame->localToContent(0, 0, cx, cy);
        xMin = std::min({xMin, ax, bx});
        xMax = std::max({xMax, ax, bx});
        yMin = std::min({yMin, ay, by});
        yMax = std::max({yMax, ay, by});
        spots.push_back({cx, std::min(ay, by), static_cast<int>(i) + 1});
    }
    if (spots.empty()) return;
    const double w = xMax - xMin + 2 * kRingMargin, h = yMax - yMin + 2 * kRingMargin;
    auto r = ring((xMin + xMax) / 2, (yMin + yMax) / 2, w, h, 10, "", false);
    r->name = "guide row ring";
    rowRing_ = r;
    GameState& gs = scene_.state();
    if (step_ == Step::TwoColours) {
        // The order, over each slot still to be cleared.
        for (const Spot& s : spots) {
            if (s.n < fox.count) continue;
            const double y = yMin - kRingMargin - 20;
            auto plate = newCircle(pointers_.get(), s.x, y, 15);
            plate->setFillColor(0, 0, 0, 210);
            plate->setStrokeColor(255, 236, 90);
            plate->strokeWidth = 2;
            auto t = newText(pointers_.get(), std::to_string(s.n), s.x, y, gs.font.empty() ? "system-bold" : gs.font,
                             kOrderTextSize, 0, 0, TextAlign::Center);
            t->setFillColor(255, 255, 255);
            t->name = "guide order";
        }
    }
    // The button the next slot needs.
    if (auto colour = fox.slotColour(fox.count))
        for (const auto& b : scene_.buttons())
            if (b.g && b.g->color == *colour) pointAtButton(b.g->nr);
}

void Guide::frame() {
    if (finishing_ || between_ || step_ == Step::Stones || step_ == Step::Done) return;
    auto fox = fox_.lock();
    if (!fox || !fox->hasDisplay()) return;
    // At the edge of its circle the fox stops and waits: nothing moves until it is stopped. It
    // is held as a Time Stop holds a fox, so the pause menu's resume leaves it standing.
    if (!held_ && fox->faza == phases::circling) {
        fox->pause();
        fox->bt = true;
        held_ = true;
        if (step_ != Step::Alone) pointAtRow(*fox);
    }
    if (!held_ || step_ == Step::Alone || fox->dead) return;
    if (fox->count != pointedCount_) {
        pointAtRow(*fox);
        return;
    }
    // The row may move over its fox (it pulses, or is put clear of an edge): the ring follows.
    if (auto r = rowRing_.lock()) {
        const auto& slots = fox->slots();
        double xMin = std::numeric_limits<double>::max(), xMax = -xMin, yMin = xMin, yMax = -xMin;
        for (const auto& s : slots) {
            auto frame = s.frame.lock();
            if (!frame || frame->removed() || !frame->visible) continue;
            double ax = 0, ay = 0, bx = 0, by = 0;
            frame->localToContent(-frame->width / 2, -frame->height / 2, ax, ay);
            frame->localToContent(frame->width / 2, frame->height / 2, bx, by);
            xMin = std::min({xMin, ax, bx});
            xMax = std::max({xMax, ax, bx});
            yMin = std::min({yMin, ay, by});
            yMax = std::max({yMax, ay, by});
        }
        if (xMax > xMin) {
            const double dx = (xMin + xMax) / 2 - r->x, dy = (yMin + yMax) / 2 - r->y;
            if (std::abs(dx) > 0.5 || std::abs(dy) > 0.5) {
                for (const auto& n : pointers_->children()) {
                    n->x += dx;
                    n->y += dy;
                }
                if (auto b = buttonRing_.lock()) {
                    b->x -= dx;  // the button's ring stays on its button
                    b->y -= dy;
                }
            }
        }
    }
}

bool Guide::press(int nr) {
    if (finishing_ || between_) return false;
    if (step_ == Step::Stones) return false;  // the colours have nothing to do here
    if (step_ == Step::Alone) return true;
    auto fox = fox_.lock();
    if (!fox || fox->dead) return false;
    const auto wanted = fox->slotColour(fox->count);
    const ButtonGroup* g = nullptr;
    for (const auto& b : scene_.buttons())
        if (b.g && b.g->nr == nr) g = b.g.get();
    if (g && wanted && g->color == *wanted) {
        if (lineText_ == kWrong) sayLine(step_ == Step::OneColour ? kOneColour : kTwoColours);
        return true;
    }
    sayLine(kWrong);
    return false;
}

void Guide::pressed() {
    if (finishing_ || between_) return;
    auto fox = fox_.lock();
    if (!fox || step_ == Step::Stones) return;
    if (fox->dead) {
        foxDown();
        return;
    }
    // One colour down: the rings move on to the next at once.
    if (held_ && step_ != Step::Alone && fox->count != pointedCount_) pointAtRow(*fox);
}

void Guide::foxDown() {
    clearPointers();
    const Step next = static_cast<Step>(static_cast<int>(step_) + 1);
    between_ = true;  // no press counts until the next fox comes
    Engine& engine = scene_.state().svc.engine;
    engine.timers.performWithDelay(
        kNextFoxMs, [this, next](const TimerEvent&) { begin(next); }, 1, scene_.lifetime());
}

void Guide::stoneFired() {
    if (step_ != Step::Stones || finishing_) return;
    clearPointers();
    sayLine(kStoneFired);
    if (auto p = play_.lock()) p->removeSelf();
    finishing_ = true;
    Engine& engine = scene_.state().svc.engine;
    engine.timers.performWithDelay(
        kStoneShowMs, [this](const TimerEvent&) { finish(); }, 1, scene_.lifetime());
}

bool Guide::onKey(const KeyEvent& e) {
    if (!e.down || step_ != Step::Stones || finishing_) return false;
    if (e.action == "pause" || e.keyName == "enter" || e.keyName == "return" || e.keyName == "space") {
        finish();
        return true;
    }
    return false;
}

void Guide::skip() { finish(); }

void Guide::toFront() {
    if (layer_) layer_->toFront();
}

void Guide::finish() {
    if (over_) return;
    over_ = finishing_ = true;
    step_ = Step::Done;
    clearPointers();
    scene_.guideDone();
}

}  // namespace qh
