#pragma once
// A real game of the scene "scene", with everything in it: the screens of the scene flow around
// it, the real frame tables, a null mixer and the virtual clock. Time moves by advance(); the
// player acts by touches at the controls' places and by keys.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/sceneFlow.h"
#include "game/bear.h"
#include "game/fox.h"
#include "game/game_fixture.h"
#include "game/power.h"
#include "game/scene.h"
#include "game/skunk.h"
#include "game/transit.h"
#include "state/achiev.h"
#include "services/gamenet/gameNetwork.h"

namespace qh::test {

struct PlayFixture : GameFixture {
    explicit PlayFixture(int world = 1, uint64_t seed = 7) : GameFixture(world, seed) {
        gs.emask = sheets.loadImage("graph/terenmaska.png");
        // The power-up catalogue as a first start writes it; tests set levels and slots on it.
        gs.powers = defaultSettings().powers;
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::scene, [this] { return makeGameScene(gs, options); });
    }
    ~PlayFixture() { engine.scenes.removeAll(); }

    GameSceneOptions options;

    // The achievements record, for tests that watch banners queue.
    void withAchievements() { loadAchiev(gs, net, [] { return std::string("06/15/2013"); }); }
    bool queued(const std::string& key) const {
        return std::find(gs.achievStash.begin(), gs.achievStash.end(), key) != gs.achievStash.end();
    }

    GameScene& start() {
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(0);
        return scene();
    }
    GameScene& scene() { return *dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene)); }
    void runTo(int64_t t) { engine.advance(t - engine.now()); }
    void tap(double x, double y) {
        engine.touch(TouchPhase::Began, 1, x, y);
        engine.touch(TouchPhase::Ended, 1, x, y);
    }
    // A finger on a slot's stone, where it stands on the screen.
    void tapSlot(PowerUps::Side side) {
        auto s = scene().powerUps().stone(side);
        ASSERT_TRUE(s);
        tap(s->x, s->y);
    }
    // The button that shows this colour (a key of `colors`).
    static int buttonOf(const std::string& colour) {
        for (int nr = 1; nr <= 8; ++nr)
            if (colour == Button::colourName(nr)) return nr;
        return 0;
    }
    // A one-colour fox standing still at (x, y), listed in `foxes`.
    std::shared_ptr<Fox> standingFox(double x, double y, const std::string& colour, int size = 1) {
        auto fox = Fox::create(gs, scene().foxContext(), x, y, 2000);
        gs.foxes.push_back(fox);
        fox->makeScarf(std::vector<std::string>(6, colour));
        fox->makeRect(size);
        fox->trans->cancelAll();
        return fox;
    }
    // Spawning and waves stand still: the test alone puts enemies on the field.
    void holdRoundTimers() {
        engine.timers.pause(gs.foxTimer);
        engine.timers.pause(gs.levelTimer);
    }
    std::vector<std::shared_ptr<Fox>> onField() const {
        std::vector<std::shared_ptr<Fox>> out;
        for (const auto& f : gs.foxes)
            if (f && f->hasDisplay()) out.push_back(f);
        return out;
    }
};

}  // namespace qh::test
