#include "game/goose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/engine.h"
#include "game/transit.h"

namespace qh {

Goose::Point Goose::offset(int n) {
    if (n <= 0) return {0, 0};
    const int pair = (n + 1) / 2;          // 1, 1, 2, 2, 3, 3, ...
    const bool firstOfPair = n % 2 == 1;
    const double dx = 50 + 70 * (pair - 1);
    const double dy = 50 * std::ldexp(1.0, pair - 1);
    // The first pair opens on the right, every later one on the left.
    const bool right = pair == 1 ? firstOfPair : !firstOfPair;
    return {right ? dx : -dx, -dy};
}

std::vector<Goose::Point> Goose::formation(int amount) {
    std::vector<Point> v;
    for (int n = 0; n < amount; ++n) v.push_back(offset(n));
    return v;
}

Goose::Point Goose::centreOffset(int amount) {
    const auto v = formation(std::max(amount, 1));
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (const Point& p : v) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {(x0 + x1) / 2, (y0 + y1) / 2};
}

int Goose::formationsAt(int level) { return level >= 5 ? 2 : 1; }

int64_t Goose::flightTimeAt(int level) {
    return level >= 5 ? 8000 - 200 * static_cast<int64_t>(level) : 8000 - 500 * static_cast<int64_t>(level);
}

Goose::Goose(Key, GameState& gs) : transitionStash(std::make_unique<Transit>(gs.svc.engine)), gs_(gs) {}

Goose::~Goose() {
    // Dropped without `rem` (the list cleared at the end of a game): the geese go with the record.
    if (disp && !disp->removed()) disp->removeSelf();
}

std::shared_ptr<Goose> Goose::create(GameState& gs, Group* layer, double x, double y, int amount, int64_t time) {
    auto g = std::make_shared<Goose>(Key{}, gs);
    Engine& engine = gs.svc.engine;
    g->amount = std::max(amount, 1);
    g->time = time;
    g->start = {x, y};
    // A formation that starts left of the middle crosses to the right, any other to the left.
    g->destination = {x < kFieldW / 2 ? kFieldW + kOffEdge : -kOffEdge, y};

    // The group's origin is the formation's centre, so that turning it turns the V about its
    // middle and its position is what the sweep measures against.
    const Point c = centreOffset(g->amount);
    g->disp = newGroup(layer);
    g->disp->x = x + c.x;
    g->disp->y = y + c.y;
    for (const Point& p : formation(g->amount)) {
        auto s = newSprite(g->disp.get(), engine.sprites, gs.sheet1, {{"fly", {"goose1", "goose2"}, kWingBeatMs, 0}});
        if (!s) continue;
        s->x = p.x - c.x;
        s->y = p.y - c.y;
        s->play();
        g->geese_.push_back(s);
    }

    // The art faces down (heading 90 degrees), so the turn is the heading less 90.
    const double heading =
        std::atan2(g->destination.y - y, g->destination.x - x) * 180.0 / std::numbers::pi;
    g->disp->rotation = heading - 90;

    // Two tweens of one duration, x and y apart; the end of the x one ends the flight.
    std::weak_ptr<Goose> weak = g;
    TweenParams px;
    px.time = time;
    px.transition = Easing::Linear;
    px.x = g->destination.x;
    px.onComplete = [weak] {
        if (auto self = weak.lock()) self->rem();
    };
    TweenParams py;
    py.time = time;
    py.transition = Easing::Linear;
    py.y = g->destination.y;
    g->transitionStash->add(g->disp, std::move(px));
    g->transitionStash->add(g->disp, std::move(py));
    return g;
}

void Goose::pause() {
    if (removed_ || paused_) return;
    paused_ = true;
    transitionStash->pauseAll();
    for (const auto& w : geese_)
        if (auto s = w.lock()) s->pause();
}

void Goose::resume() {
    if (removed_ || !paused_) return;
    paused_ = false;
    transitionStash->resumeAll();
    for (const auto& w : geese_)
        if (auto s = w.lock()) s->play();
}

void Goose::rem() {
    if (removed_) return;
    removed_ = true;
    // Held until the end: taking the entry out of the list may drop the last other owner.
    auto self = shared_from_this();
    transitionStash->cancelAll(false, true);
    for (const auto& w : geese_)
        if (auto s = w.lock()) {
            s->pause();
            s->removeSelf();
        }
    geese_.clear();
    if (disp && !disp->removed()) disp->removeSelf();
    auto& list = gs_.gooses;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const std::shared_ptr<Goose>& p) { return p.get() == this; }),
               list.end());
}

std::optional<Goose::Point> Goose::position() const {
    if (removed_ || !disp || disp->removed()) return std::nullopt;
    return Point{disp->x, disp->y};
}

bool Goose::reaches(double x, double y) const {
    const auto at = position();
    if (!at) return false;
    return x > at->x - kReachX && x < at->x + kReachX && y > at->y - kReachY && y < at->y + kReachY;
}

std::vector<SpritePtr> Goose::geese() const {
    std::vector<SpritePtr> v;
    for (const auto& w : geese_)
        if (auto s = w.lock(); s && !s->removed()) v.push_back(s);
    return v;
}

}  // namespace qh
