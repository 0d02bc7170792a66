#include "game/autoplay.h"

#include <algorithm>
#include <cmath>

#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/bear.h"
#include "game/fox.h"
#include "game/power.h"
#include "game/scene.h"
#include "game/skunk.h"

namespace qh {

namespace {

// Keeps the bot's draws apart from the game's when both come from one seed.
constexpr uint64_t kSeedSalt = 0xB07B07B07ull;
constexpr double kFastest = 0.6, kSpread = 0.8;  // reaction times from 0.6 to 1.4 times the mean
constexpr int kEnoughGuards = 5;

GameScene* gameOn(Engine& engine) {
    if (engine.scenes.current() != scenes::scene) return nullptr;
    return dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene));
}

}  // namespace

Autoplay::Autoplay(GameState& gs, AutoplayOptions options)
    : gs_(gs), options_(std::move(options)), rnd_(options_.seed.value_or(gs.svc.engine.random.seed() ^ kSeedSalt)) {
    options_.reactionMs = std::max<int64_t>(options_.reactionMs, 0);
    options_.errorRate = std::clamp(options_.errorRate, 0.0, 1.0);
    frame_ = gs_.svc.engine.enterFrame.add([this] { onFrame(); });
}

Autoplay::~Autoplay() {
    gs_.svc.engine.enterFrame.remove(frame_);
    if (taps_)
        log("autoplay: " + std::to_string(taps_) + " taps, " + std::to_string(wrong_) + " of them wrong, " +
            std::to_string(skunkTaps_) + " on skunks, " + std::to_string(powerTaps_) + " on power-up slots");
}

std::optional<Tint> Autoplay::wanted() const {
    if (!gs_.bears.empty()) {
        if (options_.bearColour) return options_.bearColour(gs_);
        const auto& bear = gs_.bears.front();
        return bear && bear->hasDisplay() && !bear->dead ? bear->slotColour(bear->count) : std::nullopt;
    }
    // The locked fox first: every tap goes to it anyway.
    const int k = gs_.toKill;
    if (k >= 1 && k <= static_cast<int>(gs_.foxes.size())) {
        const auto& f = gs_.foxes[static_cast<size_t>(k - 1)];
        if (f && f->hasDisplay() && f->faza != phases::escape)
            if (auto c = f->slotColour(f->count)) return c;
    }
    // Else the fox nearest to the hen house: its first colour locks it.
    std::optional<Tint> best;
    double nearest = 0;
    for (const auto& f : gs_.foxes) {
        if (!f || f->dead || f->faza == phases::escape) continue;
        auto b = f->body();
        auto c = f->slotColour(1);
        if (!b || !c) continue;
        const double d = std::hypot(b->x - gs_.sX, b->y - gs_.sY);
        if (!best || d < nearest) {
            best = c;
            nearest = d;
        }
    }
    return best;
}

bool Autoplay::chance(double perSecond) {
    return perSecond > 0 && rnd_.uniform() < perSecond / Engine::kFps;
}

int64_t Autoplay::reactionDelay() {
    return static_cast<int64_t>(
        std::lround(static_cast<double>(options_.reactionMs) * (kFastest + kSpread * rnd_.uniform())));
}

namespace {
// The bot decides inside a frame; its finger lands when the frame is over, where the engine takes
// such inputs in, so a recorded bot game hands them back at the very same place.
void tapAfterFrame(Engine& engine, double x, double y) {
    engine.touchAfterFrame(TouchPhase::Began, Autoplay::kFinger, x, y);
    engine.touchAfterFrame(TouchPhase::Ended, Autoplay::kFinger, x, y);
}
}  // namespace

void Autoplay::carryOut(const Plan& plan, GameScene& scene) {
    Engine& engine = gs_.svc.engine;
    switch (plan.aim) {
        case Aim::Colour:
            for (const auto& b : scene.buttons())
                if (b.g->nr == plan.nr) {
                    ++taps_;
                    tapAfterFrame(engine, b.g->xx, b.g->yy);
                    break;
                }
            return;
        case Aim::Skunk: {
            // Where the skunk is now: the finger follows it while the bot makes up its mind.
            auto s = plan.skunk.lock();
            auto body = s && !s->dead ? s->img.lock() : nullptr;
            if (!body) return;
            ++taps_;
            ++skunkTaps_;
            tapAfterFrame(engine, body->x, body->y);
            return;
        }
        case Aim::Slot: {
            auto stone = scene.powerUps().stone(plan.nr == 0 ? PowerUps::Left : PowerUps::Right);
            if (!stone) return;
            ++taps_;
            ++powerTaps_;
            tapAfterFrame(engine, stone->x, stone->y);
            return;
        }
    }
}

bool Autoplay::takeBreak(GameScene& scene) {
    if (!options_.pauseAtMs || breakTaken_ || gs_.koniec) return false;
    Engine& engine = gs_.svc.engine;
    const auto tap = [&engine](const std::shared_ptr<Image>& button) {
        if (!button) return;
        double x = 0, y = 0;
        button->localToContent(0, 0, x, y);
        tapAfterFrame(engine, x, y);
    };
    if (!breakEnds_) {
        if (gs_.paused || engine.now() - gs_.startGameTime < *options_.pauseAtMs) return false;
        plan_.reset();
        breakEnds_ = engine.now() + options_.pauseForMs;
        ++taps_;
        tap(scene.layers().pauseB);
        return true;
    }
    if (engine.now() < *breakEnds_) return true;
    // Once the pause menu is up; a tap that did not pause the game leaves nothing to resume.
    breakTaken_ = true;
    if (!gs_.paused) return false;
    ++taps_;
    tap(scene.layers().resume);
    return true;
}

void Autoplay::onFrame() {
    Engine& engine = gs_.svc.engine;
    GameScene* scene = gameOn(engine);
    if (scene && takeBreak(*scene)) return;
    if (!scene || gs_.paused || gs_.koniec) {
        plan_.reset();
        return;
    }
    const auto& buttons = scene->buttons();
    if (buttons.empty()) return;
    // The urges come at their rates per second of play, busy or not; they are acted on when
    // the bot is free.
    if (chance(options_.powerRate)) powerWanted_ = true;
    if (chance(options_.skunkRate)) skunkWanted_ = true;
    if (plan_) {
        if (engine.now() < plan_->at) return;
        const Plan plan = *plan_;
        plan_.reset();
        carryOut(plan, *scene);
        return;
    }

    // A power-up, now and then, when there is something to use it on.
    bool enemies = !gs_.bears.empty();
    for (const auto& f : gs_.foxes)
        if (f && f->hasDisplay() && !f->dead) enemies = true;
    if (enemies && powerWanted_) {
        std::vector<int> ready;
        for (int side : {0, 1}) {
            const PowerUps::Side which = side == 0 ? PowerUps::Left : PowerUps::Right;
            // Nobody sends more guard hens while a flock of them still waits round the house.
            if (scene->powerUps().id(which) == powerups::HenGuard &&
                static_cast<int>(gs_.megaChickenT.size()) >= kEnoughGuards)
                continue;
            if (scene->powerUps().ready(which)) ready.push_back(side);
        }
        if (!ready.empty()) {
            powerWanted_ = false;
            const int side = ready[static_cast<size_t>(rnd_.random(0, static_cast<int>(ready.size()) - 1))];
            plan_ = Plan{engine.now() + reactionDelay(), Aim::Slot, side, {}};
            return;
        }
    }
    // A skunk, now and then: only one on its circle, well away from every control.
    if (skunkWanted_) {
        std::vector<std::shared_ptr<Skunk>> circling;
        for (const auto& s : gs_.skunks)
            if (s && !s->dead && s->faza == phases::circling && s->img.lock()) circling.push_back(s);
        skunkWanted_ = false;  // none to tap now: the urge passes
        if (!circling.empty()) {
            auto s = circling[static_cast<size_t>(rnd_.random(0, static_cast<int>(circling.size()) - 1))];
            plan_ = Plan{engine.now() + reactionDelay(), Aim::Skunk, 0, s};
            return;
        }
    }

    const std::optional<Tint> colour = wanted();
    if (!colour) return;
    int nr = 0;
    for (const auto& b : buttons)
        if (b.g->color == *colour) nr = b.g->nr;
    if (!nr) return;
    if (rnd_.uniform() < options_.errorRate) {
        // A slip of the thumb: any of the other seven.
        int other = rnd_.random(1, static_cast<int>(buttons.size()) - 1);
        if (other >= nr) ++other;
        nr = other;
        ++wrong_;
    }
    plan_ = Plan{engine.now() + reactionDelay(), Aim::Colour, nr, {}};
}

}  // namespace qh
