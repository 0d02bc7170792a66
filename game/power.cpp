#include "game/power.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/bear.h"
#include "game/combat.h"
#include "game/effects.h"
#include "game/fox.h"
#include "game/goose.h"
#include "game/megaChicken.h"
#include "game/pointSys.h"
#include "game/scene.h"
#include "game/skunk.h"
#include "game/transit.h"

namespace qh {

PowerUps::PowerUps(GameScene& scene) : scene_(scene), gs_(scene.state()) {}

PowerUps::~PowerUps() = default;

void PowerUps::build(Group& layer) {
    const Letterbox& lb = gs_.svc.engine.letterbox();
    slots_[Left].id = gs_.slot.left;
    slots_[Right].id = gs_.slot.right;
    for (Side side : {Left, Right}) {
        Slot& s = slots_[side];
        const double x = side == Left ? kLeftX + lb.ox : kRightX - lb.ox, y = kY - lb.oy;
        auto stone = gs_.sheet1 ? newImage(&layer, gs_.sheet1, "stone") : nullptr;
        if (!stone) {
            log("power slots: the second sheet has no \"stone\"");
            continue;
        }
        stone->x = x;
        stone->y = y;
        stone->xScale = stone->yScale = kStoneScale;
        stone->name = s.id;
        stone->onTap = [this, side](const TapEvent&) {
            onPowerTap(side);
            return true;
        };
        s.stone = stone;
        // The icon takes no taps: a finger on it lands on the stone beneath.
        if (auto icon = newImage(&layer, gs_.sheet1, s.id + "Icon")) {
            icon->x = x;
            icon->y = y;
            icon->xScale = icon->yScale = kStoneScale;
            s.icon = icon;
        } else if (!s.id.empty()) {
            log("power slots: no icon for \"" + s.id + "\"");
        }
    }
}

std::shared_ptr<Image> PowerUps::stone(Side side) const {
    auto s = slots_[side].stone.lock();
    return s && !s->removed() ? s : nullptr;
}

std::shared_ptr<Image> PowerUps::icon(Side side) const {
    auto s = slots_[side].icon.lock();
    return s && !s->removed() ? s : nullptr;
}

bool PowerUps::ready(Side side) const {
    auto s = stone(side);
    return s && s->alpha == 1.0;
}

GroupPtr PowerUps::frenzyIcons() const {
    auto g = frenzy_.lock();
    return g && !g->removed() ? g : nullptr;
}

int PowerUps::level(const std::string& id) const {
    auto it = gs_.powers.find(id);
    return it == gs_.powers.end() ? 1 : std::clamp(it->second.level, 1, 9);
}

double PowerUps::cooldownMs(const GameState& gs, const std::string& id) {
    auto it = gs.powers.find(id);
    // A record without its cooldown (a damaged settings file) cools down as the catalogue's
    // power-ups do, rather than not at all: a slot that never cools would fire every frame.
    const bool known = it != gs.powers.end();
    const double base = known && it->second.coolDown ? *it->second.coolDown : kDefaultCoolDownMs;
    const int own = known ? std::clamp(it->second.level, 1, 9) : 1;
    // The Cooldowns Decreaser counts at its level whether owned or not: a power-up not owned
    // stays at level 1, so every cooldown is at least a tenth shorter than its base.
    auto cdd = gs.powers.find(powerups::CDD);
    const int c = cdd == gs.powers.end() ? 1 : std::clamp(cdd->second.level, 1, 9);
    if (id == powerups::Nuke) return base * std::pow(0.9 - own / 100.0, c);
    return base * std::pow(0.9, c);
}

bool PowerUps::onPowerTap(Side side) {
    auto s = stone(side);
    // Exactly 1: anything less is a slot still cooling down. Nothing behind the pause menu or
    // after the end (the end sets `paused` too).
    if (!s || s->alpha != 1.0 || gs_.paused || gs_.koniec) return false;
    // The guided first game lets the stones fire only when it shows them.
    if (scene_.stonesHeld()) return false;
    const std::string& id = slots_[side].id;
    Engine& engine = gs_.svc.engine;
    s->alpha = kCoolingAlpha;

    // The sound plays even when muted: a muted game has silenced channel 30 itself.
    Audio& audio = engine.audio();
    audio.stop(kSoundChannel);
    if (auto it = gs_.soundStash.find(id); it != gs_.soundStash.end() && it->second) {
        PlayOptions o;
        o.channel = kSoundChannel;
        audio.play(it->second, o);
    }

    Transit& tweens = scene_.tweens();
    std::weak_ptr<Image> weak = s;
    TweenParams grow;
    grow.time = kPulseMs;
    grow.xScale = grow.yScale = kPulseScale;
    grow.onComplete = [this, weak, alive = alive_.token()] {
        auto st = weak.lock();
        if (!st || alive.expired()) return;
        TweenParams shrink;
        shrink.time = kPulseMs;
        shrink.xScale = shrink.yScale = kStoneScale;
        scene_.tweens().add(st, std::move(shrink));
    };
    tweens.add(s, std::move(grow));

    fire(id);

    TweenParams cool;
    cool.time = std::max<int64_t>(1, std::llround(cooldownMs(gs_, id)));
    // One line per use: an unattended run's log tells which power-ups it really used.
    log("power-up " + id + " (level " + std::to_string(level(id)) + ") fired at " + std::to_string(engine.now()) +
        " ms, ready again in " + std::to_string(cool.time) + " ms");
    cool.alpha = 1.0;
    tweens.add(s, std::move(cool));
    scene_.stoneFired();
    return true;
}

void PowerUps::fire(const std::string& id) {
    const int l = level(id);
    if (id == powerups::GooseSquadron)
        launchGeese(l);
    else if (id == powerups::BulletTime)
        stopTime(kMsPerLevel * l);
    else if (id == powerups::HenGuard)
        sendHenGuard(l);
    else if (id == powerups::Frenzy)
        startFrenzy(kMsPerLevel * l);
    else if (id == powerups::Nuke)
        nuke();
    else
        log("power slots: \"" + id + "\" is no power-up to fire");
}

// --- Time Stop ------------------------------------------------------------------------------

void PowerUps::stopTime(int64_t duration) {
    if (gs_.isBulletTime) return;
    Engine& engine = gs_.svc.engine;
    const auto& l = scene_.layers();

    if (auto c = l.banner && gs_.sheet1 ? newImage(l.banner.get(), gs_.sheet1, "clock") : nullptr) {
        c->x = 480;
        c->y = 320;
        clock_ = c;
        TweenParams spin;
        spin.time = kClockMs;
        spin.rotation = kClockTurns + engine.cosmetic.random(1, 360);
        spin.transition = Easing::OutExpo;
        TweenParams grow;
        grow.time = kClockMs;
        grow.xScale = grow.yScale = kClockScale;
        grow.alpha = 0;
        std::weak_ptr<Image> weak = c;
        grow.onComplete = [weak] {
            if (auto cc = weak.lock()) cc->removeSelf();
        };
        scene_.tweens().add(c, std::move(spin));
        scene_.tweens().add(c, std::move(grow));
    }

    gs_.isBulletTime = true;
    // Only what stands on the field now: whatever comes later walks.
    for (const auto& f : gs_.foxes)
        if (f && f->hasDisplay()) {
            f->pause();
            f->bt = true;
        }
    for (const auto& s : gs_.skunks)
        if (s && s->img.lock()) {
            s->frozen = true;
            s->pause();
        }
    for (const auto& b : gs_.bears)
        if (b) {
            b->pause();
            b->bt = true;
        }
    LifeToken alive = alive_.token();
    scene_.values().timeStopTimer = engine.timers.performWithDelay(
        duration,
        [this, alive](const TimerEvent&) {
            if (!alive.expired()) endTimeStop();
        },
        1, alive_.token());
    // A Time Stop fired while the round timers stand for a pause would otherwise run through it.
    if (gs_.paused && !scene_.values().bearPresent) engine.timers.pause(scene_.values().timeStopTimer);
}

void PowerUps::endTimeStop() {
    scene_.values().timeStopTimer = 0;
    gs_.isBulletTime = false;
    // With a bear on the field the end comes through a pause as well. Then only the holds are
    // let go: what the pause menu froze stays frozen until the resume, which plays it.
    const bool thaw = !gs_.paused;
    for (const auto& f : gs_.foxes)
        if (f && f->hasDisplay()) {
            if (thaw) f->play();
            f->bt = false;
        }
    for (const auto& s : gs_.skunks)
        if (s && s->img.lock()) {
            s->frozen = false;
            if (thaw) s->resume();
        }
    for (const auto& b : gs_.bears)
        if (b) {
            if (thaw) b->resume();
            b->bt = false;
        }
}

// --- Goose Squadron -------------------------------------------------------------------------

void PowerUps::launchGeese(int level) {
    const auto& l = scene_.layers();
    const int64_t time = Goose::flightTimeAt(level);
    auto send = [&](int side) {
        const SpawnPoint at = scene_.spawnPoint(true, side);
        auto g = Goose::create(gs_, l.geese.get(), at.x, at.y, Goose::kSquadSize, time);
        gs_.gooses.push_back(g);
    };
    if (Goose::formationsAt(level) == 1) {
        send(gs_.svc.engine.random.random(1, 2));
    } else {
        send(1);
        send(2);
    }
}

// --- Hen Guard ------------------------------------------------------------------------------

void PowerUps::sendHenGuard(int level) {
    LifeToken alive = alive_.token();
    gs_.svc.engine.timers.performWithDelay(
        kGuardGapMs,
        [this, alive](const TimerEvent&) {
            if (alive.expired() || gs_.paused || gs_.koniec) return;  // that hen stays at home
            // Over the field, under the foxes' rows: a hen on patrol must not hide a colour.
            Group* over = scene_.layers().overField.get();
            auto house = scene_.layers().kurnik;
            if (!over || !house) return;
            auto hen = MegaChicken::create(gs_, *over, house->x, house->y, house->width, house->height);
            if (hen) gs_.megaChickenT.push_back(hen);
        },
        std::max(level, 1), alive_.token());
}

// --- Frenzy ---------------------------------------------------------------------------------

void PowerUps::startFrenzy(int64_t duration) {
    if (gs_.frenzyMode) return;
    // Over the buttons, under the rows.
    if (Group* over = scene_.layers().overField.get()) {
        auto icons = newGroup(over);
        for (const auto& b : scene_.buttons()) {
            if (auto i = gs_.sheet1 ? newImage(icons.get(), gs_.sheet1, "FrenzyIcon") : nullptr) {
                i->x = b.g->xx;
                i->y = b.g->yy;
            }
            if (auto s = b.symb.lock()) s->visible = false;
        }
        frenzy_ = icons;
    }
    gs_.frenzyMode = true;
    // Not paused with the game: a Frenzy is a span of play time the player bought, and the
    // buttons take no taps behind the pause menu anyway.
    LifeToken alive = alive_.token();
    gs_.svc.engine.timers.performWithDelay(
        duration,
        [this, alive](const TimerEvent&) {
            if (!alive.expired()) endFrenzy();
        },
        1, alive_.token());
}

void PowerUps::endFrenzy() {
    if (auto g = frenzy_.lock()) g->removeSelf();
    frenzy_.reset();
    for (const auto& b : scene_.buttons())
        if (auto s = b.symb.lock()) s->visible = true;
    gs_.frenzyMode = false;
}

// --- Nuke -----------------------------------------------------------------------------------

void PowerUps::shake() {
    // "Screen shake" off: the field keeps still; the bursts and the kills go on as ever.
    if (!gs_.screenShake) return;
    const auto& l = scene_.layers();
    std::weak_ptr<Image> terrain = l.terrain, house = l.kurnik;
    if (auto t = terrain.lock()) t->x -= kShake;
    if (auto h = house.lock()) h->x += kShake;
    gs_.svc.engine.timers.performWithDelay(
        kShakeBackMs,
        [terrain, house](const TimerEvent&) {
            if (auto t = terrain.lock()) t->x += kShake;
            if (auto h = house.lock()) h->x -= kShake;
        },
        1, alive_.token());
}

void PowerUps::burst(int i) {
    // Looks only: the cosmetic generator, so the bursts never change how the game goes.
    Engine& engine = gs_.svc.engine;
    auto layer = scene_.layers().banner;
    if (!layer) return;
    const double x = 480 + engine.cosmetic.random(1, 800) - 400;
    const double y = 320 + engine.cosmetic.random(1, 600) - 300;
    const PoofStyle style{1 + engine.cosmetic.random(1, 90 + i) / 100.0, kBurstMs, 1, kBurstMs};
    poof(engine, gs_.sheet, *layer, x, y, style);
}

void PowerUps::nuke() {
    Engine& engine = gs_.svc.engine;
    LifeToken alive = alive_.token();
    engine.timers.performWithDelay(
        kShakeGapMs,
        [this, alive](const TimerEvent&) {
            if (!alive.expired()) shake();
        },
        kShakes, alive_.token());
    engine.timers.performWithDelay(
        kBurstGapMs,
        [this, alive](const TimerEvent& e) {
            if (!alive.expired()) burst(e.count);
        },
        kBursts, alive_.token());

    int64_t sum = 0;
    // A copy each: a poof may end in anything, and the lists must not move under the loops.
    const auto foxes = gs_.foxes;
    for (auto it = foxes.rbegin(); it != foxes.rend(); ++it) {
        const auto& f = *it;
        if (!f) continue;
        // Only foxes still on the field pay; one that got away with its hen is long gone.
        if (f->hasDisplay()) {
            sum += f->size;
            ++gs_.fcounter2;
        }
        f->rem1();
    }
    gs_.foxes.clear();

    if (scene_.values().bearPresent && !gs_.bears.empty()) {
        auto bear = gs_.bears.front();
        bear->rem1();  // the round timers go on again with it
        scene_.values().bearPresent = false;
        gs_.bears.erase(gs_.bears.begin());
        sum += kBearWorth;
        countBearKill(gs_);
    }
    gs_.bears.clear();

    const auto skunks = gs_.skunks;
    for (auto it = skunks.rbegin(); it != skunks.rend(); ++it) {
        // One already sent off by a tap is on its way out and pays its own bonus.
        if (!*it || (*it)->dead) continue;
        (*it)->rem1();  // pays nothing itself
        sum += kSkunkWorth;
    }
    gs_.skunks.clear();

    gs_.toKill = 0;
    // One payment: the multipliers apply once, to the whole sum. A blast over an empty field
    // pays nothing and shows nothing.
    if (sum > 0 && gs_.points) gs_.points->updateP(sum);
}

}  // namespace qh
