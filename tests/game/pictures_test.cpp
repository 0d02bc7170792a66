// The game as it is drawn: real games of the scene "scene" on the headless desktop platform with
// the real art, drawn by the software renderer and read back as pixels. What these check is what
// only a picture shows: that the skunk's clouds, the Frenzy icons and the Time Stop clock are
// drawn over the controls and the field rather than under them.
//
// With QH_SHOTS set, every picture is also kept as QH_SHOTS + name + ".png" (QH_SHOTS is a
// prefix: "/tmp/shots/" or "/tmp/shots/run1-"), for a person to look at.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "state/gameState.h"
#include "state/settings.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "engine/sdl/platform.h"
#include "engine/sdl/screenshot.h"
#include "game/autoplay.h"
#include "game/bear.h"
#include "game/goose.h"
#include "game/power.h"
#include "game/scene.h"
#include "game/skunk.h"
#include "engine/sdl/sdl_fixture.h"
#include "tests/support/printers.h"

namespace qh {
namespace {

using test::TempDir;

Options headless(const TempDir& t) {
    Options o;
    o.headless = true;
    o.dataDir = t.file("docs");
    o.resourceDir = QH_SOURCE_DIR;
    return o;
}

struct DrawnGame {
    TempDir dir;
    Platform platform{headless(dir)};
    Engine engine{platform.audio(), platform.system(), 3};
    Save save{dir.file("docs")};
    GameState gs{GameServices{engine, platform.sheets(), save}};
    GameSceneOptions options;
    // A player on the colours, so that the score board shows a game as it goes; the slots,
    // the skunks and the bear are left to each test.
    std::unique_ptr<Autoplay> player;

    explicit DrawnGame(int world) {
        std::filesystem::create_directories(dir.file("docs"));
        platform.attach(engine);
        gs.gamestyle = world;
        gs.muted = true;
        gs.wh = {engine.letterbox().whW, engine.letterbox().whH};
        gs.powers = defaultSettings().powers;
        gs.changeGameStyle();
        gs.emask = platform.sheets().loadImage("graph/terenmaska.png");
        gs.restart();
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::scene, [this] { return makeGameScene(gs, options); });
    }
    ~DrawnGame() {
        player.reset();
        engine.scenes.removeAll();
        gs.points.reset();
        gs.foxes.clear();
        gs.skunks.clear();
        gs.bears.clear();
        gs.gooses.clear();
    }
    GameScene& start(const std::string& left, const std::string& right) {
        gs.slot.left = left;
        gs.slot.right = right;
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(0);
        AutoplayOptions o{AutoplayOptions::kDefaultReactionMs, AutoplayOptions::kDefaultErrorRate, 5,
                          [](const GameState&) { return std::optional<Tint>(); }, 0, 0};
        player = std::make_unique<Autoplay>(gs, o);
        return scene();
    }
    GameScene& scene() { return *dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene)); }
    void runTo(int64_t t) {
        while (engine.now() < t)
            engine.advance(std::min<int64_t>(Engine::frameTime(engine.frameCount() + 1), t) - engine.now());
    }
    bool runUntilPhase(const Bear& bear, Bear::Phase phase, int64_t ms) {
        const int64_t end = engine.now() + ms;
        while (bear.phase() != phase && engine.now() < end) engine.advanceToNextFrame();
        return bear.phase() == phase;
    }
    // The frame as it stands, read back; kept for a person when QH_SHOTS asks for it.
    SurfacePtr picture(const std::string& name) {
        const char* keep = std::getenv("QH_SHOTS");
        const std::string file = keep ? std::string(keep) + name + ".png" : dir.file(name + ".png");
        if (!platform.writeScreenshot(engine, file)) return nullptr;
        SurfacePtr loaded(IMG_Load(file.c_str()));
        if (!loaded) return nullptr;
        return SurfacePtr(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    }
    // The content point (x, y) in the picture's pixels (the window is the content area here).
    static SDL_Color at(const SDL_Surface& s, double x, double y) {
        return pixelAt(s, static_cast<int>(x), static_cast<int>(y));
    }
    const Button& button(int nr) {
        for (const auto& b : scene().buttons())
            if (b.g->nr == nr) return b;
        return scene().buttons().front();
    }
};

std::string worldName(int world) { return "world" + std::to_string(world); }

class Pictures : public testing::TestWithParam<int> {};

TEST_P(Pictures, SkunkCloudsCoverTheButtonsAndTheScoreBoard) {
    DrawnGame g(GetParam());
    GameScene& s = g.start(powerups::BulletTime, powerups::GooseSquadron);
    g.runTo(36000);  // the first wave step's skunk is on its way
    ASSERT_EQ(g.gs.skunks.size(), 1u);
    auto skunk = g.gs.skunks[0];
    // A button's middle and the score board's, first bare, then under a swollen cloud.
    const Button& b = g.button(2);
    const double bx = b.g->xx, by = b.g->yy;
    const double hx = 480, hy = 610;
    auto bare = g.picture("bare-" + worldName(GetParam()));
    ASSERT_TRUE(bare);
    const Button& left = g.button(6);
    skunk->toxic(bx, by);
    skunk->toxic(left.g->xx, left.g->yy);
    skunk->toxic(hx, hy);
    g.runTo(g.engine.now() + 1000);
    auto clouded = g.picture("skunk-clouds-" + worldName(GetParam()));
    ASSERT_TRUE(clouded);
    EXPECT_FALSE(test::near(DrawnGame::at(*bare, bx, by), DrawnGame::at(*clouded, bx, by), 12))
        << test::str(DrawnGame::at(*bare, bx, by));
    EXPECT_FALSE(test::near(DrawnGame::at(*bare, hx, hy), DrawnGame::at(*clouded, hx, hy), 12))
        << test::str(DrawnGame::at(*bare, hx, hy));
    (void)s;
}

TEST_P(Pictures, FrenzyIconsLieOverTheButtonsAndTheTimeStopClockOverTheField) {
    DrawnGame g(GetParam());
    GameScene& s = g.start(powerups::Frenzy, powerups::BulletTime);
    g.runTo(3000);
    const Button& b = g.button(5);
    auto before = g.picture("before-frenzy-" + worldName(GetParam()));
    ASSERT_TRUE(before);
    ASSERT_TRUE(s.powerUps().onPowerTap(PowerUps::Left));
    g.runTo(g.engine.now() + 100);
    auto frenzy = g.picture("frenzy-" + worldName(GetParam()));
    ASSERT_TRUE(frenzy);
    EXPECT_FALSE(test::near(DrawnGame::at(*before, b.g->xx, b.g->yy), DrawnGame::at(*frenzy, b.g->xx, b.g->yy), 12));

    // The clock a moment after it was thrown, over the hen house in the middle.
    ASSERT_TRUE(s.powerUps().onPowerTap(PowerUps::Right));
    g.runTo(g.engine.now() + 100);
    ASSERT_TRUE(s.powerUps().clock());
    auto clock = g.picture("timestop-" + worldName(GetParam()));
    ASSERT_TRUE(clock);
    EXPECT_FALSE(test::near(DrawnGame::at(*frenzy, 480, 320), DrawnGame::at(*clock, 480, 320), 12));
}

TEST_P(Pictures, BearWithSixSlotsLungingAndGeeseCrossing) {
    DrawnGame g(GetParam());
    GameScene& s = g.start(powerups::GooseSquadron, powerups::Frenzy);
    // The bear of this game wears all six colours and comes from below, so that it lunges with
    // its row right over the hen house; it comes a moment before the wave step would send one,
    // and that step then sends none.
    g.runTo(64999);
    s.bearArrival(SpawnPoint{430, 640}, 6);
    g.runTo(65000);
    ASSERT_EQ(g.gs.bears.size(), 1u);
    auto bear = g.gs.bears[0];
    ASSERT_EQ(bear->size, 6);
    ASSERT_TRUE(g.runUntilPhase(*bear, Bear::Phase::Lunging, 20000));
    g.runTo(g.engine.now() + 400);
    ASSERT_EQ(bear->phase(), Bear::Phase::Lunging);
    EXPECT_TRUE(g.picture("bear-" + worldName(GetParam())));

    // At the door, where the lunge lands, its row lies on the hen house: every square shows,
    // none is hidden under the roof (each one's pixel changes when the row is taken away).
    ASSERT_TRUE(g.runUntilPhase(*bear, Bear::Phase::BackingOff, 2000));
    auto door = g.picture("bear-at-door-" + worldName(GetParam()));
    auto row = bear->r.lock();
    ASSERT_TRUE(door && row);
    row->visible = false;
    auto bare = g.picture("bear-at-door-without-row-" + worldName(GetParam()));
    row->visible = true;
    ASSERT_TRUE(bare);
    for (int n = 1; n <= bear->size; ++n) {
        SCOPED_TRACE("slot " + std::to_string(n));
        const double x = row->x - 75 + 25 * (n - 1), y = row->y - 75;
        EXPECT_FALSE(test::near(DrawnGame::at(*door, x, y), DrawnGame::at(*bare, x, y), 12))
            << test::str(DrawnGame::at(*door, x, y)) << " at " << x << "," << y;
    }

    // Geese over the field, once the bear is gone and foxes come again.
    for (int n = bear->count; n <= bear->size; ++n)
        for (const auto& b : s.buttons())
            if (bear->slotColour(n) && b.g->color == *bear->slotColour(n)) {
                s.pressButton(b.g->nr);
                break;
            }
    ASSERT_TRUE(bear->dead);
    g.runTo(g.engine.now() + 6000);
    ASSERT_TRUE(s.powerUps().onPowerTap(PowerUps::Left));
    ASSERT_EQ(g.gs.gooses.size(), 1u);
    g.runTo(g.engine.now() + 3000);
    ASSERT_EQ(g.gs.gooses.size(), 1u);
    const auto centre = *g.gs.gooses[0]->position();
    EXPECT_GT(centre.x, 100);
    EXPECT_LT(centre.x, 860);
    EXPECT_TRUE(g.picture("geese-" + worldName(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Worlds, Pictures, testing::Values(1, 2, 3, 4),
                         [](const testing::TestParamInfo<int>& i) { return worldName(i.param); });

}  // namespace
}  // namespace qh
