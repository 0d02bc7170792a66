#include "game/combat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/egg.h"
#include "game/game_fixture.h"
#include "game/phases.h"
#include "state/achiev.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/printers.h"

// Taps on the colour buttons of a field with real foxes, the real score keeper, eggs and the
// achievements record, all on the virtual clock. The buttons stand on the engine's stage, placed
// as the game scene places them, and every tap goes through the engine's input.

namespace qh {
namespace {

std::vector<std::string> sixOf(const std::vector<std::string>& c) {
    if (c.size() == 1) return {c[0], c[0], c[0], c[0], c[0], c[0]};
    if (c.size() == 2) return {c[0], c[0], c[0], c[1], c[1], c[1]};
    return {c[0], c[0], c[1], c[1], c[2], c[2]};
}

int buttonOf(const std::string& colour) {
    for (int nr = 1; nr <= 8; ++nr)
        if (colour == Button::colourName(nr)) return nr;
    return 0;
}

struct CombatFixture : test::GameFixture {
    GameNetwork net{engine.timers, [this] {
                        GameNetworkOptions o;
                        o.documentsDir = docs;
                        return o;
                    }()};
    GroupPtr buttonLayer;
    std::unique_ptr<Combat> combat;
    std::vector<Button> buttons;
    int bearsKilled = 0;

    explicit CombatFixture(int world = 1, CombatContext ctx = {}) : GameFixture(world) {
        withPoints();
        for (size_t i = 0; i < kNoteFiles.size(); ++i)
            gs.soundStash[std::to_string(i + 1)] = audio.loadSound(std::string(kSoundDir) + kNoteFiles[i]);
        loadAchiev(gs, net, [] { return std::string("06/15/2013"); });
        gs.startGameTime = engine.now();
        ctx.eggLayer = effects;
        if (!ctx.bearKilled) ctx.bearKilled = [this] { ++bearsKilled; };
        combat = std::make_unique<Combat>(gs, std::move(ctx));
        buttonLayer = newGroup(&engine.stage());
        buttons = placeButtons(gs, *buttonLayer, combat->touchHandler());
    }
    ~CombatFixture() {
        buttonLayer->removeSelf();
        combat.reset();
        gs.achiev.reset();
    }

    std::shared_ptr<Fox> foxAt(double x, double y, const std::vector<std::string>& colours,
                               const std::string& typ = "") {
        auto f = spawn(x, y, 60000);
        f->typ = typ;
        f->makeScarf(sixOf(colours));
        f->makeRect(static_cast<int>(colours.size()));
        return f;
    }
    // A finger on the button of that colour, lifted where it landed.
    void tap(const std::string& colour) {
        const Button& b = buttons.at(static_cast<size_t>(buttonOf(colour) - 1));
        ASSERT_TRUE(engine.touch(TouchPhase::Began, 1, b.g->xx, b.g->yy));
        ASSERT_TRUE(engine.touch(TouchPhase::Ended, 1, b.g->xx, b.g->yy));
    }
    Tint tint(const std::string& colour) const { return gs.colors.at(colour); }
    bool queued(const std::string& key) const {
        return std::find(gs.achievStash.begin(), gs.achievStash.end(), key) != gs.achievStash.end();
    }
    // The note played on a channel by the last taps; "" when none was.
    std::string notePlayed() const {
        std::string path;
        for (const AudioCall& c : audio.calls())
            if (c.op == "play") path = c.path + " ch" + std::to_string(c.channel);
        return path;
    }
    // Shows what has landed on the board: a payment takes 500 ms.
    int64_t scoreAfterLanding() {
        engine.advance(PointSys::kLandingMs);
        return gs.score;
    }
};

std::string noteOn(int channel, const char* file) {
    return std::string(kSoundDir) + file + " ch" + std::to_string(channel);
}

// --- choosing the target ------------------------------------------------------------------------

struct FoxSetup {
    double dx, dy;  // from the hen house
    std::string first;
    enum Kind { Walking, Escaping, Gone } kind = Walking;
    std::string second = "white";
};

struct TargetCase {
    const char* name;
    std::vector<FoxSetup> foxes;
    std::string tapped;
    bool frenzy;
    int locked;  // 1-based in `foxes`; 0 = a miss
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name << " (" << c.foxes.size() << " foxes, " << c.tapped << " tapped" << (c.frenzy ? " in a frenzy" : "")
        << (c.locked ? ", fox " + std::to_string(c.locked) + " locked)" : ", a miss)");
}

class TargetChoice : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetChoice, LocksTheNearestFoxWhoseFirstSlotMatches) {
    const TargetCase& c = GetParam();
    CombatFixture f;
    f.gs.frenzyMode = c.frenzy;
    f.gs.points->updateFmn();
    ASSERT_EQ(f.gs.Fmnoznik, 2);
    std::vector<std::shared_ptr<Fox>> foxes;
    for (const FoxSetup& s : c.foxes) {
        auto fox = f.foxAt(f.gs.sX + s.dx, f.gs.sY + s.dy, {s.first, s.second});
        if (s.kind == FoxSetup::Escaping) fox->faza = phases::escape;
        if (s.kind == FoxSetup::Gone) fox->rem();
        foxes.push_back(fox);
    }
    f.audio.clearCalls();
    f.tap(c.tapped);

    EXPECT_EQ(f.gs.toKill, c.locked);
    for (size_t i = 0; i < foxes.size(); ++i) {
        const bool hit = static_cast<int>(i) + 1 == c.locked;
        EXPECT_EQ(foxes[i]->count, hit ? 2 : 1) << "fox " << i + 1;
        EXPECT_EQ(foxes[i]->aimed, hit) << "fox " << i + 1;
    }
    // Every fox chosen here matched: nothing cost `flawless`.
    EXPECT_TRUE(f.gs.flawless);
    if (c.locked) {
        EXPECT_EQ(f.gs.Fmnoznik, 2);
        EXPECT_NE(f.notePlayed(), "");
    } else {
        // A miss: the fox multiplier falls back, and no fox was there to ring a note at.
        EXPECT_EQ(f.gs.Fmnoznik, 1);
        EXPECT_EQ(f.notePlayed(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Target, TargetChoice,
    ::testing::Values(
        TargetCase{"NearestOfTwo", {{300, 0, "red"}, {0, 100, "red"}}, "red", false, 2},
        TargetCase{"TieGoesToTheEarlier", {{200, 0, "red"}, {-200, 0, "red"}, {0, 200, "red"}}, "red", false, 1},
        TargetCase{"SecondColourNeverCounts", {{50, 0, "blue", FoxSetup::Walking, "red"}, {400, 0, "red"}}, "red",
                   false, 2},
        TargetCase{"OnlyASecondColourIsAMiss", {{50, 0, "blue", FoxSetup::Walking, "red"}}, "red", false, 0},
        TargetCase{"EscapingFoxIsPastSaving", {{30, 0, "red", FoxSetup::Escaping}, {300, 0, "red"}}, "red", false,
                   2},
        TargetCase{"FoxOffTheFieldIsSkipped", {{30, 0, "red", FoxSetup::Gone}, {300, 0, "red"}}, "red", false, 2},
        TargetCase{"NineSixtyIsOutOfReach", {{960, 0, "red"}}, "red", false, 0},
        TargetCase{"JustInsideReach", {{959, 0, "red"}}, "red", false, 1},
        TargetCase{"NoFoxAtAll", {}, "green", false, 0},
        TargetCase{"FrenzyMatchesAnyColour", {{300, 0, "blue"}, {100, 0, "red"}}, "green", true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TargetLock, WrongColourOnALockedFoxCostsFlawlessNotTheMultiplier) {
    CombatFixture f;
    auto near = f.foxAt(f.gs.sX + 100, f.gs.sY, {"red", "green"});
    auto blue = f.foxAt(f.gs.sX + 50, f.gs.sY, {"blue"});
    f.tap("red");
    ASSERT_EQ(f.gs.toKill, 1);
    f.gs.points->updateFmn();
    f.audio.clearCalls();

    // Blue matches the other fox's first slot, but the lock holds: the tap goes to the red one.
    f.tap("blue");
    EXPECT_EQ(f.gs.toKill, 1);
    EXPECT_FALSE(f.gs.flawless);
    EXPECT_EQ(f.gs.Fmnoznik, 2);
    EXPECT_EQ(near->count, 2);
    EXPECT_EQ(blue->count, 1);
    EXPECT_EQ(f.notePlayed(), noteOn(8, "C5.mp3"));
}

TEST(TargetLock, ALockOnNoLivingFoxIsReleased) {
    struct Case {
        const char* name;
        int lock;
        bool lockedFoxGone;
    };
    for (const Case& c : {Case{"PastTheEnd", 5, false}, Case{"Negative", -1, false}, Case{"FoxGone", 1, true}}) {
        SCOPED_TRACE(c.name);
        CombatFixture f;
        auto first = f.foxAt(f.gs.sX + 100, f.gs.sY, {"green", "red"});
        auto second = f.foxAt(f.gs.sX + 200, f.gs.sY, {"red", "green"});
        if (c.lockedFoxGone) first->rem();
        f.gs.toKill = c.lock;
        f.tap("red");
        EXPECT_EQ(f.gs.toKill, 2);
        EXPECT_EQ(second->count, 2);
    }
}

// A size-3 fox wearing red, blue and cyan, tapped red, cyan (wrong), blue, cyan.
TEST(TargetHit, SizeThreeFoxTakesItsColoursInOrderAndAMissCostsFlawless) {
    CombatFixture f;
    auto fox = f.foxAt(f.gs.sX + 150, f.gs.sY, {"red", "blue", "cyan"});
    struct Step {
        std::string colour;
        int count;
        bool flawless;
        std::string note;
    };
    const std::vector<Step> steps{
        {"red", 2, true, noteOn(6, "A4.mp3")},
        {"cyan", 2, false, noteOn(2, "D4.mp3")},
        {"blue", 3, false, noteOn(8, "C5.mp3")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.colour);
        f.audio.clearCalls();
        f.tap(s.colour);
        EXPECT_EQ(fox->count, s.count);
        EXPECT_EQ(f.gs.flawless, s.flawless);
        EXPECT_EQ(f.notePlayed(), s.note);
        EXPECT_EQ(f.gs.toKill, 1);
        EXPECT_FALSE(fox->dead);
        EXPECT_EQ(f.gs.foxes.size(), 1u);
    }

    const int eggsBefore = f.effects->numChildren();
    f.tap("cyan");
    EXPECT_TRUE(fox->dead);
    EXPECT_TRUE(f.gs.foxes.empty());
    EXPECT_EQ(f.gs.toKill, 0);
    EXPECT_EQ(f.gs.fcounter2, 1);
    EXPECT_GT(f.effects->numChildren(), eggsBefore);  // the egg on its way
    EXPECT_TRUE(fox->hasDisplay());                   // until the egg gets there
    // The egg lands on the frame that ends its 90 ms: it counts toward the fox multiplier and
    // poofs the fox.
    EXPECT_TRUE(f.runUntil([&] { return f.gs.fcounter == 1; }, Egg::kFlightMs + 40));
    EXPECT_TRUE(fox->poofing());
    // Three slots near the hen house: 3 x 1.1, rounded down.
    EXPECT_EQ(f.scoreAfterLanding(), 3);
}

TEST(TargetHit, MutedTapsRingNothing) {
    CombatFixture f;
    f.gs.muted = true;
    auto fox = f.foxAt(f.gs.sX + 150, f.gs.sY, {"red", "blue"});
    f.audio.clearCalls();
    f.tap("red");
    f.tap("green");
    EXPECT_EQ(fox->count, 2);
    EXPECT_TRUE(f.audio.calls().empty()) << f.audio.callLog().front();
}

// --- the kill -----------------------------------------------------------------------------------

TEST(KillPayment, AFoxShotFarOutPaysDouble) {
    struct Case {
        double x, y;
        int64_t paid;  // a one-slot fox, both multipliers 1, Points multiplier level 1
    };
    const std::vector<Case> cases{{239, 300, 2}, {241, 300, 1}, {240, 300, 2}, {699, 300, 1}, {700, 300, 2},
                                  {480, 159, 2}, {480, 161, 1}, {480, 479, 1}, {480, 480, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        CombatFixture f;
        f.foxAt(c.x, c.y, {"red"});
        f.tap("red");
        ASSERT_EQ(f.gs.fcounter2, 1);
        EXPECT_EQ(f.scoreAfterLanding(), c.paid);
    }
}

TEST(KillPayment, ThreeSlotsFarOutWithMultipliers) {
    // 3 slots x 2 far out x time 2 x fox 2 x 1.1^4 = 35.1, rounded down once.
    CombatFixture f;
    f.gs.powers[powerups::multiPoints].level = 4;
    f.gs.points->updateFmn();
    f.gs.points->updateTmn();
    f.foxAt(100, 100, {"red", "green", "blue"}, "rgb");
    f.tap("red");
    f.tap("green");
    // A long pause, so the kill is no quick kill that raises the time multiplier first.
    f.engine.advance(5000);
    f.tap("blue");
    EXPECT_EQ(f.scoreAfterLanding(), 35);
}

// Kills at given times since the start of the game; the time multiplier after each step.
struct QuickStep {
    int64_t at;
    bool kill;  // false: only look
    int tmn;
};

void runQuickTimeline(const std::vector<QuickStep>& steps) {
    CombatFixture f;
    for (const QuickStep& s : steps) {
        f.engine.advance(f.gs.startGameTime + s.at - f.engine.now());
        ASSERT_EQ(f.engine.now() - f.gs.startGameTime, s.at);
        if (s.kill) {
            f.foxAt(600, 303, {"yellow"});
            f.tap("yellow");
            ASSERT_TRUE(f.gs.foxes.empty());
        }
        EXPECT_EQ(f.gs.Tmnoznik, s.tmn) << (s.kill ? "kill" : "look") << " at " << s.at;
    }
}

TEST(KillQuick, EverySecondQuickKillRaisesTheTimeMultiplier) {
    runQuickTimeline({{1000, true, 1},
                      {2000, true, 2},
                      {2500, true, 2},
                      {3000, true, 3},
                      {3500, true, 3},
                      {4000, true, 4},
                      {4100, true, 4},
                      {4200, true, 5},
                      {4300, true, 5},
                      {4400, true, 5}});
}

TEST(KillQuick, TheComboTimerRestartsWithEveryQuickKillAndThenResets) {
    runQuickTimeline({{1000, true, 1},
                      {2000, true, 2},
                      {4500, true, 2},   // quick again: the reset moves to 7500
                      {5000, false, 2},  // where the first combo timer would have fired
                      {7499, false, 2},
                      {7500, false, 1}});
}

TEST(KillQuick, SlowKillsNeitherCountNorResetTheCounter) {
    runQuickTimeline({{1000, true, 1},   // quick (counter 2)
                      {4000, true, 1},   // exactly timePoints later: slow
                      {7500, true, 1},   // slow
                      {8000, true, 2}}); // quick: the counter was still 2, so this raises
}

TEST(KillQuick, TheSceneStopsTheComboTimerWhenLeft) {
    CombatFixture f;
    for (int i = 0; i < 2; ++i) {
        f.foxAt(600, 303, {"yellow"});
        f.tap("yellow");
    }
    ASSERT_EQ(f.gs.Tmnoznik, 2);
    ASSERT_TRUE(f.engine.timers.exists(f.combat->comboTimer()));
    f.combat->stop();
    f.engine.advance(10000);
    EXPECT_EQ(f.gs.Tmnoznik, 2);
}

// --- the kill achievements ----------------------------------------------------------------------

TEST(KillAchievements, EachCountAchievementOnTheKillThatReachesItExactly) {
    struct Case {
        int reached;
        const char* key;
    };
    const std::vector<Case> cases{{10, "Hunter"},        {20, "EagerToShoot"}, {50, "MilitaryChicken"},
                                  {100, "PanzerFaust"},  {200, "FatBoy"},      {300, "RanzebyClucky"},
                                  {400, "PestControl"},  {500, "MassGenocide"}, {1000, "DestroyerOfWorlds"}};
    for (const Case& c : cases) {
        for (int before : {c.reached - 1, c.reached}) {
            SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(before));
            CombatFixture f;
            f.gs.deads = 1;  // keeps Quick out of it
            f.gs.fcounter2 = before;  // earlier kills of this game, by taps or by a Nuke
            f.foxAt(600, 303, {"red"});
            f.tap("red");
            EXPECT_EQ(f.gs.fcounter2, before + 1);
            EXPECT_EQ(f.queued(c.key), before + 1 == c.reached);
            EXPECT_EQ(f.gs.achievStash.size(), before + 1 == c.reached ? 1u : 0u);
        }
    }
}

TEST(KillAchievements, QuickNeedsTheFiftiethKillWithoutALifeLost) {
    for (int deads : {0, 1, 2}) {
        SCOPED_TRACE(deads);
        CombatFixture f;
        f.gs.deads = deads;
        f.gs.fcounter2 = 49;
        f.foxAt(600, 303, {"red"});
        f.tap("red");
        EXPECT_EQ(f.queued("Quick"), deads == 0);
        EXPECT_TRUE(f.queued("MilitaryChicken"));
    }
}

TEST(KillAchievements, FamilyAndDieHardKillsOnTheirFiftiethKill) {
    struct Case {
        const char* name;
        std::vector<std::string> colours;
        std::string typ;
        int deads;
        std::vector<std::string> expected;  // at the 50th kill; none before it
    };
    const std::vector<Case> cases{
        {"Rgb", {"red", "white"}, "rgb", 0, {"DtpDesigner"}},
        {"Cmyk", {"cyan"}, "cmyk", 1, {"Printer"}},
        {"MixedCountsForNeither", {"red", "black"}, "", 1, {}},
        {"DieHardWithTwoLivesLost", {"green"}, "rgb", 2, {"DtpDesigner", "DieHard"}},
    };
    const std::vector<std::string> family{"DtpDesigner", "Printer", "DieHard"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CombatFixture f;
        f.gs.deads = c.deads;
        // Past every fox-count threshold, so only the counts under test can queue anything.
        f.gs.fcounter2 = 1001;
        for (int k = 1; k <= 51; ++k) {
            // The 51st is of no family and no longer a DieHard kill: a count that stands at its
            // goal must not fire again.
            if (k == 51) f.gs.deads = 0;
            const auto colours = k <= 50 ? c.colours : std::vector<std::string>{"blue", "yellow"};
            f.foxAt(600, 303, colours, k <= 50 ? c.typ : "");
            for (const std::string& colour : colours) f.tap(colour);
            ASSERT_EQ(f.gs.fcounter2, 1001 + k);
            for (const std::string& key : family) {
                const bool want = k == 50 && std::find(c.expected.begin(), c.expected.end(), key) != c.expected.end();
                ASSERT_EQ(f.queued(key), want) << key << " after kill " << k;
            }
            if (k == 50) f.gs.achievStash.clear();
        }
        EXPECT_TRUE(f.gs.achievStash.empty());
    }
}

// --- the bear -----------------------------------------------------------------------------------

// The bear actor stands behind the hook; its entry in `bears` is only a place holder here. It
// clears its next slot when the tint matches, as the bear does.
struct BearStandIn {
    std::vector<Tint> slots;
    size_t cleared = 0;
    std::vector<int> buttons;  // the nr of every tap it got
    bool frenzy = false;
    CombatContext context() {
        CombatContext ctx;
        ctx.bearHit = [this](const Tint& t, int nr) {
            buttons.push_back(nr);
            if (cleared < slots.size() && (frenzy || slots[cleared] == t)) ++cleared;
            return cleared == slots.size();
        };
        return ctx;
    }
};

TEST(KillBear, ABearPaysFortyWhateverItsSize) {
    for (size_t size : {2u, 6u}) {
        SCOPED_TRACE(size);
        BearStandIn bear;
        CombatFixture f(1, bear.context());
        bear.slots.assign(size, f.tint("red"));
        f.gs.bears.emplace_back();
        f.gs.toKill = 0;
        for (size_t i = 0; i < size; ++i) {
            EXPECT_EQ(f.gs.bears.size(), 1u);
            f.tap("red");
        }
        EXPECT_TRUE(f.gs.bears.empty());
        EXPECT_EQ(f.bearsKilled, 1);
        EXPECT_EQ(f.gs.bcounter, 1);
        EXPECT_TRUE(f.queued("Camper"));
        EXPECT_EQ(f.gs.fcounter2, 0);  // a bear is no fox
        EXPECT_EQ(f.scoreAfterLanding(), 44);  // 40 x 1.1
        // The next tap finds no bear: it is a fox tap again, and with no fox a miss.
        f.gs.points->updateFmn();
        f.tap("red");
        EXPECT_EQ(bear.buttons.size(), size);
        EXPECT_EQ(f.gs.Fmnoznik, 1);
    }
}

TEST(KillBear, TapsGoToTheBearAloneAndAWrongColourCostsNothing) {
    BearStandIn bear;
    CombatFixture f(1, bear.context());
    bear.slots = {f.tint("blue"), f.tint("red")};
    auto fox = f.foxAt(f.gs.sX + 50, f.gs.sY, {"green"});
    f.gs.bears.emplace_back();
    f.gs.points->updateFmn();
    f.audio.clearCalls();

    f.tap("green");  // wrong for the bear, right for the fox
    EXPECT_EQ(bear.cleared, 0u);
    EXPECT_EQ(bear.buttons, std::vector<int>{6});
    EXPECT_EQ(f.notePlayed(), noteOn(7, "B4.mp3"));
    EXPECT_TRUE(f.gs.flawless);
    EXPECT_EQ(f.gs.Fmnoznik, 2);
    EXPECT_EQ(fox->count, 1);
    EXPECT_EQ(f.gs.toKill, 0);
    EXPECT_EQ(f.gs.foxes.size(), 1u);

    f.tap("blue");
    f.tap("red");
    EXPECT_TRUE(f.gs.bears.empty());
    EXPECT_EQ(fox->count, 1);
    EXPECT_EQ(f.gs.fcounter2, 0);
}

TEST(KillBear, FrenzyLetsAnyColoursKillTheBear) {
    BearStandIn bear;
    bear.frenzy = true;
    CombatFixture f(1, bear.context());
    bear.slots = {f.tint("blue"), f.tint("red"), f.tint("white")};
    f.gs.bears.emplace_back();
    f.gs.frenzyMode = true;
    for (const char* c : {"black", "cyan", "green"}) f.tap(c);
    EXPECT_TRUE(f.gs.bears.empty());
    EXPECT_EQ(bear.buttons, (std::vector<int>{4, 1, 6}));
}

TEST(KillBear, TheFirstThreeBearsOfAGameEachHaveAnAchievement) {
    struct Case {
        int before;
        const char* key;  // nullptr: none
    };
    for (const Case& c : {Case{0, "Camper"}, Case{1, "Grylls"}, Case{2, "Daddy"}, Case{3, nullptr}}) {
        SCOPED_TRACE(c.before);
        BearStandIn bear;
        CombatFixture f(1, bear.context());
        bear.slots = {f.tint("white"), f.tint("white")};
        f.gs.bcounter = c.before;
        f.gs.bears.emplace_back();
        f.tap("white");
        f.tap("white");
        EXPECT_EQ(f.gs.bcounter, c.before + 1);
        EXPECT_EQ(f.gs.achievStash, c.key ? std::vector<std::string>{c.key} : std::vector<std::string>{});
    }
}

// --- the touch ----------------------------------------------------------------------------------

TEST(ShootTouch, OnlyATouchEndingOnTheButtonFiresAndEveryPhaseIsConsumed) {
    CombatFixture f;
    auto fox = f.foxAt(f.gs.sX + 100, f.gs.sY, {"red", "green"});
    const Button& red = f.buttons[4];
    const double x = red.g->xx, y = red.g->yy;

    EXPECT_TRUE(f.engine.touch(TouchPhase::Began, 1, x, y));
    EXPECT_TRUE(f.engine.touch(TouchPhase::Moved, 1, x + 5, y));
    EXPECT_EQ(fox->count, 1);
    // Slid off the button and lifted beside it: nothing.
    f.engine.touch(TouchPhase::Moved, 1, x + 200, y);
    f.engine.touch(TouchPhase::Ended, 1, x + 200, y);
    EXPECT_EQ(fox->count, 1);
    EXPECT_EQ(f.gs.toKill, 0);
    // A cancelled touch: nothing.
    EXPECT_TRUE(f.engine.touch(TouchPhase::Began, 2, x, y));
    EXPECT_TRUE(f.engine.touch(TouchPhase::Cancelled, 2, x, y));
    EXPECT_EQ(fox->count, 1);
    EXPECT_EQ(f.gs.Fmnoznik, 1);
    // Lifted on the button: the shot.
    EXPECT_TRUE(f.engine.touch(TouchPhase::Began, 3, x, y));
    EXPECT_TRUE(f.engine.touch(TouchPhase::Ended, 3, x, y));
    EXPECT_EQ(fox->count, 2);
    EXPECT_EQ(f.gs.toKill, 1);
}

TEST(ShootTouch, NothingWhilePausedOrOver) {
    CombatFixture f;
    auto fox = f.foxAt(f.gs.sX + 100, f.gs.sY, {"red"});
    f.gs.points->updateFmn();
    f.gs.paused = true;
    f.audio.clearCalls();
    f.tap("red");
    f.tap("blue");                      // would be a miss
    f.combat->fire(f.tint("red"), 5);   // the keyboard's way
    EXPECT_EQ(fox->count, 1);
    EXPECT_EQ(f.gs.toKill, 0);
    EXPECT_EQ(f.gs.Fmnoznik, 2);
    EXPECT_TRUE(f.audio.calls().empty());

    f.gs.paused = false;
    f.combat->fire(f.tint("red"), 5);
    EXPECT_TRUE(fox->dead);
    EXPECT_EQ(f.notePlayed(), noteOn(6, "A4.mp3"));
}

TEST(ShootTouch, ButtonsOutlivingTheirCombatFireNothing) {
    CombatFixture f;
    auto fox = f.foxAt(f.gs.sX + 100, f.gs.sY, {"red"});
    f.combat.reset();
    f.tap("red");  // still consumed
    EXPECT_EQ(fox->count, 1);
    EXPECT_EQ(f.gs.toKill, 0);
}

TEST(ShootTouch, WorksTheSameInEveryWorld) {
    for (int world = 1; world <= 4; ++world) {
        SCOPED_TRACE(world);
        CombatFixture f(world);
        auto fox = f.foxAt(f.gs.sX + 100, f.gs.sY, {"magenta", "black"});
        f.tap("magenta");
        f.tap("black");
        EXPECT_TRUE(fox->dead);
        EXPECT_EQ(f.gs.fcounter2, 1);
    }
}

}  // namespace
}  // namespace qh
