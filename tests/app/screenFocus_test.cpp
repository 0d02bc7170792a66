// The keyboard's ring on the game's own screens, with their real sheets: it comes up on each
// screen's default without moving, the arrows go to the neighbour the eye expects, and there is
// one mark for one choice at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hardening/hardening_fixture.h"
#include "menus/controls.h"
#include "state/sceneNames.h"

namespace qh {
namespace {

using hardening::AppRun;

struct Focus {
    AppRun run;
    explicit Focus(const std::filesystem::path& docs) : run(docs, 7) {
        run.app.start();
        for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) run.engine.alerts.answer(1);
        run.engine.advance(12000);  // past the welcome of a first start
        run.gs().isFirstStore = false;  // no hint over the shop
    }
    void go(const std::string& scene) {
        run.engine.scenes.gotoScene(scene);
        run.engine.advance(2500);
    }
    void key(const std::string& k) {
        run.engine.key({k, true});
        run.engine.key({k, false});
        run.engine.advance(40);  // a frame: the ring follows
    }
    // The rings on the screen: the engine's and any of a screen's own.
    std::vector<const Node*> rings() {
        std::vector<const Node*> out;
        std::function<void(const Node&)> walk = [&](const Node& n) {
            if (n.type() == NodeType::RoundedRect && n.effectivelyVisible()) {
                const auto& s = static_cast<const Shape&>(n);
                if (s.fill.a == 0 && s.strokeWidth >= 3) out.push_back(&n);
            }
            if (n.type() == NodeType::Group)
                for (const auto& c : static_cast<const Group&>(n).children()) walk(*c);
        };
        walk(run.engine.stage());
        return out;
    }
    std::string where() {
        for (const auto& c : run.engine.stage().children())
            if (c->name == "keyFocus") return "ring at " + std::to_string(c->x) + "," + std::to_string(c->y) +
                                               (c->visible ? " shown" : " hidden");
        return "no ring";
    }
    // The control in the engine's ring: the one whose middle the ring is around.
    std::string focused() {
        const Node* ring = nullptr;
        for (const auto& c : run.engine.stage().children())
            if (c->name == "keyFocus" && c->visible) ring = c.get();
        if (!ring) return "";
        std::vector<Node*> all;
        hardening::listeners(&run.engine.stage(), all);
        std::string best;
        double bestD = 4;
        for (Node* n : all) {
            const Bounds b = n->localBounds(run.engine.metrics());
            double x = 0, y = 0;
            n->localToContent((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, x, y);
            const double d = std::hypot(x - ring->x, y - ring->y);
            if (d < bestD && !n->name.empty()) bestD = d, best = n->name;
        }
        return best;
    }
};

struct Walk {
    const char* key;
    const char* to;
};

void walk(Focus& f, std::initializer_list<Walk> steps) {
    for (const Walk& s : steps) {
        SCOPED_TRACE(std::string(s.key) + " to " + s.to);
        f.key(s.key);
        EXPECT_EQ(f.focused(), s.to) << f.where();
        EXPECT_EQ(f.rings().size(), 1u) << "one ring at a time";
    }
}

TEST(ScreenFocus, EachScreenStartsOnItsDefaultAndTheArrowsGoToTheNeighbour) {
    auto docs = hardening::freshDir("focus");
    {
        Focus f(docs);
        // The menu: the first Down shows the ring on "New game", the second moves it.
        f.go(scenes::menu);
        walk(f, {{"down", "gra"}, {"down", "punkty"}, {"up", "gra"}});

        // The options: the switch beside "Key hints", not the game network's button below.
        f.go(scenes::optmenu);
        f.key("down");
        ASSERT_FALSE(f.focused().empty());
        for (int i = 0; i < 20 && f.focused() != "key hints"; ++i) f.key("tab");
        ASSERT_EQ(f.focused(), "key hints");
        walk(f, {{"right", "colour symbols"}, {"down", "controls"}, {"left", "screen shake"}, {"up", "key hints"}});

        // The pause menu starts on going on with the game.
        f.go(scenes::scene);
        f.key("p");
        ASSERT_TRUE(f.run.gs().paused);
        // A player on the keys meets the ring at once, on going on.
        EXPECT_EQ(f.focused(), "resume") << f.where();
        walk(f, {{"down", "restart"}, {"down", "Back to menu"}, {"up", "restart"}});
        f.key("p");
    }
    std::filesystem::remove_all(docs);
}

TEST(ScreenFocus, TheShopsRingAndItsGlowAreOneMark) {
    auto docs = hardening::freshDir("focus");
    {
        Focus f(docs);
        f.go(scenes::storeScene);
        Node* glow = hardening::Screen(f.run.engine).named("selectedMark");
        ASSERT_NE(glow, nullptr);
        auto glowOn = [&](const std::string& board) {
            Node* b = hardening::Screen(f.run.engine).named(board);
            return b && std::abs(glow->x - b->x) < 1 && std::abs(glow->y - b->y) < 1;
        };
        walk(f, {{"down", "board:BulletTime"}});
        EXPECT_TRUE(glowOn("board:BulletTime"));
        walk(f, {{"right", "board:GooseSquadron"}});
        EXPECT_TRUE(glowOn("board:GooseSquadron")) << "the selection follows the ring along the row";
        // From the level board's button down to the slot under it, and back.
        walk(f, {{"left", "board:BulletTime"}, {"down", "backBtn"}, {"right", "leftSlot"}, {"right", "leftSlotText"},
                 {"right", "rightSlotText"}, {"right", "rightSlot"}, {"up", "levelUp"}, {"down", "rightSlot"}});
        EXPECT_TRUE(glowOn("board:BulletTime")) << "leaving the row keeps what was selected";
    }
    std::filesystem::remove_all(docs);
}

TEST(ScreenFocus, TheControlsPageShowsOneFrameAndOnlyOnceAKeyIsPressed) {
    auto docs = hardening::freshDir("focus");
    {
        Focus f(docs);
        f.go(scenes::controls);
        auto& page = *dynamic_cast<ControlsScene*>(f.run.engine.scenes.scene(scenes::controls));
        EXPECT_TRUE(f.rings().empty()) << "a mouse player sees no frame";
        for (const char* k : {"down", "pad:dpdown"}) {
            SCOPED_TRACE(k);
            const int before = page.focus();
            f.key(k);
            EXPECT_EQ(f.rings().size(), 1u);
            if (std::string(k) == "down") {
                EXPECT_EQ(page.focus(), before) << "the first key shows the frame where it is";
            } else {
                EXPECT_EQ(page.focus(), ControlsScene::cellOf(1, false)) << "the pad moves the same frame";
            }
        }
        EXPECT_FALSE(f.run.engine.scenes.current() != scenes::controls);
    }
    std::filesystem::remove_all(docs);
}

}  // namespace
}  // namespace qh
