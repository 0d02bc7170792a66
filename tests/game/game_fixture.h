#pragma once
// A game in progress without the game scene: the shared world (tests/support/world.h) with the
// real frame tables of the chosen world (read from graph/*.json, no pictures), a GameState
// switched to that world, the hen house where the scene puts it, and the layers the scene hands
// its actors.
//
// The layers hang from a root the fixture owns, not from the engine's stage: actors and their
// tween groups must go before the engine does, and members are destroyed in reverse order.

#include <functional>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "game/fox.h"
#include "game/pointSys.h"
#include "tests/support/world.h"

namespace qh::test {

struct GameFixture : World {
    GroupPtr root = newGroup(nullptr);
    GroupPtr foxLayer = newGroup(root.get());
    GroupPtr rowLayer = newGroup(root.get());
    GroupPtr effects = newGroup(root.get());
    GroupPtr hud = newGroup(root.get());

    explicit GameFixture(int world = 1, uint64_t seed = 7) : World(WorldOptions{.tag = "game"}) {
        engine.random.reseed(seed);
        engine.cosmetic.reseed(seed + 1);
        gs.gamestyle = world;
        gs.changeGameStyle();
        gs.restart();
        gs.sX = 463;  // the hen house, as the game scene places it
        gs.sY = 303;
    }
    ~GameFixture() {
        gs.points.reset();
        gs.foxes.clear();
        root->removeAll();
    }

    FoxContext foxContext() const { return FoxContext{foxLayer, rowLayer, effects, {}, {}}; }
    std::shared_ptr<Fox> spawn(double x, double y, int64_t speed = 2000) {
        auto f = Fox::create(gs, foxContext(), x, y, speed);
        gs.foxes.push_back(f);
        return f;
    }
    // The score keeper the actors pay through and take lives from.
    PointSys& withPoints() {
        gs.points = std::make_shared<PointSys>(gs, hud);
        return *gs.points;
    }
    // Display frame by display frame until done() holds; false when it did not within ms.
    bool runUntil(const std::function<bool()>& done, int64_t ms) {
        const int64_t end = engine.now() + ms;
        while (!done()) {
            if (engine.now() >= end) return false;
            engine.advanceToNextFrame();
        }
        return true;
    }
};

}  // namespace qh::test
