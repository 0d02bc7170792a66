// Local notifications: as in-game toasts they fire on the game's clock, a click opens them
// (through the game's input) with their custom data, and unopened ones go by themselves; with a
// desktop notification service on the session bus they go there instead, and its click comes
// back to the game the same way.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "childProcess.h"
#include "engine/core/log.h"
#include "engine/core/core_fixture.h"
#include "services/notify/notifications.h"

namespace qh::notify {
namespace {

using test::onPath;
using test::run;
using test::ScopedEnv;

class ToastTest : public ::testing::Test {
protected:
    void click(double x, double y) {
        f.engine.touch(TouchPhase::Began, 1, x, y);
        f.engine.touch(TouchPhase::Ended, 1, x, y);
    }
    static constexpr double kTopToastY = 12 + ToastNotifications::kHeight / 2;

    test::EngineFixture f;
    ToastNotifications toasts{f.engine, LocalNotifications::Shade::ToastsOnly};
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

// Sets an environment variable for one scope and puts back what was there.

TEST(LocalNotificationsTest, WithNoServiceOnTheBusTheyComeAsToastsAndTheLogSaysSo) {
    // A session bus address where nothing listens: what a game started outside a desktop session sees.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillhaven-test-bus");
    test::EngineFixture f;
    LogCapture logged;
    LocalNotifications n(f.engine);
    EXPECT_FALSE(n.onDesktop());
#ifdef QH_WITH_LIBNOTIFY
    EXPECT_TRUE(logged.contains("notifications: no notification service answers; shown as in-game toasts"));
#else
    EXPECT_TRUE(logged.contains("notifications: built without libnotify; shown as in-game toasts"));
#endif
    n.schedule(10, "Hen Hop is free", {{"url", "u"}});
    f.engine.advance(10);
    EXPECT_EQ(n.onScreen().size(), 1u);
    EXPECT_EQ(n.shownOnDesktop(), 0u);
}

// --- The desktop path, against a real notification server (dunst) on a private session bus
// and a private X display. The test runs itself again inside them, as a child process, so the
// bus never outlives a connection of this process.

constexpr const char* kInsideSession = "QH_NOTIFY_TEST_SESSION";



class DesktopNotificationsTest : public ::testing::Test {
protected:
    // What dunst itself says is on screen now.
    int displayed() { return std::atoi(run("dunstctl count displayed").c_str()); }
    // Runs the game's frames (and with them GLib's main context) until it holds; the bound is
    // far beyond what an idle machine needs, so a busy one only makes it slower.
    template <class Pred>
    bool frameUntil(Pred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            f.engine.advance(33);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    test::EngineFixture f;
};

TEST_F(DesktopNotificationsTest, ARealServerShowsThemAndItsClickHandsBackTheCustomData) {
    if (!::getenv(kInsideSession)) {
#ifndef QH_WITH_LIBNOTIFY
        GTEST_SKIP() << "built without libnotify";
#endif
        for (const char* program : {"xvfb-run", "dbus-run-session", "dunst", "dunstctl", "gdbus"})
            if (!onPath(program))
                GTEST_SKIP() << program << " is not installed (Debian packages xvfb, dbus-bin, dunst, libglib2.0-bin)";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        char self[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
        // xvfb-run -a takes the first free display, and two runs starting together may take the
        // same one (then dunst finds no display); a search starting at a number of this process's
        // own keeps parallel test runs apart.
        const std::string display = std::to_string(200 + ::getpid() % 5000);
        // The notification server is the session shell's own child, not one the bus starts on
        // demand: the shell stops it and waits for its end, so nothing of the session outlives
        // the test. Everything of the session carries a mark of this run in its environment.
        char scriptName[] = "/tmp/qh-notify-session-XXXXXX";
        const int fd = ::mkstemp(scriptName);
        ASSERT_GE(fd, 0);
        const std::string script =
            "dunst >/dev/null 2>&1 &\n"
            "server=$!\n"
            "if gdbus wait --session --timeout 60 org.freedesktop.Notifications; then\n"
            "  env " + std::string(kInsideSession) + "=1 \"$QH_SELF\" --gtest_filter=\"$QH_TEST\"\n"
            "  rc=$?\n"
            "else\n"
            "  echo 'no notification server on the session bus'; rc=1\n"
            "fi\n"
            "kill $server; wait $server\n"
            "exit $rc\n";
        ASSERT_EQ(::write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
        ::close(fd);
        const std::string mark = std::string("QH_NOTIFY_SESSION_MARK=") + scriptName;
        const std::string out = run("xvfb-run -a -n " + display + " env " + mark + " QH_SELF='" + self + "' QH_TEST='" +
                                    name + "' dbus-run-session -- sh " + scriptName + "; echo child-exit=$?");
        ::unlink(scriptName);
        EXPECT_NE(out.find("[       OK ] " + name), std::string::npos) << out;
        EXPECT_NE(out.find("child-exit=0"), std::string::npos) << out;  // a sanitizer's report at exit, too
        EXPECT_EQ(test::runningWithEnv(mark), std::vector<std::string>{});
        return;
    }

    LogCapture logged;
    LocalNotifications n(f.engine);
    ASSERT_TRUE(n.onDesktop()) << "no desktop notification service on the test's own bus";
    EXPECT_TRUE(logged.contains("notifications: shown by the desktop's notification service (dunst"));
    std::vector<Notification> opened;
    n.setListener([&](const Notification& got) { opened.push_back(got); });

    // Due on the game's clock, shown by the server, not in the game's overlay.
    const uint64_t id = n.schedule(100, "Hen Hop is free", {{"url", "http://h/ads/1/"}});
    f.engine.advance(99);
    EXPECT_EQ(n.shownOnDesktop(), 0u);
    f.engine.advance(1);
    EXPECT_EQ(n.shownOnDesktop(), 1u);
    EXPECT_TRUE(n.onScreen().empty());
    EXPECT_EQ(f.engine.overlay().numChildren(), 0);
    ASSERT_TRUE(frameUntil([&] { return displayed() == 1; }));

    // The player clicks it on the desktop (dunst's default action on the top notification).
    run("dunstctl action 0");
    ASSERT_TRUE(frameUntil([&] { return !opened.empty(); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, id);
    EXPECT_EQ(opened[0].alert, "Hen Hop is free");
    EXPECT_EQ(opened[0].custom.at("url"), "http://h/ads/1/");
    EXPECT_EQ(n.shownOnDesktop(), 0u);
    EXPECT_TRUE(frameUntil([&] { return displayed() == 0; }));  // opened, it goes from the desktop too

    // One the game cancels leaves the desktop; one the server closes is not opened.
    const uint64_t cancelled = n.schedule(0, "cancelled", {});
    f.engine.advance(1);
    ASSERT_TRUE(frameUntil([&] { return displayed() == 1; }));
    n.cancel(cancelled);
    EXPECT_EQ(n.shownOnDesktop(), 0u);
    EXPECT_TRUE(frameUntil([&] { return displayed() == 0; }));

    n.schedule(0, "closed by the player", {});
    f.engine.advance(1);
    ASSERT_TRUE(frameUntil([&] { return displayed() == 1; }));
    run("dunstctl close");
    EXPECT_TRUE(frameUntil([&] { return n.shownOnDesktop() == 0; }));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(n.onScreen().empty());
}

}  // namespace
}  // namespace qh::notify
