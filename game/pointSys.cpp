#include "game/pointSys.h"

#include <algorithm>
#include <array>
#include <limits>

#include "state/gameState.h"
#include "engine/core/engine.h"

namespace qh {

namespace {

// Sizes of the board as the Classic and the Steampunk art have it, for a sheet that lacks the
// frame: the rest of the strip still finds its place.
constexpr double kBoardW = 358;
constexpr double kSteampunkBoardH = 366;
constexpr int kSteampunk = 2;

// The Points multiplier's levels run from 1 to 9; 10^9 and 11^9 both fit an int64_t with room
// for the multiplication below.
constexpr int kMinLevel = 1, kMaxLevel = 9;
constexpr std::array<int64_t, kMaxLevel + 1> powers(int64_t base) {
    std::array<int64_t, kMaxLevel + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxLevel; ++i) p[i] = p[i - 1] * base;
    return p;
}
constexpr auto kPow10 = powers(10);
constexpr auto kPow11 = powers(11);

int multiPointsLevel(const GameState& gs) {
    auto it = gs.powers.find("multiPoints");
    return it == gs.powers.end() ? kMinLevel : it->second.level;
}

void paint(Text& t, const Tint& c) {
    t.setFillColor(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
}

std::string timeText(int m) { return "x" + std::to_string(m); }
// The fox head's text has always begun with a blank; the clock's has not.
std::string foxText(int m) { return " x" + std::to_string(m); }

double iconAlpha(int multiplier) { return multiplier > 1 ? 1.0 : 0.5; }

}  // namespace

int64_t PointSys::value(int64_t n, int tMult, int fMult, int level) {
    // A payment never takes points away.
    if (n <= 0 || tMult <= 0 || fMult <= 0) return 0;
    const int l = std::clamp(level, kMinLevel, kMaxLevel);
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t q = 0, whole = 0;
    if (__builtin_mul_overflow(n, int64_t{tMult}, &q) || __builtin_mul_overflow(q, int64_t{fMult}, &q)) return kMax;
    // floor(q * 11^l / 10^l), split so that only a result too large to hold can overflow: the
    // remainder part stays below 10^9 * 11^9.
    if (__builtin_mul_overflow(q / kPow10[l], kPow11[l], &whole)) return kMax;
    const int64_t rest = q % kPow10[l] * kPow11[l] / kPow10[l];
    return whole > kMax - rest ? kMax : whole + rest;
}

PointSys::PointSys(GameState& gs, const GroupPtr& layer) : gs_(gs), layer_(layer) {
    Group* g = layer.get();
    scoreT_ = newImage(g, gs.sheet1, "scoreBoard");

    auto tekst = newText(g, "0", 0, 0, gs.font2, 36, 150, 36);
    tekst->anchorX = 0;  // the score grows to the right from a fixed left edge
    paint(*tekst, gs.fontColor);
    tekst_ = tekst;

    auto Fmn = newImage(g, gs.sheet1, "foxhead");
    if (Fmn) {
        Fmn->name = "foxMultiplier";
        Fmn->alpha = iconAlpha(gs.Fmnoznik);
    }
    Fmn_ = Fmn;
    auto fmn = newText(g, gs.Fmnoznik > 1 ? foxText(gs.Fmnoznik) : "", 0, 0, gs.font, 24);
    paint(*fmn, gs.fontColor);
    fmn_ = fmn;

    auto Tmn = newImage(g, gs.sheet1, "clock");
    if (Tmn) {
        Tmn->name = "clockMultiplier";
        Tmn->alpha = iconAlpha(gs.Tmnoznik);
    }
    Tmn_ = Tmn;
    auto tmn = newText(g, gs.Tmnoznik > 1 ? timeText(gs.Tmnoznik) : "", 0, 0, gs.font, 24);
    paint(*tmn, gs.fontColor);
    tmn_ = tmn;

    shownLives_ = std::max(0, gs.lifes);
    // Centred in its box: the board's heart sits just left of the box, and a left-aligned digit
    // would run into it.
    auto lifes = newText(g, std::to_string(shownLives_), 0, 0, gs.font2, 36, 100, 36, TextAlign::Center);
    paint(*lifes, gs.fontColor);
    lifes_ = lifes;

    layout();
}

PointSys::~PointSys() {
    // Removing what is already gone (the scene took its layer down first) is harmless.
    auto take = [](const auto& handle) {
        if (auto n = handle.lock()) n->removeSelf();
    };
    take(scoreT_);
    take(tekst_);
    take(Fmn_);
    take(fmn_);
    take(Tmn_);
    take(tmn_);
    take(lifes_);
    for (const auto& f : flying_) take(f);
}

PointSys::Board PointSys::board() const {
    const bool steampunk = gs_.gamestyle == kSteampunk;
    auto img = scoreT_.lock();
    // The Steampunk board is stored upright and drawn turned, so its height is its width on
    // screen.
    const double w = img ? (steampunk ? img->height : img->width) : (steampunk ? kSteampunkBoardH : kBoardW);
    // Outside Steampunk the board hugs the real bottom edge of the screen.
    const double y = steampunk ? 610 : 610 - gs_.svc.engine.letterbox().oy;
    return Board{480, y, 480 - w / 2, 480 + w / 2};
}

void PointSys::layout() {
    const bool steampunk = gs_.gamestyle == kSteampunk;
    const Board b = board();
    if (auto s = scoreT_.lock()) {
        s->x = b.x;
        s->y = b.y;
        s->rotation = steampunk ? -90 : 0;
    }
    const double textY = steampunk ? b.y : b.y - 5;
    if (auto t = tekst_.lock()) {
        t->x = b.left + 75;
        t->y = textY;
    }
    // The two icons stand beside the board, wholly on the screen however tall the window (an
    // icon is taller than the board that hugs the bottom edge), each with its multiplier above
    // it: written on the icon, the "x2" hid the fox's eyes.
    const double bottom = Letterbox::kContentH - gs_.svc.engine.letterbox().oy - kIconMargin;
    auto place = [bottom](const std::weak_ptr<Image>& icon, const std::weak_ptr<Text>& text, double x, double y) {
        auto i = icon.lock();
        const double h = i ? i->height * std::abs(i->yScale) : 0;
        if (i) {
            i->x = x;
            i->y = std::min(y, bottom - h / 2);
        }
        if (auto t = text.lock()) {
            t->x = x;
            t->anchorY = 1;
            t->y = (i ? i->y : y) - h / 2 + kMultiplierRaise;
        }
    };
    const double fx = b.left - 50, fy = b.y;
    place(Fmn_, fmn_, fx, fy);
    place(Tmn_, tmn_, b.right + 50, fy - 5);
    if (auto t = lifes_.lock()) {
        t->x = b.x + (steampunk ? 90 : 105);
        t->y = textY;
    }
}

void PointSys::floatAway(const std::shared_ptr<Text>& t, double dy, std::function<void()> then) {
    std::erase_if(flying_, [](const std::weak_ptr<Node>& f) { return f.expired(); });
    flying_.push_back(t);
    TweenParams p;
    p.time = kLandingMs;
    p.y = t->y + dy;
    p.alpha = 0.5;
    p.onComplete = std::move(then);
    gs_.svc.engine.tweens.to(t, std::move(p));
}

void PointSys::land(int64_t v, double x, double y) {
    // The value travels as a hidden text, the way the board has always counted in; the landing
    // itself runs on a timer of the same length, so that points are never lost because some
    // display object went away meanwhile (a tween of a removed object never completes).
    std::weak_ptr<Text> carrier;
    if (auto layer = layer_.lock()) {
        auto t = newText(layer.get(), std::to_string(v), x, y, gs_.font2, 36);
        t->visible = false;
        carrier = t;
        floatAway(t, kFloatDy, {});
    }
    ++inFlight_;
    LifeToken alive = life_.token();
    gs_.svc.engine.timers.performWithDelay(
        kLandingMs,
        [this, alive, v, carrier](const TimerEvent&) {
            if (alive.expired()) return;
            --inFlight_;
            // Each payment adds to the score of its own landing moment, so two payments in quick
            // succession both count.
            shown_ += v;
            if (auto t = tekst_.lock()) t->text = std::to_string(shown_);
            gs_.score = shown_;
            if (auto c = carrier.lock()) c->removeSelf();
        },
        1, life_.token());
}

int64_t PointSys::updateP(int64_t n) {
    // The multipliers of this moment count, not those at the landing.
    const int64_t v = value(n, gs_.Tmnoznik, gs_.Fmnoznik, multiPointsLevel(gs_));
    land(v, board().left + 70, 555);
    return v;
}

int64_t PointSys::skunkPoint() {
    const int64_t v = gs_.Tmnoznik > 0 ? int64_t{40} * gs_.Tmnoznik : 0;
    land(v, 420, 555);
    return v;
}

void PointSys::pulse(const std::shared_ptr<Image>& icon, Pulse& p) {
    if (!icon) return;
    auto& tweens = gs_.svc.engine.tweens;
    // A pulse that is still going would fight the new one for the icon's scale; the new one
    // starts from wherever the old one had got to.
    tweens.cancel(p.grow);
    tweens.cancel(p.shrink);
    p.shrink = 0;
    LifeToken alive = life_.token();
    std::weak_ptr<Image> handle = icon;
    TweenParams grow;
    grow.time = 200;
    grow.xScale = 1.3;
    grow.yScale = 1.5;
    grow.alpha = 1;
    grow.onComplete = [this, alive, handle, &p] {
        if (alive.expired()) return;
        p.grow = 0;
        settle(handle.lock(), p);
    };
    p.grow = tweens.to(icon, std::move(grow));
}

void PointSys::settle(const std::shared_ptr<Image>& icon, Pulse& p) {
    if (!icon) return;
    auto& tweens = gs_.svc.engine.tweens;
    tweens.cancel(p.grow);
    p.grow = 0;
    if (tweens.isRunning(p.shrink) || (icon->xScale == 1 && icon->yScale == 1)) return;
    LifeToken alive = life_.token();
    TweenParams shrink;
    shrink.time = 200;
    shrink.xScale = 1;
    shrink.yScale = 1;
    shrink.onComplete = [this, alive, &p] {
        if (!alive.expired()) p.shrink = 0;
    };
    p.shrink = tweens.to(icon, std::move(shrink));
}

void PointSys::updateTmn() {
    if (gs_.Tmnoznik < kMaxMultiplier) {
        ++gs_.Tmnoznik;
        if (auto t = tmn_.lock()) t->text = timeText(gs_.Tmnoznik);
    }
    pulse(Tmn_.lock(), tPulse_);
}

void PointSys::updateFmn() {
    if (gs_.Fmnoznik < kMaxMultiplier) {
        ++gs_.Fmnoznik;
        if (auto t = fmn_.lock()) t->text = foxText(gs_.Fmnoznik);
    }
    pulse(Fmn_.lock(), fPulse_);
}

void PointSys::resetTmn() {
    gs_.Tmnoznik = 1;
    if (auto i = Tmn_.lock()) {
        // A pulse still growing would carry the clock back to full opacity; it shrinks from
        // here instead.
        settle(i, tPulse_);
        i->alpha = 0.5;
    }
    if (auto t = tmn_.lock()) t->text.clear();
}

void PointSys::resetFmn() {
    gs_.Fmnoznik = 1;
    if (auto i = Fmn_.lock()) {
        settle(i, fPulse_);
        i->alpha = 0.5;
    }
    if (auto t = fmn_.lock()) t->text.clear();
}

void PointSys::remLife() {
    auto lt = lifes_.lock();
    if (!lt || lt->removed()) return;
    // `lifes` may go below 0 (a bear can strike after the last fox got away); the board never
    // shows less than "0".
    shownLives_ = std::max(0, shownLives_ - 1);
    lt->text = std::to_string(shownLives_);
    auto layer = layer_.lock();
    if (!layer) return;
    // A loss, and it reads as one: a red minus one, never a plain "1" that looks like a gain.
    // Beside the number rather than on it, or the two would read as one figure ("2-1" over a "2").
    auto one = newText(layer.get(), kLifeLostText, lt->x + 5 + kLifeLostDx, lt->y, gs_.font2, 32);
    one->color = kLifeLostColour;
    std::weak_ptr<Text> handle = one;
    // Up off the board into the field: the board lies on (or near) the screen's bottom edge, and
    // below it the "-1" would be cut off.
    floatAway(one, -kLifeLostRise, [handle] {
        if (auto t = handle.lock()) t->removeSelf();
    });
}

}  // namespace qh
