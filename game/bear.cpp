#include "game/bear.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/engine.h"
#include "game/effects.h"
#include "game/pointSys.h"
#include "game/symbols.h"
#include "game/transit.h"

namespace qh {

namespace {

// The body owns its bear: see the header for why the display tree is the keeper.
class BearBody final : public Group {
public:
    std::shared_ptr<Bear> keeper;
};

constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kSlotX0 = -75, kSlotDx = 25, kSlotY = -75;
constexpr double kIconScale = 0.25;
constexpr int kSteampunk = 2;

int world(const GameState& gs) { return gs.gamestyle.value_or(1); }

}  // namespace

Bear::Bear(Key, GameState& gs, const BearContext& ctx)
    : RowWearer(gs, ctx.effectsLayer ? ctx.effectsLayer : ctx.rowLayer, ctx.room),
      transitionStash(std::make_unique<Transit>(gs.svc.engine)),
      gs_(gs) {}

Bear::~Bear() {
    // Only when the body went with its layer, without rem(): the row stands in a layer of its own.
    if (auto row = r.lock(); row && !row->removed()) row->removeSelf();
    engine().timers.cancel(stand_);
}

Engine& Bear::engine() const { return gs_.svc.engine; }

void Bear::q(double d, double& x, double& y) const {
    const double a = std::atan2(startY - gs_.sY, startX - gs_.sX);
    x = gs_.sX + std::cos(a) * d;
    y = gs_.sY + std::sin(a) * d;
}

std::shared_ptr<Bear> Bear::create(GameState& gs, const BearContext& ctx, double x, double y, int64_t walkTime,
                                   const std::vector<std::string>& colours, int size) {
    auto bear = std::make_shared<Bear>(Key{}, gs, ctx);
    Engine& engine = gs.svc.engine;
    bear->startX = x;
    bear->startY = y;
    bear->walkTime = walkTime;
    bear->colours = colours;
    bear->size = std::clamp(size, kMinSize, kMaxSize);

    auto b = std::make_shared<BearBody>();
    b->keeper = bear;
    if (ctx.bearLayer) ctx.bearLayer->insert(b);
    bear->disp = b;

    // Steampunk's bear is one picture stored lying on its side: no walk cycle, no confused face.
    const bool steampunk = world(gs) == kSteampunk;
    std::vector<NamedSequence> seqs;
    if (steampunk) {
        seqs = {{"walk", {"bear1"}, kWalkCycleMs, 0}, {"conf", {"bear1"}, kConfCycleMs, 0}};
    } else {
        seqs = {{"walk", {"bear1", "bear2", "bear3", "bear2"}, kWalkCycleMs, 0},
                {"conf", {"ConfusedBear"}, kConfCycleMs, 0}};
    }
    auto s = newSprite(b.get(), engine.sprites, gs.sheet1, seqs);
    bear->img = s;
    if (s) {
        if (steampunk) s->rotation = -90;
        s->setSequence("walk");
        s->play();
    }
    b->xScale = b->yScale = kScale;
    b->x = x;
    b->y = y;

    // The art faces down at rotation 0. Every move runs along one line, so it is set only here.
    double qx = 0, qy = 0;
    bear->q(kArriveD, qx, qy);
    b->rotation = std::atan2(qy - y, qx - x) * kDeg - 90;

    auto row = newGroup(ctx.rowLayer.get());
    bear->r = row;
    bear->makeRow();
    const RowPlace at = bear->row_.place(x, y);
    bear->row_.point(*row, at, x, y);
    row->x = at.x;
    row->y = at.y;
    bear->follow();

    const int64_t time = walkTime + engine.random.random(400) - 200;
    bear->moveTo(kArriveD, time, Easing::Linear, &Bear::arrived);
    return bear;
}

void Bear::makeRow() {
    auto row = r.lock();
    if (!row) return;
    SlotLook look;
    look.iconScale = kIconScale;
    look.poof = poofs::bearSlot;
    row_.restart(look);
    for (int i = 1; i <= size; ++i) {
        const std::string name = static_cast<size_t>(i) <= colours.size() ? colours[static_cast<size_t>(i - 1)] : "";
        row_.add(*row, kSlotX0 + kSlotDx * (i - 1), kSlotY, name);
    }
}

void Bear::follow() {
    auto row = r.lock();
    auto b = body();
    if (!row || row->removed() || !b || gs_.koniec) return;
    std::weak_ptr<Bear> w = weak_from_this();
    TweenParams p = row_.followStep(*row, *b, kFollowMs, 1, [w] {
        if (auto self = w.lock()) self->follow();
    });
    transitionStash->add(row, std::move(p));
}

void Bear::moveTo(double d, int64_t time, Easing easing, void (Bear::*then)()) {
    auto b = body();
    if (!b) return;
    TweenParams p;
    p.time = std::max<int64_t>(time, 1);
    p.transition = easing;
    double x = 0, y = 0;
    q(d, x, y);
    p.x = x;
    p.y = y;
    std::weak_ptr<Bear> w = weak_from_this();
    p.onComplete = [w, then] {
        if (auto self = w.lock()) ((*self).*then)();
    };
    transitionStash->add(b, std::move(p));
}

void Bear::arrived() {
    if (dead) return;
    phase_ = Phase::Standing;
    if (auto s = img.lock()) s->pause();
    std::weak_ptr<Bear> w = weak_from_this();
    stand_ = engine().timers.performWithDelay(
        kStandMs,
        [w](const TimerEvent&) {
            if (auto self = w.lock()) {
                self->stand_ = 0;
                self->lunge();
            }
        },
        1, std::weak_ptr<Group>(disp));
    // Paused before the walk-in ended (a tween already finishing on that frame): the stand waits too.
    if (paused_) engine().timers.pause(stand_);
}

void Bear::lunge() {
    if (dead || !body()) return;
    phase_ = Phase::Lunging;
    if (auto s = img.lock()) s->setSequence("walk");  // rewound and left on its first frame
    const int64_t time = walkTime / 10 + engine().random.random(200) - 100;
    moveTo(kLungeD, time, Easing::InExpo, &Bear::struck);
}

void Bear::struck() {
    auto self = shared_from_this();
    if (auto s = img.lock()) {
        s->setSequence("conf");
        s->play();
    }
    --gs_.lifes;
    if (gs_.points) gs_.points->remLife();
    if (dead || gs_.koniec) return;
    if (gs_.paused || paused_) {
        // The game stood still on the very frame the lunge landed: the back-off comes with the
        // resume rather than never, which would leave a bear standing at the door for good.
        backOffDue_ = true;
        return;
    }
    backOff();
}

void Bear::backOff() {
    if (dead || gs_.koniec || !body()) return;
    phase_ = Phase::BackingOff;
    const int64_t time = walkTime / 10 - 200 + engine().random.random(200);
    moveTo(kBackOffD, time, Easing::Linear, &Bear::lunge);
}

bool Bear::checkC(int n, const Tint& colour) const {
    if (gs_.frenzyMode) return true;
    auto c = slotColour(n);
    return c && *c == colour;
}

bool Bear::zgas(const Tint& colour) {
    auto row = r.lock();
    // Frenzy matches every colour, so a slot number past the row must not count as a hit.
    if (dead || !row || row->removed() || !row_.has(count)) return false;
    if (!checkC(count, colour)) return false;
    auto self = shared_from_this();
    row_.clear(*row, count, colour, body());
    ++count;
    if (count == size + 1) {
        dead = true;
        killed();
        return true;
    }
    return false;
}

void Bear::resumeRoundTimers() {
    engine().timers.resume(gs_.foxTimer);
    engine().timers.resume(gs_.levelTimer);
}

void Bear::killed() {
    if (phase_ == Phase::Dying || phase_ == Phase::Poofed || phase_ == Phase::Gone) return;
    auto self = shared_from_this();
    resumeRoundTimers();
    transitionStash->cancelAll(false, true);
    engine().timers.cancel(stand_);
    stand_ = 0;
    dead = true;
    phase_ = Phase::Dying;
    if (auto b = body(); b) {
        if (Group* fx = effects()) {
            double cx = 0, cy = 0, x = 0, y = 0;
            b->localToContent(0, 0, cx, cy);
            fx->contentToLocal(cx, cy, x, y);
            bearKillPoofs(engine(), gs_.sheet, std::static_pointer_cast<Group>(fx->shared_from_this()), x, y);
        }
    }
    std::weak_ptr<Bear> w = weak_from_this();
    engine().timers.performWithDelay(
        kRemoveAfterDeathMs,
        [w](const TimerEvent&) {
            if (auto b = w.lock()) b->rem();
        },
        1, std::weak_ptr<Group>(disp));
}

void Bear::rem1() {
    if (phase_ == Phase::Poofed || phase_ == Phase::Gone) return;
    auto self = shared_from_this();
    if (auto b = body(); b) {
        if (Group* fx = effects()) {
            double cx = 0, cy = 0, x = 0, y = 0;
            b->localToContent(0, 0, cx, cy);
            fx->contentToLocal(cx, cy, x, y);
            poof(engine(), gs_.sheet, *fx, x, y, poofs::bearNuke);
        }
    }
    resumeRoundTimers();
    transitionStash->cancelAll(false, true);
    engine().timers.cancel(stand_);
    stand_ = 0;
    dead = true;
    phase_ = Phase::Poofed;
    rem();
}

void Bear::rem() {
    auto self = shared_from_this();
    transitionStash->cancelAll(false, true);
    engine().timers.cancel(stand_);
    stand_ = 0;
    row_.drop();
    if (auto row = r.lock()) {
        row->removeAll();
        row->removeSelf();
    }
    r.reset();
    img.reset();
    phase_ = Phase::Gone;
    // Last: the body holds the last reference but this call's own.
    if (auto b = disp.lock()) {
        b->removeAll();
        b->removeSelf();
    }
    disp.reset();
}

void Bear::pause() {
    if (paused_ || !body()) return;
    paused_ = true;
    transitionStash->pauseAll();
    if (stand_) engine().timers.pause(stand_);
    if (auto s = img.lock()) {
        animWasPlaying_ = s->isPlaying();
        s->pause();
    }
}

void Bear::resume() {
    if (!body()) return;
    if (paused_) {
        paused_ = false;
        transitionStash->resumeAll();
        if (stand_) engine().timers.resume(stand_);
        // Only what was moving before: a standing bear stays still, a lunging one on its first frame.
        if (auto s = img.lock(); s && animWasPlaying_) s->play();
    }
    if (backOffDue_) {
        backOffDue_ = false;
        backOff();
    }
}

}  // namespace qh
