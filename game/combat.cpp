#include "game/combat.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "game/bear.h"
#include "game/egg.h"
#include "game/fox.h"
#include "game/pointSys.h"
#include "state/achiev.h"

namespace qh {

namespace {

// The fox-kill thresholds of a game, in the order their banners queue.
struct Threshold {
    int count;
    const char* key;
};
constexpr std::array<Threshold, 9> kKillThresholds{{{10, "Hunter"},
                                                    {20, "EagerToShoot"},
                                                    {50, "MilitaryChicken"},
                                                    {100, "PanzerFaust"},
                                                    {200, "FatBoy"},
                                                    {300, "RanzebyClucky"},
                                                    {400, "PestControl"},
                                                    {500, "MassGenocide"},
                                                    {1000, "DestroyerOfWorlds"}}};
constexpr int kQuickGoal = 50;
constexpr std::array<const char*, 3> kBearKeys{"Camper", "Grylls", "Daddy"};

}  // namespace

Combat::Combat(GameState& gs, CombatContext ctx) : gs_(gs), ctx_(std::move(ctx)) {}

Combat::~Combat() { stop(); }

void Combat::stop() {
    if (comboTimer_) gs_.svc.engine.timers.cancel(comboTimer_);
    comboTimer_ = 0;
}

TouchHandler Combat::touchHandler() {
    LifeToken alive = alive_.token();
    return [this, alive](const TouchEvent& e) {
        // A button that outlives its game still swallows the touch; it just fires nothing.
        if (alive.expired()) return true;
        return shoot(e);
    };
}

bool Combat::shoot(const TouchEvent& e) {
    if (e.phase != TouchPhase::Ended) return true;
    const auto* b = dynamic_cast<const ButtonGroup*>(e.target);
    if (!b) return true;
    fire(b->color, b->nr);
    return true;
}

void Combat::fire(const Tint& tint, int nr) {
    // `paused` stands for both the pause menu and the end of the game: the end sets it too.
    if (gs_.paused) return;
    if (!gs_.bears.empty()) {
        const auto bear = gs_.bears.front();
        const int before = bear ? bear->count : 0;
        hitBear(tint, nr);
        if (bear && !bear->dead && bear->count == before && ctx_.missed) ctx_.missed(nr);
        return;
    }
    releaseStaleLock();
    chooseTarget(tint);
    const int k = gs_.toKill;
    if (k <= 0 || k > static_cast<int>(gs_.foxes.size())) {
        if (!fleeingFoxWears(tint) && ctx_.missed) ctx_.missed(nr);
        return;
    }
    const std::shared_ptr<Fox> fox = gs_.foxes[static_cast<size_t>(k - 1)];
    const int before = fox ? fox->count : 0;
    hitFox(tint, nr);
    if (fox && !fox->dead && fox->faza != phases::escape && fox->count == before && ctx_.missed) ctx_.missed(nr);
}

bool Combat::fleeingFoxWears(const Tint& tint) const {
    for (const auto& fox : gs_.foxes)
        if (fox && fox->faza == phases::escape && fox->hasDisplay() && !fox->r.expired() && fox->checkC(fox->count, tint))
            return true;
    return false;
}

void Combat::releaseStaleLock() {
    // Everyone who takes a fox off the field is meant to release the lock on it. Should one
    // forget, the lock would point at a fox that can never die, or past the end of `foxes`,
    // and every later tap would be lost on it: a lock on no living fox is no lock.
    const int k = gs_.toKill;
    if (k == 0) return;
    if (k < 0 || k > static_cast<int>(gs_.foxes.size())) {
        gs_.toKill = 0;
        return;
    }
    const auto& fox = gs_.foxes[static_cast<size_t>(k - 1)];
    if (!fox || !fox->hasDisplay()) gs_.toKill = 0;
}

void Combat::chooseTarget(const Tint& tint) {
    if (gs_.toKill != 0) return;
    int best = 0;
    double bestDistance = kReach;
    for (size_t i = 0; i < gs_.foxes.size(); ++i) {
        const auto& fox = gs_.foxes[i];
        if (!fox || fox->faza == phases::escape || !fox->checkC(1, tint)) continue;
        const GroupPtr body = fox->body();
        if (!body) continue;
        const double d = std::hypot(body->x - gs_.sX, body->y - gs_.sY);
        // Strictly nearer: of two at the same distance the one spawned earlier stays locked.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i) + 1;
        }
    }
    gs_.toKill = best;
    // A colour that only a fox running off still shows is no miss: its row was drawn (faded)
    // and the player answered it; the tap just comes too late to count.
    if (gs_.toKill == 0 && gs_.points && !fleeingFoxWears(tint)) gs_.points->resetFmn();
}

void Combat::playNote(int nr) {
    if (gs_.muted) return;
    // Channel 1 is the music's; each button has its own channel after it, so a quick run of the
    // same button restarts its note and different buttons ring together.
    Audio& audio = gs_.svc.engine.audio();
    const int channel = nr + 1;
    audio.stop(channel);
    auto it = gs_.soundStash.find(std::to_string(nr));
    if (it == gs_.soundStash.end() || it->second == 0) return;
    PlayOptions o;
    o.channel = channel;
    audio.play(it->second, o);
}

void Combat::hitFox(const Tint& tint, int nr) {
    const int k = gs_.toKill;
    if (k <= 0 || k > static_cast<int>(gs_.foxes.size())) return;
    const std::shared_ptr<Fox> fox = gs_.foxes[static_cast<size_t>(k - 1)];
    if (!fox) return;
    fox->aimed = true;
    playNote(nr);
    // A fox running off with its hen is past saving; the lock on it goes when its escape starts.
    if (fox->faza != phases::escape) fox->zgas(tint);
    if (fox->dead) kill(fox, tint);
}

int Combat::distanceFactor(double x, double y) {
    const bool inside = x > kBoxLeft && x < kBoxRight && y > kBoxTop && y < kBoxBottom;
    return inside ? 1 : 2;
}

void Combat::kill(const std::shared_ptr<Fox>& fox, const Tint& tint) {
    Engine& engine = gs_.svc.engine;
    // Where the fox stands is read first: that is where it was shot, whatever moves it next.
    const GroupPtr body = fox->body();
    const int factor = body ? distanceFactor(body->x, body->y) : 1;
    if (auto layer = ctx_.eggLayer.lock())
        Egg::create(gs_, fox, tint, *layer);
    else
        fox->rem1();  // no egg to finish it, but a dead fox must not run on and steal a hen

    // Counted before the payment below, so the kill that raises the time multiplier is already
    // paid at the new rate.
    const int64_t t = engine.now() - gs_.startGameTime;
    quickKill(t);

    // The counts first, then the achievements they reached.
    const bool dieHard = gs_.deads == kDieHardDeads;
    if (dieHard) ++dieHardKills_;
    const bool rgb = fox->typ == "rgb", cmyk = fox->typ == "cmyk";
    if (rgb) ++rgbKills_;
    if (cmyk) ++cmykKills_;
    ++gs_.fcounter2;
    killAchievements(rgb, cmyk, dieHard);

    lastKillTime_ = t;
    const int k = gs_.toKill;
    if (k > 0 && k <= static_cast<int>(gs_.foxes.size()) && gs_.foxes[static_cast<size_t>(k - 1)] == fox)
        gs_.foxes.erase(gs_.foxes.begin() + (k - 1));
    if (gs_.points) gs_.points->updateP(static_cast<int64_t>(fox->size) * factor);
    gs_.toKill = 0;
}

void Combat::quickKill(int64_t t) {
    if (t - lastKillTime_ >= gs_.timePoints) return;
    Engine& engine = gs_.svc.engine;
    ++quickKills_;
    if (comboTimer_) engine.timers.cancel(comboTimer_);
    comboTimer_ = engine.timers.performWithDelay(
        gs_.timePoints,
        [this](const TimerEvent&) {
            comboTimer_ = 0;
            if (gs_.points) gs_.points->resetTmn();
        },
        1, alive_.token());
    if (quickKills_ == kQuickRaise) {
        if (gs_.points) gs_.points->updateTmn();
        quickKills_ = kQuickStart;
    }
}

void Combat::killAchievements(bool rgbCounted, bool cmykCounted, bool dieHardCounted) {
    for (const Threshold& th : kKillThresholds)
        if (gs_.fcounter2 == th.count) showAchiev(gs_, th.key);
    if (gs_.fcounter2 == kQuickGoal && gs_.deads == 0) showAchiev(gs_, "Quick");
    // Each on the kill that brings its count to the goal, and only then.
    if (rgbCounted && rgbKills_ == kFamilyGoal) showAchiev(gs_, "DtpDesigner");
    if (cmykCounted && cmykKills_ == kFamilyGoal) showAchiev(gs_, "Printer");
    if (dieHardCounted && dieHardKills_ == kFamilyGoal) showAchiev(gs_, "DieHard");
}

void Combat::hitBear(const Tint& tint, int nr) {
    if (gs_.bears.empty()) return;
    playNote(nr);
    const bool dead = ctx_.bearHit ? ctx_.bearHit(tint, nr) : false;
    if (!dead) return;
    // The hook may have emptied the list itself; the bear is always the first entry.
    if (!gs_.bears.empty()) gs_.bears.erase(gs_.bears.begin());
    if (ctx_.bearKilled) ctx_.bearKilled();
    // A bear pays the same whatever its size.
    if (gs_.points) gs_.points->updateP(kBearPoints);
    gs_.toKill = 0;
    countBearKill(gs_);
}

void countBearKill(GameState& gs) {
    ++gs.bcounter;
    if (gs.bcounter >= 1 && gs.bcounter <= static_cast<int>(kBearKeys.size()))
        showAchiev(gs, kBearKeys[static_cast<size_t>(gs.bcounter - 1)]);
}

}  // namespace qh
