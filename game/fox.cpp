#include "game/fox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/core/engine.h"
#include "game/effects.h"
#include "game/feather.h"
#include "game/pointSys.h"
#include "game/symbols.h"
#include "game/transit.h"

namespace qh {

namespace {

// The body owns its fox: see the header for why the display tree is the keeper.
class FoxBody final : public Group {
public:
    std::shared_ptr<Fox> keeper;
};

constexpr double kScale = 0.4;
constexpr int64_t kWalkCycleMs = 500;
constexpr int64_t kDashExtraMs = 120;
constexpr double kEastBand = 20;  // how far below the centre line a dash may start
constexpr double kDeg = 180.0 / std::numbers::pi;
// A Classic slot: the colour square within its frame "rect", and the square's corners.
constexpr double kSlotSquareSide = 22, kSlotRadius = 5;

struct ScarfPiece {
    const char* frame;
    double x, y;
};
constexpr std::array<ScarfPiece, 6> kScarf{{{"scarf1", 21, -9},
                                             {"scarf2", 14, -10},
                                             {"scarf3", 9, -6},
                                             {"scarf4", 2, -2},
                                             {"scarf5", -4, 0},
                                             {"scarf6", -8, 1}}};

// Which scarf pieces the slots take, so that a fox's slots are its distinct colours in order:
// size 2 wears c1 c1 c1 c2 c2 c2, size 3 c1 c1 c2 c2 c3 c3.
constexpr std::array<std::array<int, 3>, 3> kSlotPieces{{{1, 0, 0}, {1, 4, 0}, {1, 3, 5}}};

// Classic's small slots; with its symbols on, the other worlds' larger ones (game/symbols.h).
bool classicLook(const GameState& gs) { return classicWorld(gs) && !wearsSymbols(gs); }

}  // namespace

Fox::Fox(Key, GameState& gs, const FoxContext& ctx)
    : RowWearer(gs, ctx.effectsLayer ? ctx.effectsLayer : ctx.rowLayer, ctx.room),
      trans(std::make_unique<Transit>(gs.svc.engine)),
      gs_(gs),
      dismissGuard_(ctx.dismissGuard) {}

Fox::~Fox() {
    // Only when the body went without rem(), with its layer: the row may still stand in its own.
    if (auto row = r.lock(); row && !row->removed()) row->removeSelf();
}

Engine& Fox::engine() const { return gs_.svc.engine; }

std::shared_ptr<Fox> Fox::create(GameState& gs, const FoxContext& ctx, double x, double y, int64_t speed) {
    auto f = std::make_shared<Fox>(Key{}, gs, ctx);
    Engine& engine = gs.svc.engine;
    f->startX = x;
    f->startY = y;
    f->speed = speed;
    f->dir = engine.random.random(1, 2);
    f->round = engine.random.random(101, 250);
    f->ofs = f->round <= 200 ? 0.03 : 0.04;

    auto b = std::make_shared<FoxBody>();
    b->keeper = f;
    if (ctx.foxLayer) ctx.foxLayer->insert(b);
    f->fox = b;
    auto row = newGroup(ctx.rowLayer.get());
    f->placeRowAt(*row, x, y);
    f->r = row;

    auto s = newSprite(b.get(), engine.sprites, gs.sheet,
                       {{"walking", {"fox1", "fox2", "fox3", "fox2"}, kWalkCycleMs, 0},
                        poofSequence(kFoxPoofMs, kFoxPoofLoops)});
    f->img = s;
    b->x = x;
    b->y = y;
    s->play();
    f->face(*b, gs.sX, gs.sY);

    // Where the straight walk from the spawn point meets the circle.
    f->angle = std::atan2(y - gs.sY, x - gs.sX);
    const double px = gs.sX + std::cos(f->angle) * f->round, py = gs.sY + std::sin(f->angle) * f->round;
    f->move(b, px, py, speed, [](Fox& self) { self.step(); });
    b->xScale = b->yScale = kScale;
    return f;
}

void Fox::face(Group& b, double x, double y) const { b.rotation = std::atan2(y - b.y, x - b.x) * kDeg; }

void Fox::move(const GroupPtr& b, double x, double y, int64_t time, std::function<void(Fox&)> then) {
    TweenParams p;
    p.time = time;
    p.x = x;
    p.y = y;
    std::weak_ptr<Fox> w = weak_from_this();
    p.onComplete = [w, then = std::move(then)] {
        if (auto self = w.lock(); self && then) then(*self);
    };
    trans->add(b, std::move(p));
}

int Fox::sense() const {
    // Fixed by where the fox came from, so that every fox reaches the east side the short way:
    // from the upper right over the top, from the lower right under the bottom.
    if (startX + 120 > gs_.sX && startY < gs_.sY) return 1;
    if (startX + 120 > gs_.sX && startY > gs_.sY) return -1;
    return dir == 2 ? 1 : -1;
}

void Fox::step() {
    auto b = body();
    if (!b) return;
    faza = phases::circling;
    angle += sense() * ofs;
    const double dx = gs_.sX + std::cos(angle) * round, dy = gs_.sY + std::sin(angle) * round;
    face(*b, dx, dy);
    move(b, dx, dy, kStepMs, [](Fox& self) {
        if (self.faza == phases::circling) self.step();
    });
    if (dx > gs_.sX && dy > gs_.sY && dy < gs_.sY + kEastBand) dash();
}

void Fox::dash() {
    auto b = body();
    if (!b) return;
    faza = phases::dash;
    const int64_t time = round + kDashExtraMs;
    face(*b, gs_.sX, gs_.sY);
    if (gs_.megaChickenT.empty()) {
        move(b, gs_.sX, gs_.sY, time, [](Fox& self) { self.escape(); });
    } else {
        move(b, gs_.sX + kGuardPointDx, gs_.sY, time, [](Fox& self) { self.atGuardPoint(); });
    }
}

void Fox::atGuardPoint() {
    if (gs_.megaChickenT.empty()) {
        // The last guard hen was used up while this fox was on its way: nothing stops it any
        // more, so it grabs its hen. Standing here for good would leave a fox nobody can lose to.
        escape();
        return;
    }
    auto self = shared_from_this();
    if (aimed) {
        dead = true;
        gs_.toKill = 0;
        aimed = false;
        faza = phases::escape;
    }
    auto hen = gs_.megaChickenT.back();
    gs_.megaChickenT.pop_back();
    if (dismissGuard_) dismissGuard_(hen);
    if (gs_.points) gs_.points->updateP(size);
    rem();
}

void Fox::escape() {
    auto b = body();
    if (!b) return;
    auto self = shared_from_this();
    faza = phases::escape;
    if (aimed) {
        gs_.toKill = 0;
        aimed = false;
    }
    // After the last life the field is being cleared: no more feathers, straight to the edge.
    const bool effects = !pof && !gs_.koniec;
    double y = b->y;
    Group* fx = this->effects();
    if (effects) {
        if (fx) createFeathers(gs_, *fx);
        y = b->y + engine().random.random(400) - 200;
    }
    b->rotation = 0;
    // With its hen it is past saving: taps no longer reach it, and its row says so at once.
    fadeRow();
    move(b, kFieldW, y, kEscapeMs, [](Fox& s) { s.takeLife(); });
    if (effects && fx) trail_ = featherTrail(gs_, std::static_pointer_cast<Group>(fx->shared_from_this()), fox);
    pof = true;
}

void Fox::takeLife() {
    auto self = shared_from_this();
    --gs_.lifes;
    if (gs_.points) gs_.points->remLife();
    if (gs_.lifes <= 0) gs_.koniec = true;
    // The colour-blind achievements are for games in which no fox of that size got away.
    if (size == 1) gs_.ColorBlind = false;
    if (size == 2) gs_.ColorBlinder = false;
    if (size == 3) gs_.ColorBlinderer = false;
    rem();
}

void Fox::makeScarf(const std::vector<std::string>& colours) {
    scarfC = colours;
    auto b = body();
    if (!b) return;
    if (auto old = scarf_.lock()) old->removeSelf();
    auto g = newGroup(nullptr);
    const bool hidden = gs_.gamestyle.value_or(1) == 4;  // Cemetery shows the colours on the row only
    for (size_t i = 0; i < kScarf.size(); ++i) {
        auto piece = newImage(g.get(), gs_.sheet, kScarf[i].frame);
        if (!piece) continue;
        piece->x = kScarf[i].x;
        piece->y = kScarf[i].y;
        piece->rotation = -90;
        piece->xScale = piece->yScale = 0.5;
        if (i < colours.size())
            if (auto c = gs_.colors.find(colours[i]); c != gs_.colors.end()) piece->fill = tintColor(c->second, 255);
        piece->visible = !hidden;
    }
    b->insert(std::min(1, b->numChildren()), g);
    scarf_ = g;
}

void Fox::makeRect(int n) {
    size = std::clamp(n, 1, 3);
    auto row = r.lock();
    if (!row) return;
    const bool classic = classicLook(gs_);
    const double k = classic ? 1 : 1.4, base = classic ? 25 : 50;
    SlotLook look;
    look.frameScale = k;
    look.squareSide = kSlotSquareSide * k;
    look.radius = kSlotRadius * k;
    look.iconScale = 0.35;
    look.poof = poofs::foxSlot;
    row_.restart(look);
    for (int i = 1; i <= size; ++i) {
        const double x = k * (base + 25 * (i - 1) - 50), y = -50;
        const size_t piece = static_cast<size_t>(kSlotPieces[static_cast<size_t>(size - 1)][static_cast<size_t>(i - 1)]);
        row_.add(*row, x, y, piece <= scarfC.size() ? scarfC[piece - 1] : std::string());
    }
    engine().tweens.cancel(follow_);
    if (auto b = body()) placeRowAt(*row, b->x, b->y);
    follow();
}

void Fox::placeRowAt(Group& row, double x, double y) {
    const RowPlace p = row_.place(x, y, kRowPulseMax);
    row_.point(row, p, x, y);
    row.x = p.x;
    row.y = p.y;
}

void Fox::fadeRow() {
    unhittable_ = true;
    if (auto row = r.lock()) row_.fade(*row);
}

void Fox::follow() {
    auto row = r.lock();
    auto b = body();
    if (!row || row->removed() || !b) return;
    std::weak_ptr<Fox> w = weak_from_this();
    TweenParams p = row_.followStep(*row, *b, kFollowMs, kRowPulseMax, [w] {
        if (auto self = w.lock()) self->follow();
    });
    follow_ = engine().tweens.to(row, std::move(p));
}

void Fox::pulse(bool shrink) {
    auto row = r.lock();
    if (!row || row->removed()) return;
    TweenParams p;
    p.time = kPulseMs;
    p.xScale = p.yScale = shrink ? 0.9 : 1.1;
    std::weak_ptr<Fox> w = weak_from_this();
    p.onComplete = [w, shrink] {
        if (auto self = w.lock()) self->pulse(!shrink);
    };
    pulse_ = engine().tweens.to(row, std::move(p));
}

bool Fox::checkC(int n, const Tint& colour) const {
    if (gs_.frenzyMode) return true;
    if (r.expired()) return false;
    auto c = slotColour(n);
    return c && *c == colour;
}

void Fox::zgas(const Tint& colour) {
    auto row = r.lock();
    // A fox without a row (poofing, removed) has nothing to clear: the tap is a miss. So is one
    // past its last slot, which Frenzy's "every colour matches" would otherwise count.
    const bool slotThere = row && !row->removed() && row_.has(count);
    if (slotThere && checkC(count, colour)) {
        row_.clear(*row, count, colour, body());
        if (count == 1) pulse(true);
        ++count;
    } else {
        gs_.flawless = false;
    }
    if (count == size + 1) dead = true;
}

void Fox::pause() {
    auto s = img.lock();
    if (!trans || !s) return;
    s->pause();
    trans->pauseAll();
}

void Fox::play() {
    auto s = img.lock();
    if (!trans || !s) return;
    s->play();
    // A poofing fox stays where it vanishes: the end of a pause or a Time Stop must not carry
    // the smoke on along the path.
    if (!poofing_) trans->resumeAll();
}

void Fox::spierdalac() {
    if (poofing_) return;  // already going, 800 ms at most
    auto b = body();
    if (!b) return;
    auto self = shared_from_this();
    trans->cancelAll();  // also ends a pause or a Time Stop's hold
    fadeRow();  // every tap goes to the bear now
    if (auto s = img.lock()) s->play();
    const double x = b->x < gs_.sX ? 0 : kFieldW;
    const double y = engine().random.random(1, static_cast<int>(kFieldH));
    face(*b, x, y);
    move(b, x, y, kFleeMs, [](Fox& s) { s.rem1(); });
}

void Fox::dropRow() {
    engine().tweens.cancel(follow_);
    engine().tweens.cancel(pulse_);
    follow_ = pulse_ = 0;
    if (auto row = r.lock()) row->removeSelf();
    r.reset();
}

void Fox::rem1() {
    auto b = body();
    if (!b || poofing_) return;
    auto self = shared_from_this();
    poofing_ = true;
    if (auto s = img.lock()) {
        s->setSequence("poof");
        s->fill = Color{};
        s->play();
    }
    if (trans->goingOn() > 0) trans->pauseAll();
    if (auto scarf = scarf_.lock()) scarf->removeSelf();
    dropRow();
    aimed = false;
    std::weak_ptr<Fox> w = weak_from_this();
    engine().timers.performWithDelay(
        kFoxPoofMs * kFoxPoofLoops,
        [w](const TimerEvent&) {
            if (auto f = w.lock()) f->rem();
        },
        1, std::weak_ptr<Group>(b));
}

void Fox::rem() {
    auto self = shared_from_this();
    dropRow();
    trans->cancelAll();
    engine().timers.cancel(trail_);
    trail_ = 0;
    if (auto s = img.lock()) s->removeSelf();
    img.reset();
    scarf_.reset();
    // Last: the body may hold the last reference but this call's own.
    if (auto b = fox.lock()) b->removeSelf();
    fox.reset();
}

}  // namespace qh
