/*
 * Drives one skunk by a chain of callbacks. create starts the blink, the blink's end calls
 * startWalk, the walk tween's end calls step, and each step's tween calls step again until stop
 * sets `dead` and cancels the group. A repeating timer begun with the walk drops a cloud and a
 * skull. Walking and circling run in `transitionStash` and the swelling in `animStash`, so one can
 * halt while the other goes on. The callbacks hold the skunk weakly and lock it first, so one that
 * comes late does nothing.
 */
#include "game/skunk.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/engine.h"
#include "game/stink.h"
#include "game/effects.h"
#include "game/pointSys.h"
#include "game/transit.h"
#include "state/achiev.h"

namespace qh {

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// The effects group owns its skunk: see the header for why.
class SkunkClouds final : public Group {
public:
    // The one strong link between the two: `disp` points back weakly, since two strong links would
    // keep group and skunk alive for ever.
    std::shared_ptr<Skunk> keeper;
};

struct Milestone {
    int count;
    const char* key;
};
constexpr Milestone kMilestones[] = {
    {5, "Stinker"}, {8, "SuperStinker"}, {10, "MegaSuperStinker"}, {15, "UltraMegaSuperStinker"}};

}  // namespace

Skunk::Skunk(Key, GameState& gs)
    : transitionStash(std::make_unique<Transit>(gs.svc.engine)),
      animStash(std::make_unique<Transit>(gs.svc.engine)),
      gs_(gs) {}

Skunk::~Skunk() {
    // After stop or del the follower and timer ids are already 0, so this matters for a skunk
    // dropped while still on the field.
    Engine& e = engine();
    if (follower_) e.enterFrame.remove(follower_);
    if (timer) e.timers.cancel(timer);
    if (auto h = hit_.lock()) h->removeSelf();
}

Engine& Skunk::engine() const { return gs_.svc.engine; }

std::shared_ptr<Skunk> Skunk::create(GameState& gs, const GroupPtr& layer, const GroupPtr& cloudLayer) {
    Engine& e = gs.svc.engine;
    auto s = std::make_shared<Skunk>(Key{}, gs);

    // Corner, radius and sense come from the game's generator in this order; another draw in
    // between would shift the ones after it.
    const Corner c = kCorners[static_cast<size_t>(e.random.random(0, 3))];
    auto sprite = newSprite(layer.get(), e.sprites, gs.sheet1,
                            {{"walking", {"skunk1", "skunk2", "skunk3", "skunk2"}, kWalkCycleMs, 0},
                             {"blink", {"skunkh1", "skunkh2"}, kBlinkCycleMs, 2}});
    sprite->name = "skunk";
    sprite->x = c.x;
    sprite->y = c.y;
    s->img = sprite;

    auto fx = std::make_shared<SkunkClouds>();
    fx->keeper = s;
    // Without a cloud layer nothing holds the group once create returns: `disp` expires, no clouds
    // are drawn, and only the caller keeps the skunk alive.
    if (cloudLayer) cloudLayer->insert(fx);
    s->disp = fx;

    auto hit = newCircle(layer.get(), c.x, c.y, kHitRadius);
    hit->visible = false;
    hit->isHitTestable = true;
    std::weak_ptr<Skunk> weak = s;
    hit->onTap = [weak](const TapEvent&) {
        auto self = weak.lock();
        return self && self->kill();
    };
    s->hit_ = hit;
    // The circle is the skunk's reach for a finger, wherever its tweens have put it this frame.
    s->follower_ = e.enterFrame.add([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto h = self->hit_.lock();
        auto body = self->img.lock();
        if (h && body) {
            h->x = body->x;
            h->y = body->y;
        }
    });

    s->r = e.random.random(kMinR, kMaxR);
    s->sense_ = e.random.random(0, 1) == 0 ? 1 : -1;
    // The entry point lies on the line from the centre (sX, sY) to the corner, r away from the
    // centre, and `angle` starts there so that the first step goes on round from it.
    s->angle = std::atan2(c.y - gs.sY, c.x - gs.sX);
    s->px_ = gs.sX + std::cos(s->angle) * s->r;
    s->py_ = gs.sY + std::sin(s->angle) * s->r;
    s->ti = kWalkMs;

    s->face(*sprite, gs.sX, gs.sY);
    sprite->onSprite = [weak](const SpriteEvent& ev) {
        if (ev.phase != SpriteEvent::Phase::Ended || ev.sequence != "blink") return;
        auto self = weak.lock();
        if (!self || self->dead) return;
        // A blink that ends behind the pause menu would leave the skunk in its corner for good;
        // it starts walking when the game goes on instead.
        if (self->gs_.paused) {
            self->walkPending_ = true;
            return;
        }
        self->startWalk();
    };
    sprite->setSequence("blink");
    sprite->play();
    return s;
}

void Skunk::face(Node& n, double x, double y) const {
    // The picture looks down the screen at rotation 0, hence the -90: a target straight below
    // gives 90 - 90 = 0, one to the right 0 - 90 = -90.
    n.rotation = std::atan2(y - n.y, x - n.x) * kDeg - 90;
}

void Skunk::startWalk() {
    auto body = img.lock();
    // walking_ is never cleared, so a second call cannot start another tween or another stink
    // timer.
    if (!body || walking_ || dead) return;
    walking_ = true;
    walkPending_ = false;
    body->setSequence("walking");
    body->play();
    // Shift before facing, because face measures from where the body stands: from the first corner
    // (185, 85) the walk begins at (145, 45).
    body->translate(-kWalkShift, -kWalkShift);
    body->xScale = body->yScale = kWalkScale;
    face(*body, px_, py_);
    std::weak_ptr<Skunk> weak = weak_from_this();
    TweenParams p;
    p.time = ti;
    p.x = px_;
    p.y = py_;
    p.onComplete = [weak] {
        if (auto self = weak.lock()) self->step();
    };
    transitionStash->add(body, std::move(p));
    timer = engine().timers.performWithDelay(
        kStinkMs,
        [weak](const TimerEvent&) {
            if (auto self = weak.lock()) self->stink();
        },
        0, life_.token());
}

void Skunk::step() {
    auto body = img.lock();
    if (!body || dead) return;
    faza = phases::circling;
    // 0.07 radians a step makes a full round in about 90 steps, some 1.35 s at 15 ms each; at
    // radius 100 a step covers about 7 units.
    angle += sense_ * kStepAngle;
    const double tx = gs_.sX + std::cos(angle) * r;
    const double ty = gs_.sY + std::sin(angle) * r;
    face(*body, tx, ty);
    std::weak_ptr<Skunk> weak = weak_from_this();
    TweenParams p;
    p.time = ti;
    p.x = tx;
    p.y = ty;
    p.onComplete = [weak] {
        if (auto self = weak.lock()) self->step();
    };
    transitionStash->add(body, std::move(p));
    ti = kStepMs;  // only the first circling step is slow
}

void Skunk::stink() {
    auto body = img.lock();
    if (!body || body->removed() || frozen) return;
    toxic(body->x, body->y);
}

void Skunk::toxic(double x, double y) {
    // A cloud that falls due while the game is paused is skipped, not made up for later.
    if (gs_.paused) return;
    auto fx = disp.lock();
    if (!fx) return;
    stink::toxic(gs_, *fx, *animStash, x, y, time);
    makeItLaugh(x, y);
}

void Skunk::makeItLaugh(double x, double y) {
    if (gs_.paused) return;
    auto fx = disp.lock();
    if (!fx) return;
    stink::skull(gs_, *fx, *animStash, x, y, time);
}

void Skunk::playNote(int nr, int channel) {
    auto it = gs_.soundStash.find(std::to_string(nr));
    // A note with no entry, or with a zero handle, is silently left out.
    if (it == gs_.soundStash.end() || it->second == 0) return;
    PlayOptions o;
    o.channel = channel;
    engine().audio().play(it->second, o);
}

bool Skunk::kill() {
    if (gs_.paused || dead) return false;
    auto self = shared_from_this();
    Engine& e = engine();
    // The notes are looks only: they come from the cosmetic generator.
    playNote(e.cosmetic.random(1, 8), kKillChannel1);
    const int second = e.cosmetic.random(1, 8);
    std::weak_ptr<Skunk> weak = self;
    e.timers.performWithDelay(
        kNoteGapMs,
        [weak, second](const TimerEvent&) {
            if (auto s = weak.lock()) s->playNote(second, kKillChannel2);
        },
        1, life_.token());

    stop();

    ++gs_.scounter;
    // The count rises by one per tap and is compared for equality, so 5 shows "Stinker" and 6 and
    // 7 show nothing.
    for (const auto& m : kMilestones)
        if (gs_.scounter == m.count) showAchiev(gs_, m.key);

    if (!gs_.muted) {
        // The run is three rising notes at 100, 200 and 300 ms. Starting at 6 at most keeps the
        // last one within 1 to 8: n = 6 plays 6, 7, 8.
        const int n = e.cosmetic.random(1, 6);
        for (int i = 0; i < 3; ++i) {
            e.timers.performWithDelay(
                kNoteGapMs * (i + 1),
                [weak, note = n + i](const TimerEvent&) {
                    if (auto s = weak.lock()) s->playNote(note, 0);
                },
                1, life_.token());
        }
    }
    return true;
}

void Skunk::dropHit() {
    if (auto h = hit_.lock()) h->removeSelf();
    hit_.reset();
    if (follower_) engine().enterFrame.remove(follower_);
    follower_ = 0;
}

void Skunk::stop(bool noScore, bool withPoof) {
    if (dead) return;
    // Holds the record through the call, as del takes it off `skunks`, which may be its last owner
    // but for the effects group.
    auto self = shared_from_this();
    Engine& e = engine();
    dropHit();
    dead = true;
    if (timer) e.timers.cancel(timer);
    timer = 0;
    // Forced, so that a group paused at this moment is emptied too and no old step tween pulls
    // against the run-off. `animStash` is left alone: clouds already out finish swelling.
    transitionStash->cancelAll(false, true);

    auto body = img.lock();
    if (withPoof) {
        // The poof needs the sprite's parent and position, so it comes before del removes the
        // sprite. This branch returns before any bonus, whatever noScore says.
        if (body && body->parent())
            poof(e, gs_.sheet, *body->parent(), body->x, body->y, poofs::skunk);
        del();
        return;
    }
    if (!body) {
        del();
        return;
    }
    // A stopped skunk must keep running even behind the pause menu: a plain tween, not a group's.
    if (body->sequence() != "walking") body->setSequence("walking");
    body->play();
    // Only x is tweened, so the skunk runs level: left of the centre it heads for 0, otherwise for
    // 960.
    const double edge = body->x < gs_.sX ? 0 : kFieldW;
    face(*body, edge, body->y);
    std::weak_ptr<Skunk> weak = self;
    TweenParams p;
    p.time = kRunOffMs;
    p.x = edge;
    p.onComplete = [weak, noScore] {
        auto s = weak.lock();
        if (!s) return;
        // `s` keeps the record valid after del, so the bonus can still be paid through it.
        s->del();
        if (!noScore && s->gs_.points) s->gs_.points->skunkPoint();
    };
    e.tweens.to(body, std::move(p));
}

void Skunk::rem1() {
    auto body = img.lock();
    // A skunk already running off has `dead` set, so stop ignores this and the run-off still pays.
    if (body && !body->removed()) stop(false, true);
}

void Skunk::del() {
    auto self = shared_from_this();
    dropHit();
    if (timer) engine().timers.cancel(timer);
    timer = 0;
    auto& list = gs_.skunks;
    // Harmless when the skunk is not listed: remove finds nothing and the erased range is empty.
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    if (auto body = img.lock()) body->removeSelf();
    img.reset();
}

void Skunk::pause() {
    if (auto body = img.lock()) body->pause();
    transitionStash->pauseAll();
    // Under Bullet Time the skunk stands still while its clouds go on swelling; the pause menu
    // holds the clouds all the same, or they would swell and vanish behind it unseen.
    if (!frozen || gs_.paused) animStash->pauseAll();
}

void Skunk::resume() {
    if (auto body = img.lock()) body->play();
    transitionStash->resumeAll();
    animStash->resumeAll();
    // `paused` must be cleared before resume is called, or the pending walk waits for the next
    // resume.
    if (walkPending_ && !gs_.paused) startWalk();
}

}  // namespace qh
