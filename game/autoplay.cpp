#include "game/autoplay.h"

#include <algorithm>
#include <cmath>

#include "app/sceneflow.h"
#include "engine/core/Engine.h"
#include "game/fox.h"
#include "game/scene.h"

namespace qh {

namespace {

// Keeps the bot's draws apart from the game's when both come from one seed.
constexpr uint64_t kSeedSalt = 0xB07B07B07ull;
constexpr double kFastest = 0.6, kSpread = 0.8;  // reaction times from 0.6 to 1.4 times the mean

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

Autoplay::~Autoplay() { gs_.svc.engine.enterFrame.remove(frame_); }

std::optional<Tint> Autoplay::wanted() const {
    if (!gs_.bears.empty()) return options_.bearColour ? options_.bearColour(gs_) : std::nullopt;
    // The locked fox first: every tap goes to it anyway.
    const int k = gs_.toKill;
    if (k >= 1 && k <= static_cast<int>(gs_.foxes.size())) {
        const auto& f = gs_.foxes[static_cast<size_t>(k - 1)];
        if (f && f->hasDisplay() && f->faza != "faza4")
            if (auto c = f->slotColour(f->count)) return c;
    }
    // Else the fox nearest to the hen house: its first colour locks it.
    std::optional<Tint> best;
    double nearest = 0;
    for (const auto& f : gs_.foxes) {
        if (!f || f->dead || f->faza == "faza4") continue;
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

void Autoplay::onFrame() {
    Engine& engine = gs_.svc.engine;
    GameScene* scene = gameOn(engine);
    if (!scene || gs_.paused || gs_.koniec) {
        plan_.reset();
        return;
    }
    const auto& buttons = scene->buttons();
    if (buttons.empty()) return;
    if (plan_) {
        if (engine.now() < plan_->at) return;
        const int nr = plan_->nr;
        plan_.reset();
        for (const auto& b : buttons)
            if (b.g->nr == nr) {
                ++taps_;
                engine.input.tap(b.g->xx, b.g->yy, kFinger);
                break;
            }
        return;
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
    const auto delay = static_cast<int64_t>(std::lround(static_cast<double>(options_.reactionMs) *
                                                        (kFastest + kSpread * rnd_.uniform())));
    plan_ = Plan{engine.now() + delay, nr};
}

}  // namespace qh
