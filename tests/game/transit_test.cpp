#include "game/transit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/core_fixture.h"

// Every time below is a multiple of 100 ms, so it falls exactly on a display frame (frame k at
// k*1000/30 ms) and a tween's position there is exact.

namespace qh {
namespace {

TweenParams moveX(int64_t time, double x, std::function<void()> done = {}) {
    TweenParams p;
    p.time = time;
    p.x = x;
    p.onComplete = std::move(done);
    return p;
}

class TransitTest : public ::testing::Test {
protected:
    test::EngineFixture f;
    Engine& engine = f.engine;
    Transit g{engine};

    std::shared_ptr<Shape> box() { return newRect(&engine.stage(), 0, 0, 10, 10); }
};

TEST_F(TransitTest, PausedLinearMoveGoesOnAtTheSameSpeedAndCompletesOnce) {
    auto obj = box();
    int done = 0;
    auto e = g.add(obj, moveX(1000, 100, [&] { ++done; }));
    ASSERT_TRUE(e);
    engine.advance(400);
    EXPECT_NEAR(obj->x, 40, 1e-9);

    EXPECT_TRUE(g.pauseAll());
    EXPECT_TRUE(g.paused());
    EXPECT_EQ(g.pausedSince(), 400);
    engine.advance(5000);
    EXPECT_NEAR(obj->x, 40, 1e-9);
    EXPECT_EQ(g.goingOn(), 1);  // a pause is not a completion
    EXPECT_EQ(done, 0);

    EXPECT_TRUE(g.resumeAll());
    EXPECT_FALSE(g.paused());
    EXPECT_EQ(g.pausedSince(), 0);
    EXPECT_EQ(e->params.time, 600);
    EXPECT_EQ(e->timeStarted, 5400);
    engine.advance(300);
    EXPECT_NEAR(obj->x, 70, 1e-9);  // 0.1 units per ms, as before the pause
    engine.advance(299);
    EXPECT_EQ(done, 0);
    engine.advance(1);
    EXPECT_EQ(done, 1);
    EXPECT_DOUBLE_EQ(obj->x, 100);
    EXPECT_EQ(g.goingOn(), 0);
    EXPECT_TRUE(g.db().empty());
    engine.advance(3000);
    EXPECT_EQ(done, 1);
}

TEST_F(TransitTest, SecondPauseChangesNothingAndOneResumeFreesAll) {
    auto a = box(), b = box();
    int doneA = 0, doneB = 0;
    g.add(a, moveX(1000, 100, [&] { ++doneA; }));
    g.add(b, moveX(1000, 200, [&] { ++doneB; }));
    engine.advance(400);
    EXPECT_TRUE(g.pauseAll());
    engine.advance(600);
    EXPECT_FALSE(g.pauseAll());
    EXPECT_EQ(g.pausedSince(), 400);  // the first pause's time still counts
    engine.advance(1000);
    EXPECT_TRUE(g.resumeAll());
    EXPECT_FALSE(g.resumeAll());
    engine.advance(599);
    EXPECT_EQ(doneA + doneB, 0);
    engine.advance(1);  // 600 ms left of each, from 2000
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneB, 1);
    EXPECT_DOUBLE_EQ(a->x, 100);
    EXPECT_DOUBLE_EQ(b->x, 200);
}

TEST_F(TransitTest, TweenAddedWhilePausedRunsAtOnceAndIsNotRestartedByTheResume) {
    auto a = box(), b = box();
    int doneA = 0, doneB = 0;
    g.add(a, moveX(1000, 100, [&] { ++doneA; }));
    engine.advance(400);
    g.pauseAll();
    auto eb = g.add(b, moveX(1000, 100, [&] { ++doneB; }));
    EXPECT_EQ(g.goingOn(), 2);
    engine.advance(400);
    EXPECT_NEAR(b->x, 40, 1e-9);  // moving through the pause
    EXPECT_NEAR(a->x, 40, 1e-9);  // standing

    g.resumeAll();
    EXPECT_EQ(engine.tweens.count(), 2u);  // a restarted, b left running as it was
    EXPECT_EQ(eb->params.time, 1000);
    EXPECT_EQ(eb->timeStarted, 400);
    engine.advance(599);
    EXPECT_EQ(doneA + doneB, 0);
    engine.advance(1);  // both at 1400: b from its start at 400, a 600 ms after the resume
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneB, 1);
    EXPECT_DOUBLE_EQ(b->x, 100);
    engine.advance(2000);
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneB, 1);
    EXPECT_EQ(g.goingOn(), 0);
}

TEST_F(TransitTest, CancelWhilePausedLeavesAnEmptyRunningGroupThatResumeCannotRevive) {
    auto a = box(), b = box();
    int done = 0;
    g.add(a, moveX(1000, 100, [&] { ++done; }));
    engine.advance(400);
    g.pauseAll();
    g.add(b, moveX(1000, 100, [&] { ++done; }));  // runs through the pause
    engine.advance(200);

    EXPECT_TRUE(g.cancelAll());
    EXPECT_FALSE(g.paused());
    EXPECT_EQ(g.pausedSince(), 0);
    EXPECT_EQ(g.goingOn(), 0);
    EXPECT_FALSE(g.resumeAll());
    EXPECT_EQ(engine.tweens.count(), 0u);
    const double bStoppedAt = b->x;
    engine.advance(3000);
    EXPECT_NEAR(a->x, 40, 1e-9);
    EXPECT_DOUBLE_EQ(b->x, bStoppedAt);
    EXPECT_EQ(done, 0);
}

TEST_F(TransitTest, CancelAllForgetsEveryTweenAndStartsKeysAgain) {
    int done = 0;
    std::shared_ptr<Shape> objs[3] = {box(), box(), box()};
    for (int i = 0; i < 3; ++i) g.add(objs[i], moveX(500 * (i + 1), 100, [&] { ++done; }));
    EXPECT_EQ(g.transitionId(), 4);
    engine.advance(300);
    double stopped[3];
    for (int i = 0; i < 3; ++i) stopped[i] = objs[i]->x;

    EXPECT_TRUE(g.cancelAll());
    EXPECT_EQ(g.goingOn(), 0);
    EXPECT_EQ(g.transitionId(), 1);
    EXPECT_TRUE(g.db().empty());
    EXPECT_FALSE(g.cancelAll());
    engine.advance(3000);
    EXPECT_EQ(done, 0);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(objs[i]->x, stopped[i]);
    EXPECT_EQ(g.add(box(), moveX(100, 1))->key(), 1);
}

// cancelAll(true) stops without forgetting; whether the pause's tweens may still be resumed
// afterwards depends on force, which alone keeps a paused group paused.
TEST_F(TransitTest, KeepEntriesStopsButRemembers) {
    struct Case {
        bool force;
        bool pausedAfter;
        bool resumes;
    };
    for (const Case c : {Case{false, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(c.force ? "force" : "no force");
        test::EngineFixture fx;
        Transit t{fx.engine};
        auto obj = newRect(&fx.engine.stage(), 0, 0, 10, 10);
        int done = 0;
        t.add(obj, moveX(1000, 100, [&] { ++done; }));
        fx.engine.advance(400);
        t.pauseAll();
        EXPECT_TRUE(t.cancelAll(true, c.force));
        EXPECT_EQ(t.paused(), c.pausedAfter);
        EXPECT_EQ(t.goingOn(), 1);
        if (!c.pausedAfter) t.pauseAll();
        EXPECT_TRUE(t.resumeAll());
        fx.engine.advance(2000);
        EXPECT_EQ(done, c.resumes ? 1 : 0);
        EXPECT_NEAR(obj->x, c.resumes ? 100 : 40, 1e-9);
        EXPECT_EQ(t.goingOn(), c.resumes ? 0 : 1);
    }
}

TEST_F(TransitTest, CallsInTheWrongStateReturnFalse) {
    struct Step {
        const char* what;
        std::function<bool()> call;
        bool want;
    };
    const Step steps[] = {
        {"cancel empty", [&] { return g.cancelAll(); }, false},
        {"resume running", [&] { return g.resumeAll(); }, false},
        {"pause", [&] { return g.pauseAll(); }, true},
        {"pause paused", [&] { return g.pauseAll(); }, false},
        {"cancel empty paused", [&] { return g.cancelAll(true, true); }, false},
        {"resume", [&] { return g.resumeAll(); }, true},
        {"resume again", [&] { return g.resumeAll(); }, false},
    };
    for (const auto& s : steps) EXPECT_EQ(s.call(), s.want) << s.what;
}

TEST_F(TransitTest, LaughingSkullStandsStillWhilePausedAndLaughsOnAfter) {
    auto sheet = std::make_shared<Sheet>();
    std::string err;
    auto atlas = Atlas::parse(R"({"name":"t","width":48,"height":16,"frames":[
        {"name":"a","x":0,"y":0,"width":16,"height":16},{"name":"b","x":16,"y":0,"width":16,"height":16},
        {"name":"c","x":32,"y":0,"width":16,"height":16}]})",
                              err);
    ASSERT_TRUE(atlas) << err;
    sheet->atlas = *atlas;
    auto makeSprite = [&](const char* name) {
        auto s = newSprite(&engine.stage(), engine.sprites, sheet, {{"laugh", {"a", "b", "c"}, 300, 0}});
        s->name = name;
        s->play();
        TweenParams p;
        p.time = 3000;
        p.y = 300.0;
        g.add(s, p);
        return s;
    };
    auto skull = makeSprite("skull");
    auto other = makeSprite("bush");  // the rule goes by name: other sprites are left alone

    engine.advance(400);
    g.pauseAll();
    EXPECT_FALSE(skull->isPlaying());
    EXPECT_TRUE(other->isPlaying());
    const int frozen = skull->frame();
    for (int i = 0; i < 5; ++i) {
        engine.advance(100);
        EXPECT_EQ(skull->frame(), frozen);
    }
    g.resumeAll();
    EXPECT_TRUE(skull->isPlaying());
    engine.advance(100);
    EXPECT_NE(skull->frame(), frozen);

    g.cancelAll();  // stopping the movement for good stops the laugh too
    EXPECT_FALSE(skull->isPlaying());
}

// A completion action that empties its own group and starts the next leg gets key 1 again;
// the ending tween's bookkeeping must not take that new entry with it.
TEST_F(TransitTest, CompletionThatCancelsItsGroupAndStartsAgainKeepsTheNewTween) {
    auto obj = box(), other = box();
    int otherDone = 0, secondDone = 0;
    g.add(obj, moveX(100, 50, [&] {
              g.cancelAll();
              g.add(obj, moveX(100, 0, [&] { ++secondDone; }));
          }));
    g.add(other, moveX(1000, 100, [&] { ++otherDone; }));
    engine.advance(100);
    EXPECT_EQ(g.goingOn(), 1);
    ASSERT_EQ(g.db().count(1), 1u);
    EXPECT_EQ(g.transitionId(), 2);
    engine.advance(100);
    EXPECT_EQ(secondDone, 1);
    EXPECT_DOUBLE_EQ(obj->x, 0);
    EXPECT_EQ(g.goingOn(), 0);
    engine.advance(2000);
    EXPECT_EQ(otherDone, 0);
}

TEST_F(TransitTest, CompletionThatPausesItsGroup) {
    auto a = box(), b = box(), c = box();
    int doneA = 0, doneB = 0, doneC = 0;
    g.add(a, moveX(100, 10, [&] {
              ++doneA;
              g.pauseAll();
          }));
    g.add(c, moveX(100, 10, [&] { ++doneC; }));  // ends in the same frame, after a's action
    g.add(b, moveX(1000, 100, [&] { ++doneB; }));
    engine.advance(100);
    EXPECT_TRUE(g.paused());
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneC, 1);    // it had ended: its action still runs
    EXPECT_EQ(g.goingOn(), 1);  // only b is left
    engine.advance(1000);
    EXPECT_NEAR(b->x, 10, 1e-9);
    g.resumeAll();
    EXPECT_EQ(engine.tweens.count(), 1u);  // neither a nor c comes back
    engine.advance(900);
    EXPECT_EQ(doneB, 1);
    EXPECT_DOUBLE_EQ(b->x, 100);
    engine.advance(1000);
    EXPECT_EQ(doneA + doneB + doneC, 3);
    EXPECT_EQ(g.goingOn(), 0);
}

// The pause menu can be opened and closed again between two completions of one frame: a tween
// that had already ended must not be started a second time by that resume.
TEST_F(TransitTest, PauseAndResumeBetweenCompletionsOfOneFrame) {
    auto a = box(), b = box(), c = box();
    int doneB = 0, doneC = 0;
    g.add(a, moveX(100, 10, [&] { g.pauseAll(); }));
    g.add(c, moveX(100, 10, [&] {
              ++doneC;
              g.resumeAll();
          }));
    g.add(b, moveX(1000, 100, [&] { ++doneB; }));
    engine.advance(100);
    EXPECT_FALSE(g.paused());
    EXPECT_EQ(engine.tweens.count(), 1u);  // b alone, restarted for its 900 ms
    engine.advance(899);
    EXPECT_EQ(doneB, 0);
    engine.advance(1);
    EXPECT_EQ(doneB, 1);
    engine.advance(1000);
    EXPECT_EQ(doneC, 1);
    EXPECT_EQ(g.goingOn(), 0);
}

TEST_F(TransitTest, DestroyedGroupIsNeverCalledBack) {
    auto a = box(), b = box(), c = box();
    int done = 0;
    {
        auto t = std::make_unique<Transit>(engine);
        t->add(a, moveX(1000, 100, [&] { ++done; }));
        engine.advance(400);
    }
    engine.advance(2000);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(a->x, 40, 1e-9);  // its tweens went with it

    // The owner removes itself, group and all, in a completion action; a sibling that ended in
    // the same frame belongs to that owner too and must not run.
    auto t = std::make_unique<Transit>(engine);
    t->add(b, moveX(100, 10, [&] {
               ++done;
               t.reset();
           }));
    t->add(c, moveX(100, 10, [&] { ++done; }));
    t->add(c, moveX(1000, 100, [&] { ++done; }));
    engine.advance(2000);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(done, 1);
}

TEST_F(TransitTest, RemovedObjectIsDroppedQuietly) {
    struct Case {
        const char* what;
        bool removeWhilePaused;
    };
    for (const Case c : {Case{"while paused", true}, Case{"while running", false}}) {
        SCOPED_TRACE(c.what);
        test::EngineFixture fx;
        Transit t{fx.engine};
        int done = 0;
        auto obj = newRect(&fx.engine.stage(), 0, 0, 10, 10);
        auto keep = newRect(&fx.engine.stage(), 0, 0, 10, 10);
        t.add(obj, moveX(1000, 100, [&] { ++done; }));
        t.add(keep, moveX(1000, 100, [&] { ++done; }));
        fx.engine.advance(400);
        if (c.removeWhilePaused) t.pauseAll();
        obj->removeSelf();
        obj.reset();  // gone for good: nothing holds it any more
        fx.engine.advance(100);
        if (!c.removeWhilePaused) t.pauseAll();
        fx.engine.advance(100);
        EXPECT_TRUE(t.resumeAll());
        EXPECT_EQ(t.goingOn(), 1);
        fx.engine.advance(2000);
        EXPECT_EQ(done, 1);  // only the one still on the stage
        EXPECT_EQ(t.goingOn(), 0);
    }
    auto gone = box();
    gone->removeSelf();
    EXPECT_EQ(g.add(gone, moveX(100, 1)), nullptr);
    EXPECT_EQ(g.goingOn(), 0);
}

// A start delay that was partly waited is not waited again in full, and the time spent waiting
// is not taken off the movement.
TEST_F(TransitTest, StartDelayCountsOnceAcrossAPause) {
    struct Case {
        const char* what;
        int64_t pauseAt, resumeAt;
        int64_t wantDelay, wantTime;
        int64_t checkAt;
        double wantX;
        int64_t doneAt;
    };
    const Case cases[] = {
        {"paused while waiting", 300, 1000, 200, 500, 1300, 20, 1700},
        {"paused while moving", 700, 2000, 0, 300, 2100, 60, 2300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::EngineFixture fx;
        Transit t{fx.engine};
        auto obj = newRect(&fx.engine.stage(), 0, 0, 10, 10);
        int64_t doneAt = -1;
        TweenParams p = moveX(500, 100, [&] { doneAt = fx.engine.now(); });
        p.delay = 500;
        auto e = t.add(obj, p);
        fx.engine.advance(c.pauseAt);
        t.pauseAll();
        fx.engine.advance(c.resumeAt - c.pauseAt);
        t.resumeAll();
        EXPECT_EQ(e->params.delay, c.wantDelay);
        EXPECT_EQ(e->params.time, c.wantTime);
        fx.engine.advance(c.checkAt - c.resumeAt);
        EXPECT_NEAR(obj->x, c.wantX, 1e-9);
        fx.engine.advance(1000);
        EXPECT_EQ(doneAt, c.doneAt);
        EXPECT_DOUBLE_EQ(obj->x, 100);
    }
}

// The parameters of a recorded tween already carry the group's wrapper; starting them again
// must neither wrap it a second time nor share one entry's bookkeeping between two runs.
TEST_F(TransitTest, ReaddedParamsAreNotWrappedTwice) {
    auto a = box(), b = box();
    int done = 0;
    auto first = g.add(a, moveX(100, 50, [&] { ++done; }));
    EXPECT_TRUE(first->params.alreadyAddedTransitionCallback());
    g.add(b, first->params);  // while the first still runs
    engine.advance(100);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(g.goingOn(), 0);

    g.add(b, first->params);  // after it has ended
    EXPECT_EQ(g.goingOn(), 1);
    engine.advance(100);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(g.goingOn(), 0);
}

}  // namespace
}  // namespace qh
