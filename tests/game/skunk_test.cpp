/*
 * Drives a skunk through its whole life against a real engine and checks what can be seen from
 * outside: nodes, list membership, sound calls and score. Each test builds its own SkunkField,
 * spawns skunks into gs.skunks, then moves time on with engine.advance and looks at the result.
 * Taps go in through engine.input, while stop, rem1, kill, pause and resume are also called
 * directly to test one path alone. The pausing tests share a protocol: set or clear gs.paused or
 * frozen first, then call pause or resume.
 */
#include "game/skunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/game_fixture.h"
#include "game/phases.h"
#include "game/transit.h"
#include "state/achiev.h"
#include "services/gamenet/gameNetwork.h"

namespace qh {
namespace {

constexpr int64_t kBlinkMs = 200;  // two cycles of 100 ms

// The field as the game scene lays it out: the skunk layer under the cloud layer, both on the
// engine's stage so that taps reach the hit circle.
struct SkunkField {
    // Must stay the first member: both layers are built from f.engine, and members are initialised
    // in declaration order. It is also destroyed last, after the layers.
    test::GameFixture f;
    // The skunk layer is created before the cloud layer, which is what puts the clouds on top.
    GroupPtr skunkLayer = newGroup(&f.engine.sceneLayer());
    GroupPtr cloudLayer = newGroup(&f.engine.sceneLayer());

    explicit SkunkField(uint64_t seed = 7) : f(1, seed) {
        for (int i = 1; i <= 8; ++i) f.gs.soundStash[std::to_string(i)] = f.audio.loadSound("note" + std::to_string(i));
    }
    ~SkunkField() {
        // The list holds shared owners and lives in f, which outlives the layers, so it is emptied
        // first, while both layers and the engine still exist.
        f.gs.skunks.clear();
        skunkLayer->removeSelf();
        cloudLayer->removeSelf();
        skunkLayer.reset();
        cloudLayer.reset();
    }
    std::shared_ptr<Skunk> spawn() {
        auto s = Skunk::create(f.gs, skunkLayer, cloudLayer);
        f.gs.skunks.push_back(s);
        // The id is the list size after the push, so the first skunk gets 1, not 0.
        s->id = static_cast<int>(f.gs.skunks.size());
        return s;
    }
    int plays(int channel) const {
        int n = 0;
        for (const auto& c : f.audio.calls())
            if (c.op == "play" && c.channel == channel) ++n;
        return n;
    }
    // Looks exactly two levels down: each direct child of the cloud layer is taken to be a group
    // holding one skunk's effects. The cast is unchecked, so nothing but groups may be put
    // straight into this layer.
    int countNamed(const std::string& name) const {
        auto fx = cloudLayer->children();
        int n = 0;
        for (const auto& g : fx)
            for (const auto& c : std::static_pointer_cast<Group>(g)->children())
                if (c->name == name) ++n;
        return n;
    }
    // Same walk as countNamed, but by node type, so effects that are not image nodes stay out of
    // the count.
    int clouds() const {
        int n = 0;
        for (const auto& g : cloudLayer->children())
            for (const auto& c : std::static_pointer_cast<Group>(g)->children())
                if (c->type() == NodeType::Image) ++n;
        return n;
    }
};

// Compares pointers, so it asks for this very skunk and not for one with the same id.
bool listed(const GameState& gs, const std::shared_ptr<Skunk>& s) {
    for (const auto& k : gs.skunks)
        if (k == s) return true;
    return false;
}

// Forty seeds make it all but certain that each corner comes up. The set drops repeats, so
// comparing it with the four corners proves both that none is missing and that no other position
// occurs.
TEST(SkunkTest, AppearsBlinkingInACornerFacingTheHenHouse) {
    std::set<std::pair<double, double>> seen;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SkunkField t(seed);
        auto s = t.spawn();
        auto body = s->img.lock();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->name, "skunk");
        EXPECT_EQ(body->sequence(), "blink");
        EXPECT_DOUBLE_EQ(body->xScale, 1);
        seen.insert({body->x, body->y});
        EXPECT_GE(s->r, 100);
        EXPECT_LE(s->r, 280);
        EXPECT_EQ(s->ti, 1000);
        // The angle is measured from the hen house (463, 303) out to the corner, while heading
        // below points the other way. For the corner (185, 85) heading is about 38 degrees, so the
        // rotation is about -52; the 90 is taken off because the picture faces down the screen
        // when unrotated.
        EXPECT_NEAR(s->angle, std::atan2(body->y - 303, body->x - 463), 1e-12);
        const double heading = std::atan2(303 - body->y, 463 - body->x) * 180 / std::numbers::pi;
        EXPECT_NEAR(body->rotation, heading - 90, 1e-9);
        // The entry point lies on the line to the corner, r from the hen house.
        EXPECT_NEAR(std::hypot(s->entryX() - 463, s->entryY() - 303), s->r, 1e-9);
        auto hit = s->hitCircle();
        ASSERT_TRUE(hit);
        EXPECT_DOUBLE_EQ(hit->radius, 65);
        EXPECT_DOUBLE_EQ(hit->x, body->x);
    }
    const std::set<std::pair<double, double>> corners{{185, 85}, {775, 85}, {765, 545}, {185, 554}};
    EXPECT_EQ(seen, corners);
}

TEST(SkunkTest, BlinksThenWalksToItsCircleAndRunsRoundItForEver) {
    SkunkField t;
    auto s = t.spawn();
    auto body = s->img.lock();
    const double cx = body->x;
    // The 40 ms on top of the blink leave room for the change of sequence and for the first bit of
    // walking.
    t.f.engine.advance(kBlinkMs + 40);
    EXPECT_EQ(body->sequence(), "walking");
    EXPECT_DOUBLE_EQ(body->xScale, 0.6);
    EXPECT_LT(body->x, cx);  // shifted 40 left and up, and on its way
    EXPECT_EQ(s->faza, phases::walkingIn);
    t.f.engine.advance(1000);
    EXPECT_EQ(s->faza, phases::circling);
    // Circling: every step keeps it on the circle, the angle moves 0.07 a step in its sense.
    // The first step round still takes a whole second, the later ones one display frame each.
    const double a0 = s->angle;
    t.f.engine.advance(900);
    EXPECT_EQ(s->ti, 15);
    EXPECT_NEAR(s->angle, a0, 1e-12);
    t.f.engine.advance(1100);
    EXPECT_NEAR(std::hypot(body->x - 463, body->y - 303), s->r, 3);
    // Multiplying by sense() makes the count positive whichever way round the skunk goes. A
    // near-whole result shows that the angle moves only in full steps of 0.07.
    const double steps = (s->angle - a0) * s->sense() / 0.07;
    EXPECT_NEAR(steps, std::round(steps), 1e-6);
    EXPECT_GE(steps, 25);
    EXPECT_LE(steps, 40);
    t.f.engine.advance(5000);
    EXPECT_NEAR(std::hypot(body->x - 463, body->y - 303), s->r, 3);
    EXPECT_TRUE(listed(t.f.gs, s));
    // The hit circle is where the skunk is.
    auto hit = s->hitCircle();
    // The tolerance is about one step on the widest circle: 280 * 0.07 = 19.6.
    EXPECT_NEAR(hit->x, body->x, 20);
    EXPECT_NEAR(hit->y, body->y, 20);
}

TEST(SkunkTest, StinksEverySecondWithASwellingCloudAndALaughingSkull) {
    SkunkField t;
    auto s = t.spawn();
    t.f.engine.advance(kBlinkMs + 40);
    EXPECT_EQ(t.clouds(), 0);
    t.f.engine.advance(1000);
    EXPECT_EQ(t.clouds(), 1);
    EXPECT_EQ(t.countNamed("skull"), 1);
    auto fx = s->disp.lock();
    ASSERT_TRUE(fx);
    // Holding the node here keeps it readable after it leaves the scene, which the removed() check
    // at the end needs.
    auto first = fx->child(0);
    EXPECT_GE(first->rotation, 1);
    EXPECT_LE(first->rotation, 360);
    t.f.engine.advance(1000);
    EXPECT_NEAR(first->xScale, 0.6, 0.05);
    // By now 3240 ms have passed. The first cloud came by 1240 ms and is gone about two seconds
    // later, while the second and third remain.
    t.f.engine.advance(1000);
    EXPECT_TRUE(first->removed());
    EXPECT_EQ(t.clouds(), 2);  // the later two are still swelling
}

TEST(SkunkTest, TapSendsItOffWithNotesAndPaysTheBonus) {
    struct Case {
        bool muted;
        int tmult;
        int runNotes;
    };
    // Muting silences the three notes on channel 0, but channels 28 and 29 are still expected to
    // play. A multiplier of 3 turns the 40 points into 120.
    for (const Case c : {Case{false, 1, 3}, Case{true, 1, 0}, Case{false, 3, 3}}) {
        SkunkField t;
        t.f.withPoints();
        t.f.gs.muted = c.muted;
        t.f.gs.Tmnoznik = c.tmult;
        auto s = t.spawn();
        auto body = s->img.lock();
        // An offset of 30 both ways is about 42 from the centre, inside the hit radius of 65.
        ASSERT_TRUE(t.f.engine.input.tap(body->x + 30, body->y + 30));
        EXPECT_TRUE(s->dead);
        EXPECT_EQ(t.f.gs.scounter, 1);
        EXPECT_EQ(t.plays(28), 1);
        EXPECT_EQ(t.plays(29), 0);
        // The channel 29 sound does not come with the tap itself but within the next 100 ms.
        t.f.engine.advance(100);
        EXPECT_EQ(t.plays(29), 1);
        t.f.engine.advance(400);
        EXPECT_EQ(t.plays(0), c.runNotes);
        EXPECT_FALSE(listed(t.f.gs, s));
        // body still holds the node, so an unexpired img is fine as long as the node has left the
        // scene.
        EXPECT_TRUE(s->img.expired() || s->img.lock()->removed());
        t.f.engine.advance(600);
        EXPECT_EQ(t.f.gs.points->shownScore(), 40 * c.tmult);
    }
}

TEST(SkunkTest, TapOutsideItsReachOrWhilePausedDoesNothing) {
    SkunkField t;
    auto s = t.spawn();
    auto body = s->img.lock();
    // 70 to the side is just past the radius of 65, so this tap must miss.
    t.f.engine.input.tap(body->x + 70, body->y);
    EXPECT_FALSE(s->dead);
    t.f.gs.paused = true;
    s->pause();
    t.f.engine.input.tap(body->x, body->y);
    EXPECT_FALSE(s->dead);
    EXPECT_EQ(t.f.gs.scounter, 0);
    t.f.gs.paused = false;
    s->resume();
    t.f.engine.input.tap(body->x, body->y);
    EXPECT_TRUE(s->dead);
}

TEST(SkunkTest, RunsToTheNearerSideEdge) {
    struct Case {
        double dx;
        double rotation;  // facing the edge
    };
    // The middle is x = 463. A skunk exactly on it runs right, so the tie belongs with the
    // positive case.
    for (const Case c : {Case{0, -90}, Case{1, -90}, Case{-1, 90}}) {
        SkunkField t;
        auto s = t.spawn();
        auto body = s->img.lock();
        body->x = 463 + c.dx;
        s->stop();
        EXPECT_NEAR(body->rotation, c.rotation, 1e-9);
        t.f.engine.advance(60);
        if (c.dx >= 0) {
            EXPECT_GT(body->x, 463 + c.dx);
        } else {
            EXPECT_LT(body->x, 463 + c.dx);
        }
    }
}

TEST(SkunkTest, GameOverAndPoofPayNothing) {
    for (bool poofIt : {false, true}) {
        SkunkField t;
        t.f.withPoints();
        auto s = t.spawn();
        if (poofIt)
            s->rem1();
        else
            s->stop(true);
        if (poofIt) {
            // rem1 takes the skunk off the list at once, without any time passing; after
            // stop(true) that is only checked once the 1200 ms are over.
            EXPECT_FALSE(listed(t.f.gs, s));
            EXPECT_EQ(t.skunkLayer->numChildren(), 1);  // only the poof is left
        }
        t.f.engine.advance(1200);
        EXPECT_FALSE(listed(t.f.gs, s));
        EXPECT_EQ(t.f.gs.points->shownScore(), 0);
        EXPECT_EQ(t.f.gs.points->inFlight(), 0);
        EXPECT_EQ(t.skunkLayer->numChildren(), 0);
        EXPECT_EQ(t.f.gs.scounter, 0);
    }
}

TEST(SkunkTest, PauseHoldsItAndItsClouds) {
    SkunkField t;
    auto s = t.spawn();
    t.f.engine.advance(kBlinkMs + 1040);
    ASSERT_EQ(t.clouds(), 1);
    auto body = s->img.lock();
    auto cloud = s->disp.lock()->child(0);
    const double x = body->x, y = body->y, scale = cloud->xScale;
    t.f.gs.paused = true;
    // The flag is set before the call because the same pause() behaves differently without it: a
    // skunk that is only frozen lets its clouds swell on.
    s->pause();
    t.f.engine.advance(3000);
    EXPECT_DOUBLE_EQ(body->x, x);
    EXPECT_DOUBLE_EQ(body->y, y);
    EXPECT_DOUBLE_EQ(cloud->xScale, scale);
    EXPECT_EQ(t.clouds(), 1);
    t.f.gs.paused = false;
    s->resume();
    t.f.engine.advance(200);
    EXPECT_NE(body->x, x);
    EXPECT_GT(cloud->xScale, scale);
}

TEST(SkunkTest, FrozenSkunkStandsWhileItsCloudsSwellOn) {
    SkunkField t;
    auto s = t.spawn();
    t.f.engine.advance(kBlinkMs + 1040);
    auto body = s->img.lock();
    auto cloud = s->disp.lock()->child(0);
    const double x = body->x, scale = cloud->xScale;
    s->frozen = true;
    s->pause();
    t.f.engine.advance(1500);
    EXPECT_DOUBLE_EQ(body->x, x);
    EXPECT_GT(cloud->xScale, scale);
    EXPECT_EQ(t.clouds(), 1);  // no new stink
    s->frozen = false;
    s->resume();
    // The cloud has now had 1500 + 1000 ms more, beyond its two seconds or so. The one cloud and
    // one skull left are therefore new.
    t.f.engine.advance(1000);
    // The stink goes on at its next firing; the old cloud has gone by then.
    EXPECT_TRUE(cloud->removed());
    EXPECT_EQ(t.clouds(), 1);
    EXPECT_EQ(t.countNamed("skull"), 1);
}

TEST(SkunkTest, PauseMenuDuringBulletTimeHoldsTheCloudsToo) {
    SkunkField t;
    auto s = t.spawn();
    t.f.engine.advance(kBlinkMs + 1040);
    auto cloud = s->disp.lock()->child(0);
    s->frozen = true;
    s->pause();
    t.f.engine.advance(100);
    const double scale = cloud->xScale;
    t.f.gs.paused = true;
    // A second pause() on a skunk that already stands must still take effect, as only now do the
    // clouds have to stop.
    s->pause();
    t.f.engine.advance(3000);
    EXPECT_DOUBLE_EQ(cloud->xScale, scale);
    EXPECT_FALSE(cloud->removed());
    t.f.gs.paused = false;
    // frozen is still true here, so this resume lets the clouds go on.
    s->resume();
    t.f.engine.advance(100);
    EXPECT_GT(cloud->xScale, scale);
}

TEST(SkunkTest, BlinkEndingBehindThePauseMenuWalksOnAfterIt) {
    SkunkField t;
    auto s = t.spawn();
    t.f.gs.paused = true;  // the game paused, the skunk not told
    t.f.engine.advance(kBlinkMs + 40);
    auto body = s->img.lock();
    EXPECT_EQ(body->sequence(), "blink");
    t.f.gs.paused = false;
    // No time is advanced after this call: resume itself has to start the walk that the end of the
    // blink held back.
    s->resume();
    EXPECT_EQ(body->sequence(), "walking");
}

TEST(SkunkTest, FirstTappedSecondStaysAndReacts) {
    SkunkField t;
    auto a = t.spawn();
    auto b = t.spawn();
    // a is at the front of the list, so its removal must leave b at index 0 and untouched.
    a->stop();
    t.f.engine.advance(200);
    ASSERT_EQ(t.f.gs.skunks.size(), 1u);
    EXPECT_EQ(t.f.gs.skunks[0], b);
    b->rem1();
    EXPECT_TRUE(t.f.gs.skunks.empty());
}

TEST(SkunkTest, CountsTappedSkunks) {
    SkunkField t;
    for (int i = 1; i <= 6; ++i) {
        auto s = t.spawn();
        EXPECT_TRUE(s->kill());
        // The second call returns false and must not raise scounter, so repeated kills count one
        // skunk.
        EXPECT_FALSE(s->kill());  // once only
        EXPECT_EQ(t.f.gs.scounter, i);
    }
}

TEST(SkunkTest, TappedSkunksEarnTheStinkerAchievementsOnce) {
    SkunkField t;
    GameNetwork net{t.f.engine.timers, [&] {
                        GameNetworkOptions o;
                        o.documentsDir = t.f.docs;
                        return o;
                    }()};
    loadAchiev(t.f.gs, net, [] { return std::string("06/15/2013"); });
    const std::vector<std::pair<int, std::string>> expected{
        {5, "Stinker"}, {8, "SuperStinker"}, {10, "MegaSuperStinker"}, {15, "UltraMegaSuperStinker"}};
    std::vector<std::pair<int, std::string>> earned;
    // Going one past the last threshold of 15 shows that nothing is earned again afterwards.
    for (int i = 1; i <= 16; ++i) {
        const size_t before = t.f.gs.achievStash.size();
        auto s = t.spawn();
        auto body = s->img.lock();
        t.f.engine.input.tap(body->x, body->y);
        // Whatever the stash gained during this tap is recorded with the number of the tap, which
        // fixes the exact skunk that earns each award.
        for (size_t k = before; k < t.f.gs.achievStash.size(); ++k) earned.emplace_back(i, t.f.gs.achievStash[k]);
    }
    EXPECT_EQ(earned, expected);
    EXPECT_EQ(t.f.gs.scounter, 16);
    // net is declared after t and so is destroyed before it. The achievements loaded with net are
    // dropped while it still exists.
    t.f.gs.achiev.reset();
}

}  // namespace
}  // namespace qh
