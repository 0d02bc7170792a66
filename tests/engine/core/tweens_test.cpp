/*
 * Checks the easing curves, then runs tweens and sprite sequences on an engine whose clock the
 * tests advance by hand. Tweens move on frames, which fall 30 to the second: 33, 66, 100 and so on
 * up to 500 for frame 15. The tests pick their times around those frames, so a changed frame rate
 * would shift what several of them see.
 */
#include <gtest/gtest.h>

#include "core_fixture.h"

namespace qh {
namespace {

TEST(EasingTest, StandardCurvesAtCheckpoints) {
    struct Case {
        Easing e;
        double t, want;
    };
    // InExpo follows 2^(10(t-1)): 0.5 gives 2^-5 = 0.03125 and 0.9 gives 2^-1 = 0.5. OutExpo
    // mirrors it, so 0.1 gives 0.5 and 0.5 gives 0.96875. At t = 0 the bare formula would give
    // about 0.001, so the tolerance of 1e-12 demands an exact 0 there, and likewise an exact 1 at
    // the end of OutExpo.
    const Case cases[] = {
        {Easing::Linear, 0.25, 0.25},   {Easing::Linear, 1, 1},
        {Easing::InExpo, 0, 0},         {Easing::InExpo, 0.5, 0.03125},  {Easing::InExpo, 0.9, 0.5},
        {Easing::InExpo, 1, 1},         {Easing::OutExpo, 0, 0},         {Easing::OutExpo, 0.1, 0.5},
        {Easing::OutExpo, 0.5, 0.96875}, {Easing::OutExpo, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(ease(c.e, c.t), c.want, 1e-12);
    }
}

TEST(TweensTest, EasedMoveLandsOnCheckpointsAndTarget) {
    test::EngineFixture f;
    auto obj = newRect(&f.engine.stage(), 0, 0, 10, 10);
    int completed = 0;
    TweenParams p;
    p.time = 1000;
    p.x = 100.0;
    p.alpha = 0.0;
    p.transition = Easing::OutExpo;
    p.onComplete = [&] { ++completed; };
    f.engine.tweens.to(obj, p);
    f.engine.advance(500);  // frame 15 falls exactly on 500 ms
    // Half the time is 0.96875 of the way on OutExpo: x goes from 0 to 96.875 while alpha falls
    // from 1 to 0.03125.
    EXPECT_NEAR(obj->x, 96.875, 1e-9);
    EXPECT_NEAR(obj->alpha, 1 - 0.96875, 1e-9);
    f.engine.advance(500);
    EXPECT_DOUBLE_EQ(obj->x, 100);
    EXPECT_DOUBLE_EQ(obj->alpha, 0);
    EXPECT_EQ(completed, 1);
    // Another second with the tween over, to show that its completion isn't called again.
    f.engine.advance(1000);
    EXPECT_EQ(completed, 1);
}

TEST(TweensTest, ShortTweenEndsOnTheNextFrame) {
    test::EngineFixture f;
    f.engine.advance(40);  // between frames 1 (33) and 2 (66)
    auto obj = newRect(&f.engine.stage(), 0, 0, 10, 10);
    int64_t doneAt = -1;
    TweenParams p;
    p.time = 15;
    p.y = 50.0;
    p.onComplete = [&] { doneAt = f.engine.now(); };
    f.engine.tweens.to(obj, p);
    // The tween starts at 40 and is due at 55, where no frame falls. The clock runs to 70, so the
    // frame at 66 finishes it, with y exactly on its target and not beyond.
    f.engine.advance(30);
    EXPECT_EQ(doneAt, 66);
    EXPECT_DOUBLE_EQ(obj->y, 50);
}

TEST(TweensTest, DelayThenStartsFromPresentValues) {
    test::EngineFixture f;
    auto obj = newRect(&f.engine.stage(), 0, 0, 10, 10);
    TweenParams p;
    p.time = 100;
    p.delay = 200;
    p.x = 10.0;
    f.engine.tweens.to(obj, p);
    f.engine.advance(100);
    obj->x = 5;  // moved by someone else before the tween begins
    f.engine.advance(100);
    // The 200 ms delay has just ended. A start value read when to() was called would put x at 0
    // here; 5 shows that it's read when the tween begins.
    EXPECT_DOUBLE_EQ(obj->x, 5);
    f.engine.advance(50 + 1);  // 251: half-way, frame at 233 was 0.33, at 266 it's 0.66
    EXPECT_GT(obj->x, 5);
    EXPECT_LT(obj->x, 10);
    f.engine.advance(100);
    EXPECT_DOUBLE_EQ(obj->x, 10);
}

TEST(TweensTest, RemovedObjectStopsQuietlyAndCancelSkipsCompletion) {
    test::EngineFixture f;
    auto a = newRect(&f.engine.stage(), 0, 0, 10, 10);
    auto b = newRect(&f.engine.stage(), 0, 0, 10, 10);
    int completions = 0;
    TweenParams p;
    p.time = 300;
    p.x = 100.0;
    // Both tweens carry this callback, so a count of 0 covers the removed object and the cancelled
    // tween alike.
    p.onComplete = [&] { ++completions; };
    f.engine.tweens.to(a, p);
    const TweenId tb = f.engine.tweens.to(b, p);
    f.engine.advance(100);
    const double aAt = a->x;
    a->removeSelf();
    EXPECT_TRUE(f.engine.tweens.cancel(tb));
    // The first cancel ended the tween, so its id no longer names one and the second reports
    // false.
    EXPECT_FALSE(f.engine.tweens.cancel(tb));
    f.engine.advance(1000);
    EXPECT_EQ(completions, 0);
    EXPECT_DOUBLE_EQ(a->x, aAt);
    EXPECT_EQ(f.engine.tweens.count(), 0u);
}

TEST(TweensTest, CompletionMayChainAnotherTween) {
    test::EngineFixture f;
    auto obj = newRect(&f.engine.stage(), 0, 0, 10, 10);
    int legs = 0;
    // Captures itself by reference, so the copies stored in onComplete still call this variable,
    // which must outlive the last tween. Three calls make two tweens: the first goes to 10, its
    // completion starts one to 20, and the third call returns.
    std::function<void()> leg = [&] {
        if (++legs == 3) return;
        TweenParams p;
        p.time = 100;
        // Read inside the previous tween's completion, so it relies on x already standing on its
        // target by then; otherwise the legs wouldn't add up to 20.
        p.x = obj->x + 10;
        p.onComplete = leg;
        f.engine.tweens.to(obj, p);
    };
    leg();
    f.engine.advance(1000);
    EXPECT_EQ(legs, 3);
    EXPECT_DOUBLE_EQ(obj->x, 20);
}

TEST(SpriteTest, SequenceTimingLoopsAndEnd) {
    test::EngineFixture f;
    auto sheet = std::make_shared<Sheet>();
    std::string err;
    auto atlas = Atlas::parse(R"({"name":"t","width":64,"height":16,"frames":[
        {"name":"a","x":0,"y":0,"width":16,"height":16},{"name":"b","x":16,"y":0,"width":16,"height":16},
        {"name":"c","x":32,"y":0,"width":16,"height":16},{"name":"d","x":48,"y":0,"width":16,"height":16}]})",
                              err);
    ASSERT_TRUE(atlas) << err;
    sheet->atlas = *atlas;
    // Each sequence has a name, its frames, the time of one pass and a loop count, where 0 is
    // endless. "walk" shows each of its three frames for 100 ms; "poof" takes 200 ms twice, 400 in
    // all.
    auto s = newSprite(&f.engine.stage(), f.engine.sprites, sheet,
                       {{"walk", {"a", "b", "c"}, 300, 0}, {"poof", {"d", "c"}, 200, 2}, {"bad", {"a", "zzz"}, 100, 1}});
    ASSERT_EQ(s->sequences()[2].frames.size(), 1u);  // the unknown frame is left out
    std::vector<std::string> events;
    // Only endings are recorded. "walk" loops until it's paused and adds none, so "ended poof"
    // must stand alone.
    s->onSprite = [&](const SpriteEvent& e) {
        if (e.phase == SpriteEvent::Phase::Ended) events.push_back("ended " + e.sequence);
    };
    s->play();
    f.engine.advance(100);
    EXPECT_EQ(s->frame(), 2);  // "b" shows from 100 ms
    f.engine.advance(200);
    EXPECT_EQ(s->frame(), 1);  // endless: back to "a" at 300
    s->pause();
    f.engine.advance(1000);
    EXPECT_EQ(s->frame(), 1);
    s->setSequence("poof");
    s->play();
    // 390 ms is just short of the 400 that "poof" lasts, and the next 20 carry it past the end.
    f.engine.advance(390);
    EXPECT_TRUE(s->isPlaying());
    f.engine.advance(20);
    EXPECT_FALSE(s->isPlaying());
    // frame() counts from 1 in the sheet, not in the sequence: "c" is second in "poof" but third
    // in the atlas.
    EXPECT_EQ(s->frame(), 3);  // stays on its last frame
    EXPECT_EQ(events, (std::vector<std::string>{"ended poof"}));
}

}  // namespace
}  // namespace qh
