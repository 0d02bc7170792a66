// --open: every dialog and overlay it names really comes up over its scene in a whole game (the
// real sheets and buttons), each seen by what the player would see of it, and a step that cannot
// be taken is said, never a picture taken without it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/app.h"
#include "app/openOverlay.h"
#include "hardening/hardening_fixture.h"
#include "state/achiev.h"
#include "state/sceneNames.h"

namespace qh {
namespace {

using hardening::AppRun;

bool alertSays(AppRun& r, const std::string& title, const std::string& message = {}) {
    const AlertInfo* top = r.engine.alerts.top();
    return top && top->title == title && (message.empty() || top->message == message);
}

bool shows(AppRun& r, const std::string& name) {
    Node* n = hardening::Screen(r.engine).named(name);
    return n && n->effectivelyVisible();
}

struct Case {
    const char* name;
    std::function<bool(AppRun&)> seen;  // what the player sees once it is open
};

const Case kCases[] = {
    {"welcome", [](AppRun& r) { return shows(r, "foxBubble"); }},
    {"quit", [](AppRun& r) { return alertSays(r, "Quillhaven", "Quit the game? "); }},
    {"banner", [](AppRun& r) { return r.gs().achiev && r.gs().achiev->bannerOnScreen(); }},
    {"world-shortfall", [](AppRun& r) { return alertSays(r, "Not enough grains!"); }},
    {"shop-hint", [](AppRun& r) { return shows(r, "foxBubble"); }},
    {"shop-shortfall", [](AppRun& r) { return alertSays(r, "Not enough grains!"); }},
    {"pause", [](AppRun& r) { return r.gs().paused && !r.engine.alerts.isOpen(); }},
    {"leave", [](AppRun& r) { return r.gs().paused && alertSays(r, "Quillhaven"); }},
    {"restart", [](AppRun& r) { return r.gs().paused && alertSays(r, "Quillhaven"); }},
    {"rate", [](AppRun& r) { return alertSays(r, "Rate Quillhaven"); }},
    {"network", [](AppRun& r) { return alertSays(r, "Game Center"); }},
    {"network-achievements", [](AppRun& r) { return shows(r, "network achievements"); }},
    {"network-scores", [](AppRun& r) { return shows(r, "network leaderboard"); }},
    {"sign-in-failed", [](AppRun& r) { return alertSays(r, "Game Center", kSignInFailed); }},
    {"credits", [](AppRun& r) { return shows(r, "credits"); }},
    {"achievements", [](AppRun& r) { return shows(r, "achievements list"); }},
};

// A first start answered, then the opener made and its scene entered, as the command line does.
struct Opened {
    bool done = false;
    std::string failure;
};

Opened open(AppRun& run, const OpenableOverlay& overlay) {
    Opened result;
    run.app.start();
    for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(1);  // sounds
    run.engine.advance(500);
    // Past the first visits that greet by themselves (the menu's welcome, the shop's hint): what
    // shows is what the opener opened.
    run.gs().isFirstStore = false;
    run.engine.scenes.gotoScene(scenes::scoremenu);
    run.engine.advance(600);
    EXPECT_FALSE(shows(run, "foxBubble"));
    OverlayOpener opener(run.gs(), overlay, [&result](const std::string& why) { result.failure = why; });
    run.engine.scenes.gotoScene(overlay.scene);
    for (int i = 0; i < 200 && !opener.done(); ++i) run.engine.advance(100);
    result.done = opener.done();
    run.engine.advance(1000);  // a bubble's or a banner's slide in
    return result;
}

TEST(OpenOverlay, EveryNamedOverlayComesUpOverItsScene) {
    ASSERT_EQ(std::size(kCases), openableOverlays().size()) << "a case for every name --open takes";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const OpenableOverlay* overlay = findOverlay(c.name);
        ASSERT_NE(overlay, nullptr);
        auto docs = hardening::freshDir("open");
        // The one failure that needs the network's help: it refuses every login.
        if (std::string(c.name) == "sign-in-failed")
            hardening::writeFile(docs / "quillhaven.conf", "gamenet_fail_login = true\n");
        {
            AppRun run(docs, 7);
            const Opened o = open(run, *overlay);
            EXPECT_EQ(o.failure, "");
            EXPECT_TRUE(o.done);
            EXPECT_EQ(run.current(), overlay->scene);
            EXPECT_TRUE(c.seen(run)) << c.name << " is not on the screen";
            while (run.engine.alerts.isOpen()) run.engine.alerts.answer(0);
        }
        std::filesystem::remove_all(docs);
    }
    EXPECT_EQ(findOverlay("no such thing"), nullptr);
}

// What cannot be opened says why instead of opening something else: the sign-in failure with a
// network that signs in, a banner when every achievement is earned already.
TEST(OpenOverlay, AStepThatCannotBeTakenSaysWhy) {
    {
        auto docs = hardening::freshDir("open");
        {
            AppRun run(docs, 7);
            const Opened o = open(run, *findOverlay("sign-in-failed"));
            EXPECT_NE(o.failure.find("did not fail"), std::string::npos) << o.failure;
            EXPECT_TRUE(o.done);
        }
        std::filesystem::remove_all(docs);
    }
    {
        auto docs = hardening::freshDir("open");
        {
            AppRun run(docs, 7);
            run.app.start();
            for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(1);
            run.engine.advance(500);  // the menu brings up the achievements record
            ASSERT_TRUE(run.gs().achiev);
            unlockAll(run.gs());
            std::string failure;
            OverlayOpener opener(run.gs(), *findOverlay("banner"), [&failure](const std::string& why) { failure = why; });
            run.engine.scenes.gotoScene(scenes::menu);
            run.engine.advance(OverlayOpener::kSettleMs + 2 * OverlayOpener::kStepMs);
            EXPECT_NE(failure.find("earned already"), std::string::npos) << failure;
            EXPECT_FALSE(run.gs().achiev->bannerOnScreen());
        }
        std::filesystem::remove_all(docs);
    }
}

}  // namespace
}  // namespace qh
