// The round loop of the game scene: spawning, waves, the wave banner, a bear's arrival, the
// per-frame handler and the end of the game.

#include <algorithm>

#include "state/replayHooks.h"
#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "game/bear.h"
#include "game/fox.h"
#include "game/goose.h"
#include "game/guide.h"
#include "game/megaChicken.h"
#include "game/pointSys.h"
#include "game/skunk.h"
#include "game/scene.h"
#include "game/transit.h"

namespace qh {

namespace {

std::string colourName(const GameState& gs, int c) { return gs.getColors(c).value_or(""); }

std::string familyOf(const std::vector<int>& drawn) {
    const bool rgb = std::all_of(drawn.begin(), drawn.end(), [](int c) { return c <= 4; });
    const bool cmyk = std::all_of(drawn.begin(), drawn.end(), [](int c) { return c >= 5; });
    return rgb ? "rgb" : cmyk ? "cmyk" : "";
}

}  // namespace

ColourPick pickColours(GameState& gs, int n) {
    Random& rnd = gs.svc.engine.random;
    ColourPick pick;
    auto name = [&](int c) { return colourName(gs, c); };
    if (n == 1) {
        const int c = rnd.random(1, 8);
        pick.names.assign(6, name(c));
        pick.family = familyOf({c});
    } else if (n == 2) {
        const int c1 = rnd.random(1, 8);
        int c2 = rnd.random(1, 8);
        while (c2 == c1) c2 = rnd.random(1, 8);
        pick.names = {name(c1), name(c1), name(c1), name(c2), name(c2), name(c2)};
        pick.family = familyOf({c1, c2});
    } else if (n == 3) {
        const int c1 = rnd.random(1, 8);
        int c2 = 0, c3 = 0;
        do {
            c2 = rnd.random(1, 8);
            c3 = rnd.random(1, 8);
        } while (c2 == c1 || c3 == c1 || c2 == c3);
        pick.names = {name(c1), name(c1), name(c2), name(c2), name(c3), name(c3)};
        pick.family = familyOf({c1, c2, c3});
    } else {
        for (int i = 0; i < 6; ++i) pick.names.push_back(name(rnd.random(1, 8)));
    }
    return pick;
}

SpawnPoint spawnPoint(GameState& gs, bool forGeese, int side) {
    Random& rnd = gs.svc.engine.random;
    if (forGeese) {
        const double y = rnd.random(200, 440);
        return side == 2 ? SpawnPoint{1260, y} : SpawnPoint{-300, y};
    }
    switch (rnd.random(1, 3)) {
        case 1: return {0, static_cast<double>(rnd.random(1, 640))};
        case 2: return {static_cast<double>(rnd.random(1, 960)), 0};
        default: return {static_cast<double>(rnd.random(1, 960)), 640};
    }
}

// --- timers ---------------------------------------------------------------------------------

std::function<void(const TimerEvent&)> GameScene::call(void (GameScene::*fn)()) {
    return [this, fn](const TimerEvent&) { (this->*fn)(); };
}

TimerId GameScene::startSpawnTimer(bool paused) {
    Engine& engine = gs_.svc.engine;
    const TimerId id = engine.timers.performWithDelay(gs_.spawnTime, call(&GameScene::obsluga), 0, lifetime());
    if (paused) engine.timers.pause(id);
    return id;
}

void GameScene::startTimers() {
    Engine& engine = gs_.svc.engine;
    gs_.foxTimer = startSpawnTimer(false);
    gs_.levelTimer = engine.timers.performWithDelay(gs_.roundTime, call(&GameScene::waveTick), 0, lifetime());
}

// --- spawning -------------------------------------------------------------------------------

void GameScene::obsluga() {
    if (gs_.koniec) return;
    const int size = gs_.svc.engine.random.random(1, gs_.lsize);
    spawnFox(size, gs_.lspeed);
    // The colour-blind flags: set by a fox of the largest size in play, cleared again by one of
    // that size that gets away with a hen.
    if (gs_.lsize == 1 && size == 1 && !gs_.ColorBlind) gs_.ColorBlind = true;
    if (gs_.lsize == 2 && size == 2 && !gs_.ColorBlinder) gs_.ColorBlinder = true;
    if (gs_.lsize == 3 && size == 3 && !gs_.ColorBlinderer) gs_.ColorBlinderer = true;
}

std::shared_ptr<Fox> GameScene::spawnFox(int n, int64_t walkMs) {
    const SpawnPoint at = spawnPoint();
    return spawnFoxAt(at.x, at.y, n, walkMs);
}

std::shared_ptr<Fox> GameScene::spawnFoxAt(double x, double y, int n, int64_t walkMs) {
    const SpawnPoint at{x, y};
    const ColourPick pick = pickColours(n);
    auto fox = Fox::create(gs_, foxCtx_, at.x, at.y, walkMs);
    fox->typ = pick.family;
    gs_.foxes.push_back(fox);
    fox->makeScarf(pick.names);
    fox->makeRect(n);
    return fox;
}

// --- waves ----------------------------------------------------------------------------------

void GameScene::waveTick() {
    // Not kept: neither the pause nor the end of the game touches it; the step looks at the
    // game itself when it comes.
    gs_.svc.engine.timers.performWithDelay(kWaveStepDelayMs, call(&GameScene::waveStep), 1, lifetime());
}

void GameScene::waveStep() {
    if (gs_.koniec) return;
    Engine& engine = gs_.svc.engine;
    values_.bearWalkTime = std::max(values_.bearWalkTime - kBearWalkStepMs, kMinBearWalkMs);
    gs_.lspeed = std::max(gs_.lspeed - kFoxWalkStepMs, kMinFoxWalkMs);
    gs_.spawnTime = std::max(gs_.spawnTime - kSpawnStepMs, kMinSpawnMs);
    if (gs_.foxTimer && engine.timers.exists(gs_.foxTimer)) {
        // The step's delay runs through a pause, so the step can come while the game stands
        // still: the new timer then waits as the old one did, or foxes would walk in behind
        // the pause menu and steal hens nobody can defend.
        const bool wasPaused = engine.timers.isPaused(gs_.foxTimer);
        engine.timers.cancel(gs_.foxTimer);
        gs_.foxTimer = startSpawnTimer(wasPaused);
    }
    if (gs_.waveCount % 2 == 1 && gs_.lsize < 3) ++gs_.lsize;
    skunkArrives();
    ++gs_.waveCount;
    if (gs_.waveCount > 2) showWaveBanner();
    if (gs_.waveCount > 2 && gs_.waveCount % 2 == 1) {
        // The step's delay runs through a pause. A bear that came then would walk in behind the
        // pause menu and send the frozen foxes running: it comes with the resume instead.
        if (gs_.paused)
            values_.bearDue = true;
        else
            bearArrival();
    }
}

void GameScene::showWaveBanner() {
    Engine& engine = gs_.svc.engine;
    auto banner = gs_.shopSheet && layers_.banner ? newImage(layers_.banner.get(), gs_.shopSheet, "level") : nullptr;
    if (!banner) return;
    banner->x = 480;
    banner->y = kBannerTopY;
    banner_ = banner;
    TweenParams drop;
    drop.time = kBannerDropMs;
    drop.y = kBannerY;
    drop.transition = Easing::InExpo;
    std::weak_ptr<Image> w = banner;
    drop.onComplete = [this, w] {
        if (auto b = w.lock(); b && !b->removed()) bannerLanded(b);
    };
    tweens_->add(banner, std::move(drop));
    engine.timers.performWithDelay(
        kBannerStayMs,
        [w](const TimerEvent&) {
            if (auto b = w.lock()) b->removeSelf();
        },
        1, lifetime());
}

void GameScene::bannerLanded(const std::shared_ptr<Image>& banner) {
    Engine& engine = gs_.svc.engine;
    // The banner lands with a thud that shakes the ground, unless the player asked for a field
    // that keeps still ("Screen shake" off); the feathers below fly all the same.
    if (auto t = gs_.screenShake ? layers_.terrain : nullptr) {
        t->x -= 5;
        std::weak_ptr<Image> wt = t;
        engine.timers.performWithDelay(
            kTerrainJumpMs,
            [wt](const TimerEvent&) {
                if (auto tt = wt.lock()) tt->x += 5;
            },
            1, lifetime());
    }
    // Feathers fly from the banner's centre, the middles of its sides and its corners. All of it
    // is looks: the cosmetic generator, so a game plays the same whatever they do.
    Random& looks = engine.cosmetic;
    auto side = [&looks] {
        const int k = looks.random(1, 4);
        return k == 1 ? -1 : k == 4 ? 1 : 0;
    };
    const double halfW = banner->width / 2, halfH = banner->height / 2;
    for (int j = 1; j <= kBannerFeathers; ++j) {
        auto f = newImage(layers_.banner.get(), gs_.sheet, "feather");
        if (!f) break;
        f->x = banner->x + halfW * side();
        f->y = banner->y + halfH * side();
        f->rotation = looks.random(1, 360);
        TweenParams p;
        p.time = kBannerDropMs;
        p.x = f->x + looks.random(1, 100 + j) - 50 + j;
        p.y = f->y + looks.random(1, 100 + j) - 50 + j;
        p.rotation = 50;
        std::weak_ptr<Image> wf = f;
        p.onComplete = [wf] {
            if (auto ff = wf.lock()) ff->removeSelf();
        };
        engine.tweens.to(f, std::move(p));
    }
}

void GameScene::skunkArrives() {
    auto skunk = Skunk::create(gs_, layers_.skunks, layers_.clouds);
    if (!skunk) return;
    gs_.skunks.push_back(skunk);
    skunk->id = static_cast<int>(gs_.skunks.size());
}

bool GameScene::bearArrives(SpawnPoint at, int64_t walkTime, const std::vector<std::string>& colours, int size) {
    auto bear = Bear::create(gs_, bearContext(), at.x, at.y, walkTime, colours, size);
    if (!bear || !bear->hasDisplay()) return false;
    gs_.bears.push_back(bear);
    return true;
}

void GameScene::bearArrival(std::optional<SpawnPoint> where, std::optional<int> sizeAsked) {
    if (gs_.koniec || values_.bearPresent) return;
    Engine& engine = gs_.svc.engine;
    gs_.toKill = 0;
    // The draws are made whatever is given, so a bear from a given place leaves the random
    // numbers of the rest of the game as they would be.
    const SpawnPoint drawn = spawnPoint();
    const ColourPick pick = pickColours(6);
    const int drawnSize = engine.random.random(2, 6);
    const SpawnPoint at = where.value_or(drawn);
    const int size = sizeAsked.value_or(drawnSize);
    const bool made = bearArrives(at, values_.bearWalkTime, pick.names, size);
    // No bear after all: nothing to stop the field for, the wave goes on as it is.
    if (!made) return;
    values_.bearPresent = true;
    if (engine.timers.exists(gs_.foxTimer) && engine.timers.exists(gs_.levelTimer)) {
        engine.timers.pause(gs_.foxTimer);
        engine.timers.pause(gs_.levelTimer);
    }
    for (const auto& f : gs_.foxes)
        if (f && f->hasDisplay()) f->spierdalac();
    gs_.foxes.clear();
}

// --- every frame ----------------------------------------------------------------------------

void GameScene::onFrame() {
    // `deads` is the lives lost so far. A fox takes its life at the end of a tween, on a frame,
    // so the taps that follow (they come between frames) already see the new count.
    gs_.deads = std::clamp(kLives - gs_.lifes, 0, kLives);
    if (guide_) guide_->frame();
    if (gs_.lifes < 1) {
        gs_.lifes = -1;
        gameO();
        return;
    }
    if (!gs_.foxes.empty()) gooseSweep();
}

void GameScene::gooseSweep() {
    // A copy: a catch may end in anything, and the list must not move under the loop.
    const auto squads = gs_.gooses;
    for (const auto& g : squads) {
        std::optional<SpawnPoint> at;
        if (g) {
            if (auto p = g->position()) at = SpawnPoint{p->x, p->y};
        }
        if (!at) continue;
        for (size_t i = 0; i < gs_.foxes.size(); ++i) {
            const auto fox = gs_.foxes[i];
            auto body = fox ? fox->body() : nullptr;
            if (!body) continue;
            if (body->x > at->x - 100 && body->x < at->x + 100 && body->y > at->y - 200 && body->y < at->y + 200) {
                if (gs_.points) gs_.points->updateP(fox->size);
                fox->rem();
                if (gs_.toKill == static_cast<int>(i) + 1) gs_.toKill = 0;
            }
        }
    }
}

// --- the end --------------------------------------------------------------------------------

void GameScene::gameO(EndMode mode) {
    Engine& engine = gs_.svc.engine;
    if (gs_.foxTimer) engine.timers.cancel(gs_.foxTimer);
    if (gs_.levelTimer) engine.timers.cancel(gs_.levelTimer);
    gs_.foxTimer = gs_.levelTimer = 0;
    gs_.paused = true;
    for (const auto& f : gs_.foxes)
        if (f && f->hasDisplay()) f->rem1();
    clearOthers();
    for (TimerId& t : values_.achievTimers) {
        engine.timers.cancel(t);
        t = 0;
    }
    gs_.foxes.clear();
    gs_.gooses.clear();
    handOver(mode);
    gs_.koniec = true;
}

void GameScene::handOver(EndMode mode) {
    // One change of scene per game: the first way out asked for is the one taken. Later calls
    // (the per-frame handler repeats gameO until the scene goes) find it on its way.
    if (values_.endRequested) return;
    values_.endRequested = true;
    const char* to = mode == EndMode::Menu ? scenes::menu : mode == EndMode::Restart ? scenes::tempScene
                                                                                       : scenes::gameOver;
    Engine& engine = gs_.svc.engine;
    const char* end = mode == EndMode::Menu ? "menu" : mode == EndMode::Restart ? "restart" : "over";
    GameState& gs = gs_;
    engine.timers.performWithDelay(
        kHandOverMs,
        [&engine, &gs, to, end](const TimerEvent&) {
            // The game is over here, its last points landed: the replays keep it (or, for a
            // replay being watched, end it instead of paying for it).
            if (gs.replays && gs.replays->gameEnding(end)) return;
            engine.scenes.gotoScene(to);
        },
        1, lifetime());
}

}  // namespace qh

namespace qh {

// --- the other actors and the pause menu, the end and the way out ----------------------------

void GameScene::pauseOthers() {
    for (const auto& s : gs_.skunks)
        if (s && s->img.lock()) s->pause();
    for (const auto& b : gs_.bears)
        if (b) b->pause();
    for (const auto& g : gs_.gooses)
        if (g) g->pause();
    for (const auto& h : gs_.megaChickenT)
        if (h) h->pause();
}

void GameScene::resumeOthers() {
    for (const auto& s : gs_.skunks) {
        if (!s || !s->img.lock()) continue;
        // A skunk a Time Stop holds stays where it stands; only its clouds swell on, as they
        // did before the pause.
        if (s->frozen && gs_.isBulletTime)
            s->animStash->resumeAll();
        else
            s->resume();
    }
    for (const auto& b : gs_.bears)
        if (b && !b->bt) b->resume();
    for (const auto& g : gs_.gooses)
        if (g) g->resume();
    for (const auto& h : gs_.megaChickenT)
        if (h) h->resume();
}

void GameScene::clearOthers() {
    // Copies: each of these may take itself off its list.
    const auto skunks = gs_.skunks;
    for (const auto& s : skunks) {
        if (!s || !s->img.lock()) continue;
        s->stop(true);  // runs off, unpaid
        s->transitionStash->cancelAll();
    }
    const auto bears = gs_.bears;
    for (const auto& b : bears)
        if (b) b->rem();
    const auto squads = gs_.gooses;
    for (const auto& g : squads)
        if (g) g->rem();
}

void GameScene::dismissGuards() {
    const auto hens = gs_.megaChickenT;
    for (const auto& h : hens)
        if (h) h->del();
}

}  // namespace qh
