// Local notifications as in-game toasts: they fire on the game's clock, a click opens them
// (through the game's input) with their custom data, and unopened ones go by themselves.

#include <gtest/gtest.h>

#include "engine/core/core_fixture.h"
#include "services/notify/Notifications.h"

namespace qh::notify {
namespace {

class ToastTest : public ::testing::Test {
protected:
    void click(double x, double y) {
        f.engine.touch(TouchPhase::Began, 1, x, y);
        f.engine.touch(TouchPhase::Ended, 1, x, y);
    }
    static constexpr double kTopToastY = 12 + ToastNotifications::kHeight / 2;

    test::EngineFixture f;
    ToastNotifications toasts{f.engine};
    std::vector<Notification> opened;
};

TEST_F(ToastTest, FiresOnTimeAndAClickHandsBackItsCustomData) {
    toasts.setListener([this](const Notification& n) { opened.push_back(n); });
    const uint64_t id = toasts.schedule(30000, "Hen Hop is free", {{"url", "http://h/ads/1/"}});
    f.engine.advance(29999);
    EXPECT_TRUE(toasts.onScreen().empty());
    click(480, kTopToastY);
    EXPECT_TRUE(opened.empty());
    f.engine.advance(1);
    ASSERT_EQ(toasts.onScreen().size(), 1u);
    click(480, kTopToastY);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, id);
    EXPECT_EQ(opened[0].alert, "Hen Hop is free");
    EXPECT_EQ(opened[0].custom.at("url"), "http://h/ads/1/");
    EXPECT_TRUE(toasts.onScreen().empty());
    EXPECT_EQ(f.engine.overlay().numChildren(), 0);
}

TEST_F(ToastTest, UnopenedToastsGoByThemselvesAndCancelledOnesNeverCome) {
    toasts.setListener([this](const Notification& n) { opened.push_back(n); });
    const uint64_t dropped = toasts.schedule(100, "dropped", {});
    toasts.schedule(100, "first", {});
    toasts.schedule(200, "second", {{"k", "v"}});
    toasts.cancel(dropped);
    f.engine.advance(200);
    ASSERT_EQ(toasts.onScreen().size(), 2u);
    // The newest sits on top; a click there opens that one, not the one below.
    click(480, kTopToastY);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].alert, "second");
    f.engine.advance(ToastNotifications::kShowMs - 100);
    EXPECT_TRUE(toasts.onScreen().empty());
    click(480, kTopToastY);
    EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace qh::notify
