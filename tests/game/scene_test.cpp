#include "game/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/sceneFlow.h"
#include "game/game_fixture.h"
#include "game/bear.h"
#include "game/goose.h"
#include "game/megaChicken.h"
#include "game/pointSys.h"
#include "game/skunk.h"
#include "game/transit.h"
#include "state/achiev.h"
#include "services/gamenet/gameNetwork.h"

// Whole games of the scene "scene" on the virtual clock, with the real frame tables, the stand-in
// screens of the scene flow around it and a null mixer. Nothing here waits on a real clock: time
// moves by engine.advance() and the player acts by touches at the controls' places.

namespace qh {
namespace {

constexpr int kPlentyOfLives = 100000;  // a game that lasts as long as a test needs

struct SceneFixture : test::GameFixture {
    GameSceneOptions options;
    int made = 0;  // game scenes built so far

    explicit SceneFixture(int world = 1, uint64_t seed = 7) : GameFixture(world, seed) {
        gs.emask = sheets.loadImage("graph/terenmaska.png");
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::scene, [this] {
            ++made;
            return makeGameScene(gs, options);
        });
    }
    ~SceneFixture() { engine.scenes.removeAll(); }

    GameScene& start() {
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(0);
        return scene();
    }
    GameScene& scene() {
        auto* s = dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene));
        EXPECT_NE(s, nullptr);
        return *s;
    }
    void runTo(int64_t t) { engine.advance(t - engine.now()); }
    void tap(double x, double y) {
        engine.touch(TouchPhase::Began, 1, x, y);
        engine.touch(TouchPhase::Ended, 1, x, y);
    }
    std::vector<std::shared_ptr<Fox>> onField() const {
        std::vector<std::shared_ptr<Fox>> out;
        for (const auto& f : gs.foxes)
            if (f && f->hasDisplay()) out.push_back(f);
        return out;
    }
    bool queued(const std::string& key) const {
        return std::find(gs.achievStash.begin(), gs.achievStash.end(), key) != gs.achievStash.end();
    }
    // The bear in front killed as a player kills it: its colours, slot by slot, on the buttons.
    void killBear() {
        ASSERT_FALSE(gs.bears.empty());
        const auto bear = gs.bears.front();
        GameScene& s = scene();
        for (int n = bear->count; n <= bear->size && !bear->dead; ++n)
            for (const auto& b : s.buttons())
                if (bear->slotColour(n) && b.g->color == *bear->slotColour(n)) {
                    s.pressButton(b.g->nr);
                    break;
                }
        ASSERT_TRUE(bear->dead);
    }
};

int indexIn(const Group* view, const NodePtr& n) { return n && view ? view->indexOf(n.get()) : -1; }

// --- the field ------------------------------------------------------------------------------

struct WindowCase {
    int w, h;
    double ox, oy;
};

class GameSceneField : public ::testing::TestWithParam<WindowCase> {};

TEST_P(GameSceneField, LayersStackInOrderAndControlsHugTheRealEdges) {
    const WindowCase c = GetParam();
    SceneFixture f;
    f.engine.setWindowSize(c.w, c.h);
    GameScene& s = f.start();
    const auto& l = s.layers();
    const Group* view = s.view();
    ASSERT_NE(view, nullptr);

    // From the bottom of the scene to the top. The rows lie over every control and banner, and
    // only the stink (and the pause menu, brought up over all of it) covers them.
    const std::vector<std::pair<const char*, NodePtr>> order{
        {"dim", l.dim},           {"background", l.background}, {"foxes", l.foxes},
        {"skunks", l.skunks},     {"bears", l.bears},           {"terrain", l.terrain},
        {"kurnik", l.kurnik},     {"effects", l.effects},       {"geese", l.geese},
        {"playB", l.playB},       {"pauseB", l.pauseB},         {"backToMenu", l.backToMenu},
        {"restart", l.restart},   {"resume", l.resume},         {"sound", l.soundToggle},
        {"buttons", l.buttons},   {"keyHints", l.keyHints},     {"hud", l.hud},
        {"power", l.power},       {"banner", l.banner},         {"overField", l.overField},
        {"achievBanners", l.achievBanners}, {"rows", l.rows},   {"bearRows", l.bearRows},
        {"clouds", l.clouds}};
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        ASSERT_GE(indexIn(view, order[i].second), 0) << order[i].first;
        EXPECT_LT(indexIn(view, order[i].second), indexIn(view, order[i + 1].second))
            << order[i].first << " must lie below " << order[i + 1].first;
    }

    EXPECT_DOUBLE_EQ(f.gs.sX, 463);
    EXPECT_DOUBLE_EQ(f.gs.sY, 303);
    EXPECT_DOUBLE_EQ(l.kurnik->x, 463);
    EXPECT_DOUBLE_EQ(l.kurnik->rotation, -90);
    // Backgrounds cover the whole screen, bands included, at the picture's own proportions;
    // the dim fills it.
    const double whW = 960 - 2 * c.ox, whH = 640 - 2 * c.oy;
    for (const auto& img : {l.background, l.terrain}) {
        EXPECT_DOUBLE_EQ(img->width * 640, img->height * 960) << "never stretched out of shape";
        EXPECT_GE(img->width + 1e-9, whW);
        EXPECT_GE(img->height + 1e-9, whH);
        EXPECT_TRUE(std::abs(img->width - whW) < 1e-9 || std::abs(img->height - whH) < 1e-9) << "no larger than needed";
    }
    EXPECT_DOUBLE_EQ(l.dim->width, whW);
    EXPECT_NEAR(l.dim->alpha, 128.0 / 255, 1e-9);
    // The terrain is cut by the mask, whose fences and bushes lie on the picture's own however
    // the picture is stretched: a column (row) of the mask covers the same column (row) of the
    // 960 x 640 picture.
    const auto& m = l.terrain->mask;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->image, f.gs.emask);
    const double pictureW = l.terrain->width, pictureH = l.terrain->height;
    for (double px : {0.0, 115.0, 408.0, 858.0, 960.0}) {
        const double onPicture = (px / 960 - 0.5) * pictureW;
        const double onMask = (px - 480) * m->xScale + m->x;
        EXPECT_NEAR(onMask, onPicture, 1e-9) << "column " << px;
    }
    for (double py : {0.0, 62.0, 600.0, 640.0}) {
        const double onPicture = (py / 640 - 0.5) * pictureH;
        const double onMask = (py - 320) * m->yScale + m->y;
        EXPECT_NEAR(onMask, onPicture, 1e-9) << "row " << py;
    }

    // Along the real top edge, and whole on the screen.
    EXPECT_DOUBLE_EQ(l.pauseB->y, std::max(30.0, l.pauseB->height / 2 + 2) + c.oy);
    EXPECT_DOUBLE_EQ(l.playB->x, 200);
    EXPECT_DOUBLE_EQ(l.muteB->x, 760);
    EXPECT_DOUBLE_EQ(l.unmuteB->y, 30 + c.oy);
    // The pause menu stands on the hen house, hidden while playing.
    EXPECT_DOUBLE_EQ(l.backToMenu->y, 403);
    EXPECT_DOUBLE_EQ(l.restart->y, 303);
    EXPECT_DOUBLE_EQ(l.resume->y, 203);
    EXPECT_DOUBLE_EQ(l.resume->rotation, -90);
    for (const auto& b : {l.backToMenu, l.restart, l.resume}) EXPECT_FALSE(b->visible);

    // A fox walks in the fox layer, its row floats in the row layer above every fox, and the
    // terrain lies over both.
    f.runTo(1800);
    ASSERT_EQ(f.gs.foxes.size(), 1u);
    const auto& fox = f.gs.foxes[0];
    EXPECT_EQ(fox->body()->parent(), l.foxes.get());
    EXPECT_EQ(fox->r.lock()->parent(), l.rows.get());
}

INSTANTIATE_TEST_SUITE_P(GameSceneWindows, GameSceneField,
                         ::testing::Values(WindowCase{960, 640, 0, 0}, WindowCase{1136, 640, -88, 0},
                                           WindowCase{960, 800, 0, -80}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                             return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

TEST(GameSceneSound, StartsTheMusicUnlessMutedAndSetsTheEffectChannels) {
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "sound on");
        SceneFixture f;
        f.gs.muted = muted;
        f.gs.musicVolume = 0.6;
        f.gs.soundVolume = 0.7;
        // Whatever played before the game is stopped.
        PlayOptions note;
        note.channel = 5;
        f.audio.play(f.gs.soundStash.at("Nuke"), note);
        GameScene& s = f.start();

        EXPECT_EQ(f.audio.soundOn(5), 0);
        if (!muted) {
            EXPECT_EQ(f.audio.soundOn(1), f.gs.backgroundMusic2);
            EXPECT_EQ(f.audio.loopsOn(1), -1);
            EXPECT_EQ(f.audio.fadeInOn(1), 500);
            EXPECT_DOUBLE_EQ(f.audio.getVolume(1), 0.6);
            EXPECT_EQ(f.gs.backgroundMusicChannel.value_or(0), 1);
        } else {
            EXPECT_EQ(f.audio.soundOn(1), 0);
        }
        for (int ch = 2; ch <= Audio::kChannels; ++ch) {
            EXPECT_DOUBLE_EQ(f.audio.maxVolume(ch), 0.85) << ch;
            EXPECT_DOUBLE_EQ(f.audio.getVolume(ch), muted ? 0.0 : 0.7) << ch;
        }
        // The frame on top of the toggle shows the state.
        const auto& l = s.layers();
        const bool muteOnTop = l.soundToggle->indexOf(l.muteB.get()) > l.soundToggle->indexOf(l.unmuteB.get());
        EXPECT_EQ(muteOnTop, muted);
    }
}

TEST(GameSceneSound, ToggleWorksPlayingPausedAndAfterTheEndWithoutStoringIt) {
    SceneFixture f;
    GameScene& s = f.start();
    const auto& l = s.layers();
    auto muteOnTop = [&] { return l.soundToggle->indexOf(l.muteB.get()) > l.soundToggle->indexOf(l.unmuteB.get()); };

    f.tap(760, 30);
    EXPECT_TRUE(f.gs.muted);
    EXPECT_TRUE(muteOnTop());
    EXPECT_DOUBLE_EQ(f.audio.effectiveVolume(1), 0);
    EXPECT_DOUBLE_EQ(f.audio.effectiveVolume(4), 0);

    // Muted during the pause, the music stays silent after the resume.
    f.tap(200, 30);
    ASSERT_TRUE(f.gs.paused);
    f.tap(760, 30);
    EXPECT_FALSE(f.gs.muted);
    EXPECT_GT(f.audio.effectiveVolume(4), 0);
    f.tap(760, 30);
    EXPECT_TRUE(f.gs.muted);
    f.tap(200, 30);
    ASSERT_FALSE(f.gs.paused);
    EXPECT_DOUBLE_EQ(f.audio.effectiveVolume(1), 0);

    s.gameO(EndMode::Menu);
    f.tap(760, 30);
    EXPECT_FALSE(f.gs.muted);
    EXPECT_FALSE(muteOnTop());
    EXPECT_GT(f.audio.effectiveVolume(1), 0);
    // Only the main menu stores the choice.
    EXPECT_FALSE(std::filesystem::exists(f.docs / "settings.json"));
}

// --- spawning -------------------------------------------------------------------------------

TEST(GameSceneSpawn, FoxesComeEverySpawnTimeWithOneSlotAndTheirWalkTime) {
    SceneFixture f;
    f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(1799);
    EXPECT_TRUE(f.gs.foxes.empty());
    f.runTo(1800);
    ASSERT_EQ(f.gs.foxes.size(), 1u);
    f.runTo(3599);
    EXPECT_EQ(f.gs.foxes.size(), 1u);
    f.runTo(3600);
    EXPECT_EQ(f.gs.foxes.size(), 2u);

    // Before the first wave step every fox has one slot and walks in within 2000 ms; from it on
    // they walk in within 2500 ms.
    f.runTo(35000);
    const size_t before = f.gs.foxes.size();
    for (const auto& fox : f.gs.foxes) {
        EXPECT_EQ(fox->size, 1);
        EXPECT_EQ(fox->speed, 2000);
        ASSERT_EQ(fox->scarfC.size(), 6u);
        // The family follows its one colour.
        const auto& c = fox->scarfC[0];
        const bool rgb = c == "red" || c == "green" || c == "blue" || c == "white";
        EXPECT_EQ(fox->typ, rgb ? "rgb" : "cmyk") << c;
    }
    f.runTo(60000);
    ASSERT_GT(f.gs.foxes.size(), before);
    std::set<int> sizes;
    for (size_t i = before; i < f.gs.foxes.size(); ++i) {
        EXPECT_EQ(f.gs.foxes[i]->speed, 2500);
        sizes.insert(f.gs.foxes[i]->size);
    }
    EXPECT_EQ(sizes, (std::set<int>{1, 2}));
}

TEST(GameSceneSpawn, ColourPicksFollowTheirPatternAndFamily) {
    SceneFixture f;
    GameScene& s = f.start();
    const std::map<std::string, int> number{{"red", 1},  {"green", 2},   {"blue", 3},   {"white", 4},
                                            {"cyan", 5}, {"magenta", 6}, {"yellow", 7}, {"black", 8}};
    auto familyOf = [](const std::set<int>& cs) -> std::string {
        if (std::all_of(cs.begin(), cs.end(), [](int c) { return c <= 4; })) return "rgb";
        if (std::all_of(cs.begin(), cs.end(), [](int c) { return c >= 5; })) return "cmyk";
        return "";
    };
    // Which of the six pieces carry the same colour, for each size.
    const std::map<int, std::vector<std::vector<int>>> runs{
        {1, {{0, 1, 2, 3, 4, 5}}}, {2, {{0, 1, 2}, {3, 4, 5}}}, {3, {{0, 1}, {2, 3}, {4, 5}}}};
    for (int n : {1, 2, 3, 6}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::set<int> firsts, lasts;
        std::set<std::string> families;
        for (int draw = 0; draw < 2000; ++draw) {
            const ColourPick p = s.pickColours(n);
            ASSERT_EQ(p.names.size(), 6u);
            std::vector<int> c;
            for (const auto& name : p.names) {
                ASSERT_TRUE(number.count(name)) << name;
                c.push_back(number.at(name));
            }
            firsts.insert(c.front());
            lasts.insert(c.back());
            families.insert(p.family);
            if (n == 6) {
                EXPECT_EQ(p.family, "");
                continue;
            }
            std::set<int> distinct;
            for (const auto& run : runs.at(n)) {
                for (int i : run) ASSERT_EQ(c[i], c[run[0]]);
                distinct.insert(c[run[0]]);
            }
            ASSERT_EQ(distinct.size(), static_cast<size_t>(n)) << "a colour twice on one fox";
            ASSERT_EQ(p.family, familyOf(distinct));
        }
        // Every colour can come first and last: the draws cover all eight.
        EXPECT_EQ(firsts.size(), 8u);
        EXPECT_EQ(lasts.size(), 8u);
        if (n == 2 || n == 3) {
            EXPECT_EQ(families, (std::set<std::string>{"", "rgb", "cmyk"}));
        }
    }
}

TEST(GameSceneSpawn, SpawnPointsLieOnTheLeftTopOrBottomEdge) {
    SceneFixture f;
    GameScene& s = f.start();
    std::map<std::string, int> edges;
    for (int i = 0; i < 3000; ++i) {
        const SpawnPoint p = s.spawnPoint();
        if (p.x == 0 && p.y >= 1 && p.y <= 640) {
            ++edges["left"];
        } else if (p.y == 0 && p.x >= 1 && p.x <= 960) {
            ++edges["top"];
        } else if (p.y == 640 && p.x >= 1 && p.x <= 960) {
            ++edges["bottom"];
        } else {
            ADD_FAILURE() << "off the edges: " << p.x << ", " << p.y;
        }
    }
    ASSERT_EQ(edges.size(), 3u);
    for (const auto& [edge, n] : edges) EXPECT_GT(n, 800) << edge;  // about a third each

    for (int side : {1, 2}) {
        for (int i = 0; i < 200; ++i) {
            const SpawnPoint p = s.spawnPoint(true, side);
            EXPECT_EQ(p.x, side == 1 ? -300 : 1260);
            EXPECT_GE(p.y, 200);
            EXPECT_LE(p.y, 440);
        }
    }
}

TEST(GameSceneSpawn, ColourBlindFlagIsSetAgainByTheNextFoxOfItsSize) {
    SceneFixture f;
    f.start();
    f.gs.lifes = kPlentyOfLives;
    EXPECT_FALSE(f.gs.ColorBlind);
    f.runTo(1800);
    EXPECT_TRUE(f.gs.ColorBlind);

    // The first fox that gets away clears it; the next spawn sets it again.
    const int lives = f.gs.lifes;
    ASSERT_TRUE(f.runUntil([&] { return f.gs.lifes < lives; }, 30000));
    EXPECT_FALSE(f.gs.ColorBlind);
    const size_t n = f.gs.foxes.size();
    ASSERT_TRUE(f.runUntil([&] { return f.gs.foxes.size() > n; }, 2000));
    EXPECT_TRUE(f.gs.ColorBlind);

    // From the first wave step on, foxes of two colours set their own flag and a one-colour fox
    // that gets away clears ColorBlind for good.
    f.runTo(36000);
    EXPECT_EQ(f.gs.lsize, 2);
    ASSERT_TRUE(f.runUntil([&] { return f.gs.ColorBlinder; }, 20000));
    ASSERT_TRUE(f.runUntil([&] { return !f.gs.ColorBlind; }, 40000));
    f.runTo(f.engine.now() + 20000);
    EXPECT_FALSE(f.gs.ColorBlind);
}

// --- waves ----------------------------------------------------------------------------------

TEST(GameSceneWaves, SevenStepsFollowTheWaveTable) {
    SceneFixture f;
    // Every skunk that came, held so that a new one can never be taken for one that left.
    std::vector<std::shared_ptr<Skunk>> skunks;
    size_t bears = 0;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;

    struct Step {
        int waveCount, spawnTime, lsize;
        int64_t bearWalk;
        bool banner, bear;
    };
    const std::vector<Step> table{{2, 1620, 2, 7500, false, false}, {3, 1440, 2, 7000, true, true},
                                  {4, 1260, 3, 6500, true, false},  {5, 1080, 3, 6000, true, true},
                                  {6, 1000, 3, 5500, true, false},  {7, 1000, 3, 5000, true, true},
                                  {8, 1000, 3, 5000, true, false}};
    for (size_t k = 0; k < table.size(); ++k) {
        const Step& want = table[k];
        const int64_t at = 35000 + 30000 * static_cast<int64_t>(k);
        SCOPED_TRACE("step " + std::to_string(k + 1) + " at " + std::to_string(at));
        f.runTo(at - 1);
        EXPECT_EQ(f.gs.waveCount, want.waveCount - 1);
        const size_t bearsBefore = bears;
        f.runTo(at);
        for (const auto& k : f.gs.skunks)
            if (std::find(skunks.begin(), skunks.end(), k) == skunks.end()) skunks.push_back(k);
        const auto bear = f.gs.bears.empty() ? nullptr : f.gs.bears.back();
        if (bear) ++bears;
        EXPECT_EQ(f.gs.waveCount, want.waveCount);
        EXPECT_EQ(f.gs.spawnTime, want.spawnTime);
        EXPECT_EQ(f.gs.lsize, want.lsize);
        EXPECT_EQ(f.gs.lspeed, 2500);
        EXPECT_EQ(s.values().bearWalkTime, want.bearWalk);
        EXPECT_EQ(skunks.size(), k + 1);
        EXPECT_EQ(s.waveBanner() != nullptr, want.banner);
        ASSERT_EQ(bears, bearsBefore + (want.bear ? 1 : 0));
        if (want.bear) {
            EXPECT_EQ(bear->walkTime, want.bearWalk);
            EXPECT_EQ(bear->colours.size(), 6u);
            EXPECT_GE(bear->size, 2);
            EXPECT_LE(bear->size, 6);
            EXPECT_TRUE(bear->startX == 0 || bear->startY == 0 || bear->startY == 640);
            // Killed at once, the bear gives the field back with the timers as they stood.
            f.killBear();
        }
        // The spawn timer was replaced: the next fox comes a whole new period after the step.
        const size_t n = f.gs.foxes.size();
        f.runTo(at + want.spawnTime - 1);
        EXPECT_EQ(f.gs.foxes.size(), n);
        f.runTo(at + want.spawnTime);
        EXPECT_EQ(f.gs.foxes.size(), n + 1);
    }
}

TEST(GameSceneWaves, BannerFallsShakesTheGroundAndBurstsIntoFeathers) {
    SceneFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(65000);
    auto banner = s.waveBanner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->parent(), s.layers().banner.get());
    EXPECT_DOUBLE_EQ(banner->x, 480);
    EXPECT_DOUBLE_EQ(banner->y, 0);
    auto terrain = s.layers().terrain;
    const double terrainX = terrain->x;

    ASSERT_TRUE(f.runUntil([&] { return banner->y == 170; }, 600));
    const int64_t landed = f.engine.now();
    EXPECT_GE(landed, 65500);
    EXPECT_DOUBLE_EQ(terrain->x, terrainX - 5);
    std::vector<std::shared_ptr<Node>> feathers;
    for (const auto& n : s.layers().banner->children())
        if (n != banner) feathers.push_back(n);
    ASSERT_EQ(feathers.size(), 30u);
    const double hw = banner->width / 2, hh = banner->height / 2;
    std::set<double> xs, ys;
    for (const auto& n : feathers) {
        xs.insert(n->x);
        ys.insert(n->y);
    }
    // Each starts at the centre, the middle of a side or a corner of the banner.
    for (double x : xs) EXPECT_TRUE(x == 480 - hw || x == 480 || x == 480 + hw) << x;
    for (double y : ys) EXPECT_TRUE(y == 170 - hh || y == 170 || y == 170 + hh) << y;

    f.runTo(landed + 100);
    EXPECT_DOUBLE_EQ(terrain->x, terrainX);
    f.runTo(landed + 540);
    for (const auto& n : feathers) EXPECT_TRUE(n->removed());
    f.runTo(66999);
    EXPECT_FALSE(banner->removed());
    f.runTo(67000);
    EXPECT_TRUE(banner->removed());
}

TEST(GameSceneWaves, BearStopsTheFieldAndTheWaveTimerGoesOnWithWhatItHadLeft) {
    SceneFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(64999);
    const auto fleeing = f.onField();
    ASSERT_FALSE(fleeing.empty());
    f.gs.toKill = 1;
    EXPECT_TRUE(f.gs.bears.empty());
    f.runTo(65000);
    ASSERT_EQ(f.gs.bears.size(), 1u);
    EXPECT_TRUE(s.values().bearPresent);
    EXPECT_EQ(f.gs.toKill, 0);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.foxTimer));
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.levelTimer));
    EXPECT_EQ(f.engine.timers.remaining(f.gs.levelTimer), 25000);
    // Every fox runs to the nearer side edge and vanishes there.
    f.runTo(65000 + 1000 + 800 + 40);
    for (const auto& fox : fleeing) EXPECT_FALSE(fox->hasDisplay());

    // A pause while the bear is there leaves the two timers standing.
    f.tap(200, 30);
    f.runTo(70000);
    f.tap(200, 30);
    ASSERT_FALSE(f.gs.paused);
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.foxTimer));
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.levelTimer));
    f.runTo(85000);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_EQ(f.gs.waveCount, 3);

    // The bear dies at 85 s: it lifts the flag and resumes both timers.
    ASSERT_EQ(f.gs.bears.size(), 1u) << "the bear stayed all the while";
    f.killBear();
    EXPECT_FALSE(s.values().bearPresent);
    EXPECT_TRUE(f.gs.bears.empty());
    EXPECT_FALSE(f.engine.timers.isPaused(f.gs.foxTimer));
    EXPECT_FALSE(f.engine.timers.isPaused(f.gs.levelTimer));
    f.runTo(85000 + 25000 + 5000 - 1);
    EXPECT_EQ(f.gs.waveCount, 3);
    f.runTo(85000 + 25000 + 5000);
    EXPECT_EQ(f.gs.waveCount, 4);
    EXPECT_FALSE(f.gs.foxes.empty());
}

// --- pause ----------------------------------------------------------------------------------

TEST(GameScenePause, FreezesFoxesSpawnAndWaveButNotTheSceneTweens) {
    SceneFixture f;
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    // The pause alone: the bear of the step at 65 s is killed as it comes, and the pause spans
    // the step at 95 s, which brings none (the bear due behind a pause is BearInPlay's).
    f.runTo(65000);
    f.killBear();
    f.runTo(92000);
    const auto foxes = f.onField();
    ASSERT_FALSE(foxes.empty());
    std::vector<std::pair<double, double>> where;
    for (const auto& fox : foxes) where.emplace_back(fox->body()->x, fox->body()->y);
    const size_t n = f.gs.foxes.size();
    const int64_t waveLeft = f.engine.timers.remaining(f.gs.levelTimer);

    f.tap(200, 30);
    ASSERT_TRUE(f.gs.paused);
    const auto& l = s.layers();
    const Group* view = s.view();
    // The dim covers the field, the play button covers the pause button, the menu is on top.
    EXPECT_GT(indexIn(view, l.dim), indexIn(view, l.power));
    EXPECT_GT(indexIn(view, l.playB), indexIn(view, l.dim));
    EXPECT_GT(indexIn(view, l.playB), indexIn(view, l.pauseB));
    EXPECT_LT(indexIn(view, l.resume), indexIn(view, l.restart));
    EXPECT_LT(indexIn(view, l.restart), indexIn(view, l.backToMenu));
    for (const auto& b : {l.backToMenu, l.restart, l.resume}) EXPECT_TRUE(b->visible);
    EXPECT_TRUE(f.audio.isChannelPaused(1));

    // The wave step due at 95 s comes all the same (its delay is not held) and the banner falls
    // with the scene tween group, but no fox moves or comes.
    f.runTo(96000);
    EXPECT_EQ(f.gs.waveCount, 4);
    ASSERT_TRUE(s.waveBanner());
    EXPECT_DOUBLE_EQ(s.waveBanner()->y, 170);
    EXPECT_EQ(f.gs.foxes.size(), n);
    for (size_t i = 0; i < foxes.size(); ++i) {
        ASSERT_TRUE(foxes[i]->hasDisplay()) << "fox " << i << " went during the pause";
        EXPECT_DOUBLE_EQ(foxes[i]->body()->x, where[i].first);
        EXPECT_DOUBLE_EQ(foxes[i]->body()->y, where[i].second);
    }
    EXPECT_TRUE(f.engine.timers.isPaused(f.gs.foxTimer));
    EXPECT_EQ(f.engine.timers.remaining(f.gs.levelTimer), waveLeft);

    // A fox that a Time Stop holds stays held through the resume.
    foxes.front()->bt = true;
    f.runTo(97000);
    f.tap(200, 30);
    ASSERT_FALSE(f.gs.paused);
    for (const auto& b : {l.backToMenu, l.restart, l.resume}) EXPECT_FALSE(b->visible);
    EXPECT_LT(indexIn(view, l.dim), indexIn(view, l.background));
    EXPECT_GT(indexIn(view, l.pauseB), indexIn(view, l.playB));
    EXPECT_FALSE(f.audio.isChannelPaused(1));
    f.runTo(97100);
    ASSERT_TRUE(foxes.front()->hasDisplay());
    EXPECT_DOUBLE_EQ(foxes.front()->body()->x, where.front().first);
    EXPECT_DOUBLE_EQ(foxes.front()->body()->y, where.front().second);
    bool moved = false;
    for (size_t i = 1; i < foxes.size(); ++i)
        moved = moved || (foxes[i]->body() && (foxes[i]->body()->x != where[i].first ||
                                                foxes[i]->body()->y != where[i].second));
    EXPECT_TRUE(moved);
    // The spawn timer made by the step during the pause starts its period at the resume; the
    // wave timer goes on with what it had left.
    f.runTo(97000 + 1260 - 1);
    EXPECT_EQ(f.gs.foxes.size(), n);
    f.runTo(97000 + 1260);
    EXPECT_EQ(f.gs.foxes.size(), n + 1);
    const int64_t nextStep = 97000 + waveLeft + 5000;
    f.runTo(nextStep - 1);
    EXPECT_EQ(f.gs.waveCount, 4);
    f.runTo(nextStep);
    EXPECT_EQ(f.gs.waveCount, 5);
}

TEST(GameScenePause, KeyPTogglesAndSurvivalTimersCountOnlyPlayTime) {
    SceneFixture f;
    loadAchiev(f.gs, f.net, [] { return std::string("06/15/2013"); });
    GameScene& s = f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(10000);
    EXPECT_TRUE(f.engine.key(KeyEvent{"p"}));
    ASSERT_TRUE(f.gs.paused);
    f.runTo(15000);
    EXPECT_TRUE(f.engine.key(KeyEvent{"p"}));
    ASSERT_FALSE(f.gs.paused);
    // Keys the game has no use for go on to whoever else listens.
    EXPECT_FALSE(s.onKey(KeyEvent{"back"}));

    auto survival = GameScene::kSurvival;
    std::sort(survival.begin(), survival.end(), [](const auto& a, const auto& b) { return a.ms < b.ms; });
    for (const auto& [ms, key] : survival) {
        SCOPED_TRACE(key);
        f.runTo(ms + 5000 - 1);
        EXPECT_FALSE(f.queued(key));
        f.runTo(ms + 5000);
        EXPECT_TRUE(f.queued(key));
    }
}

// --- the end --------------------------------------------------------------------------------

TEST(GameSceneEnd, LastLifeEndsTheGameOnceAndHandsOverASecondLater) {
    SceneFixture f;
    loadAchiev(f.gs, f.net, [] { return std::string("06/15/2013"); });
    GameScene& s = f.start();
    const TimerId spawn = f.gs.foxTimer, wave = f.gs.levelTimer;
    std::vector<std::shared_ptr<Fox>> seen;
    int lives = f.gs.lifes;
    // Nobody taps: the foxes take the three lives one by one.
    ASSERT_TRUE(f.runUntil(
        [&] {
            if (f.gs.lifes != lives) {
                lives = f.gs.lifes;
                if (lives >= 0) {
                    EXPECT_EQ(f.gs.deads, 3 - lives);
                }
            }
            if (!f.gs.koniec) seen = f.onField();
            return f.gs.koniec;
        },
        60000));
    const int64_t end = f.engine.now();
    EXPECT_LT(end, 30000);
    EXPECT_EQ(f.gs.lifes, -1);
    EXPECT_EQ(f.gs.deads, 3);
    EXPECT_TRUE(f.gs.paused);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_EQ(f.gs.foxTimer, 0u);
    EXPECT_EQ(f.gs.levelTimer, 0u);
    EXPECT_FALSE(f.engine.timers.exists(spawn));
    EXPECT_FALSE(f.engine.timers.exists(wave));
    for (const auto& fox : seen)
        if (fox->hasDisplay()) {
            EXPECT_TRUE(fox->poofing());
        }

    // Later frames call it again and a pause-menu exit comes too late: neither adds anything.
    size_t timers = f.engine.timers.count();
    s.gameO(EndMode::Menu);
    while (Engine::frameTime(f.engine.frameCount() + 1) < end + 1000) {
        f.engine.advanceToNextFrame();
        EXPECT_LE(f.engine.timers.count(), timers);
        timers = f.engine.timers.count();
        EXPECT_EQ(f.engine.scenes.current(), scenes::scene);
    }
    f.runTo(end + 999);
    EXPECT_EQ(f.engine.scenes.current(), scenes::scene);
    f.runTo(end + 1000);
    EXPECT_EQ(f.engine.scenes.current(), scenes::gameOver);
}

TEST(GameSceneEnd, TheLastLifeCancelsTheSurvivalTimers) {
    SceneFixture f;
    loadAchiev(f.gs, f.net, [] { return std::string("06/15/2013"); });
    f.start();
    f.gs.lifes = kPlentyOfLives;
    f.runTo(29500);
    f.gs.lifes = 0;  // as a fox running off with the last hen leaves it
    f.engine.advanceToNextFrame();
    ASSERT_TRUE(f.gs.koniec);
    f.runTo(30200);
    EXPECT_EQ(f.engine.scenes.current(), scenes::scene);
    EXPECT_FALSE(f.queued("QuickShooter"));
}

TEST(GameSceneEnd, PauseMenuExitsAskFirstAndAReflexEnterKeepsTheGame) {
    struct Case {
        const char* label;
        double y;
        const char* question;
    };
    for (const Case& c : {Case{"Back to menu", 403, GameScene::kLeaveQuestion},
                          Case{"restart", 303, GameScene::kRestartQuestion}}) {
        SCOPED_TRACE(c.label);
        SceneFixture f;
        f.start();
        f.gs.lifes = kPlentyOfLives;
        f.runTo(5000);
        f.tap(200, 30);
        ASSERT_TRUE(f.gs.paused);
        for (const char* answer : {"enter", "back", "no"}) {
            SCOPED_TRACE(answer);
            f.tap(463, c.y);
            ASSERT_TRUE(f.engine.alerts.isOpen());
            EXPECT_EQ(f.engine.alerts.top()->message, c.question);
            EXPECT_EQ(f.engine.alerts.top()->buttons, (std::vector<std::string>{"Yes", "No"}));
            if (answer == std::string("no"))
                f.engine.alerts.answer(2);
            else
                f.engine.key(KeyEvent{answer});
            EXPECT_FALSE(f.engine.alerts.isOpen());
            f.runTo(f.engine.now() + 1500);
            EXPECT_FALSE(f.gs.koniec);
            EXPECT_TRUE(f.gs.paused);
            EXPECT_EQ(f.engine.scenes.current(), scenes::scene);
        }
    }
}

TEST(GameSceneEnd, PauseMenuExitsLeaveASecondLater) {
    struct Case {
        const char* label;
        double y;  // the button's place on the hen house
        const char* to;
    };
    for (const Case& c : {Case{"Back to menu", 403, scenes::menu}, Case{"restart", 303, scenes::scene}}) {
        SCOPED_TRACE(c.label);
        SceneFixture f;
        loadAchiev(f.gs, f.net, [] { return std::string("06/15/2013"); });
        GameScene& s = f.start();
        f.gs.lifes = kPlentyOfLives;
        f.runTo(29500);
        // A guard hen on her patrol, as the Hen Guard sends her (now, so no fox takes her first).
        auto house = s.layers().kurnik;
        auto hen = MegaChicken::create(f.gs, *s.layers().overField, house->x, house->y, house->width, house->height);
        ASSERT_TRUE(hen);
        f.gs.megaChickenT.push_back(hen);
        f.tap(200, 30);
        ASSERT_TRUE(f.gs.paused);
        f.tap(463, c.y);
        ASSERT_TRUE(f.engine.alerts.isOpen()) << "the game is not thrown away without asking";
        EXPECT_FALSE(f.gs.koniec);
        f.engine.alerts.answer(1);
        EXPECT_TRUE(f.gs.koniec);
        // Paused and ended: neither the play button nor the key resumes it.
        f.tap(200, 30);
        f.engine.key(KeyEvent{"p"});
        EXPECT_TRUE(f.gs.paused);
        // The survival timers went with the game, though the scene is still there.
        f.runTo(30499);
        EXPECT_FALSE(f.queued("QuickShooter"));
        EXPECT_EQ(f.made, 1);
        EXPECT_EQ(f.engine.scenes.current(), scenes::scene);
        EXPECT_TRUE(hen->onDuty()) << "her patrol goes on until the scene is left";
        f.runTo(30500);
        EXPECT_EQ(f.engine.scenes.current(), c.to);
        EXPECT_FALSE(hen->onDuty()) << "dismissed on leaving";
        if (c.to == std::string(scenes::scene)) {
            // Through the relay scene, a fresh game from scratch.
            EXPECT_EQ(f.made, 2);
            EXPECT_EQ(f.gs.lifes, 3);
            EXPECT_EQ(f.gs.score, 0);
            EXPECT_EQ(f.gs.lsize, 1);
            EXPECT_EQ(f.gs.spawnTime, 1800);
            EXPECT_FALSE(f.gs.koniec);
            EXPECT_FALSE(f.gs.paused);
            EXPECT_EQ(f.gs.startGameTime, 30500);
            f.runTo(30500 + 1800);
            EXPECT_EQ(f.gs.foxes.size(), 1u);
        } else {
            EXPECT_EQ(f.gs.foxTimer, 0u);
            EXPECT_EQ(f.gs.levelTimer, 0u);
        }
    }
}

TEST(GameSceneEnd, ResumeButtonGoesOnWhereThePauseStopped) {
    SceneFixture f;
    GameScene& s = f.start();
    f.runTo(1000);
    f.tap(200, 30);
    const int64_t left = f.engine.timers.remaining(f.gs.foxTimer);
    f.runTo(9000);
    f.tap(463, 203);
    ASSERT_FALSE(f.gs.paused);
    EXPECT_FALSE(s.layers().resume->visible);
    f.runTo(9000 + left - 1);
    EXPECT_TRUE(f.gs.foxes.empty());
    f.runTo(9000 + left);
    EXPECT_EQ(f.gs.foxes.size(), 1u);
}

// --- keyboard -------------------------------------------------------------------------------

// A fox of one colour standing still in the middle of the field, where every tap can reach it.
std::shared_ptr<Fox> foxOf(SceneFixture& f, GameScene& s, const std::string& colour) {
    auto fox = Fox::create(f.gs, s.foxContext(), 300, 300, 2000);
    f.gs.foxes.push_back(fox);
    fox->makeScarf(std::vector<std::string>(6, colour));
    fox->makeRect(1);
    fox->trans->cancelAll();
    return fox;
}

TEST(GameSceneKeys, EachHintNamesTheKeyThatTapsItsButton) {
    for (int world = 1; world <= 4; ++world) {
        SCOPED_TRACE("world " + std::to_string(world));
        SceneFixture f(world);
        f.engine.setWindowSize(1136, 640);
        GameScene& s = f.start();
        ASSERT_EQ(s.buttons().size(), 8u);
        const auto& hints = s.layers().keyHints;
        ASSERT_TRUE(hints->visible);  // a desktop has a keyboard
        std::set<std::string> used;
        for (const auto& b : s.buttons()) {
            SCOPED_TRACE("button " + std::to_string(b.g->nr));
            // The key written nearest to the button, on the button's own side of the screen.
            std::shared_ptr<Text> nearest;
            double best = 1e9;
            for (const auto& n : hints->children())
                if (auto t = std::dynamic_pointer_cast<Text>(n)) {
                    const double d = std::hypot(t->x - b.g->xx, t->y - b.g->yy);
                    if (d < best) {
                        best = d;
                        nearest = t;
                    }
                }
            ASSERT_TRUE(nearest);
            EXPECT_LT(best, 80);
            used.insert(nearest->text);

            // Pressing it does what a tap on the button does: the fox of its colour dies.
            auto fox = foxOf(f, s, Button::colourName(b.g->nr));
            const int kills = f.gs.fcounter2;
            EXPECT_TRUE(f.engine.key(KeyEvent{nearest->text}));
            EXPECT_TRUE(fox->dead);
            EXPECT_EQ(f.gs.fcounter2, kills + 1);
            f.engine.advanceToNextFrame();
        }
        EXPECT_EQ(used.size(), 8u);
        // A key up does nothing; a key while paused does nothing either.
        auto fox = foxOf(f, s, "red");
        EXPECT_FALSE(f.engine.key(KeyEvent{"1", false}));
        f.engine.key(KeyEvent{"p"});
        f.engine.key(KeyEvent{"1"});
        EXPECT_FALSE(fox->dead);
        f.engine.key(KeyEvent{"p"});
        f.tap(s.buttons()[4].g->xx, s.buttons()[4].g->yy);  // red, by finger
        EXPECT_TRUE(fox->dead);
    }
}

TEST(GameSceneKeys, HintsShowWhereAKeyboardIsTheRuleAndCanBeSwitched) {
    struct Case {
        const char* platform;
        std::optional<bool> asked;
        bool shown;
    };
    for (const Case& c : {Case{"Linux", std::nullopt, true}, Case{"Android", std::nullopt, false},
                          Case{"iPhone OS", std::nullopt, false}, Case{"Linux", false, false},
                          Case{"Android", true, true}}) {
        SCOPED_TRACE(c.platform);
        SceneFixture f;
        f.system.platform = c.platform;
        f.options.keyHints = c.asked;
        GameScene& s = f.start();
        EXPECT_EQ(s.layers().keyHints->visible, c.shown);
        EXPECT_EQ(s.keyHints(), c.shown);
        s.setKeyHints(!c.shown);
        EXPECT_EQ(s.layers().keyHints->visible, !c.shown);
        EXPECT_TRUE(f.engine.key(KeyEvent{GameScene::kHintsKey}));  // H switches them back
        EXPECT_EQ(s.layers().keyHints->visible, c.shown);
    }
}

// --- geese ----------------------------------------------------------------------------------

TEST(GameSceneGeese, SweepCatchesFoxesStrictlyInsideTheBoxAndReleasesTheLock) {
    SceneFixture f;
    const SpawnPoint squad{480, 320};
    GameScene& s = f.start();
    // A real squadron, its flight stopped with its centre on `squad`.
    auto goose = Goose::create(f.gs, s.layers().geese.get(), -Goose::kOffEdge, squad.y, Goose::kSquadSize, 8000);
    ASSERT_TRUE(goose);
    goose->transitionStash->cancelAll();
    goose->disp->x = squad.x;
    goose->disp->y = squad.y;
    struct Case {
        double dx, dy;
        bool caught;
    };
    const std::vector<Case> cases{{0, 0, true},      {99, 199, true},  {-99, -199, true}, {100, 0, false},
                                  {-100, 0, false}, {0, 200, false},  {0, -200, false}, {99.5, -199.5, true}};
    for (const Case& c : cases) {
        auto fox = s.spawnFox(2, 2000);
        fox->trans->cancelAll();  // it stands where it is put
        fox->body()->x = squad.x + c.dx;
        fox->body()->y = squad.y + c.dy;
    }
    f.gs.toKill = 3;  // the third fox holds the lock
    f.gs.gooses.push_back(goose);
    f.engine.advanceToNextFrame();
    ASSERT_EQ(goose->position(), (Goose::Point{squad.x, squad.y}));

    int paid = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(!f.gs.foxes[i]->hasDisplay(), cases[i].caught) << i;
        if (cases[i].caught) paid += static_cast<int>(PointSys::value(2, 1, 1, 1));
    }
    EXPECT_EQ(f.gs.foxes.size(), cases.size());  // caught foxes stay listed, without a display
    EXPECT_EQ(f.gs.toKill, 0);
    f.runTo(f.engine.now() + 500);
    EXPECT_EQ(f.gs.score, paid);
}

}  // namespace
}  // namespace qh
