// The controls page on its own, with the virtual clock: what waits for which kind of control,
// how a wait ends without a change, the reset, and that every change is in "settings.json" at
// once. (The whole page driven by SDL events, and a game played with it: rebound_play_test.)

#include "menus/controls.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "game/game_fixture.h"
#include "tests/support/printers.h"
#include "tests/support/world.h"

namespace qh {
namespace {

struct ControlsFixture : test::World {
    ControlsFixture()
        : test::World(test::WorldOptions{.tag = "controls"}) {
        gs.changeGameStyle();
        save.saveTable(gs.settingsRecord(), settingsFile);
        registerScenes(gs);
        engine.scenes.gotoScene(scenes::controls);
        engine.advance(1);
    }
    ControlsScene& page() { return *dynamic_cast<ControlsScene*>(engine.scenes.scene(scenes::controls)); }
    bool press(const std::string& name) { return engine.key(KeyEvent{name}); }
    Bindings stored() {
        auto rec = save.loadTable(settingsFile);
        return rec && rec->contains("bindings") ? Bindings::fromJson((*rec)["bindings"]) : Bindings();
    }
};

TEST(ControlsPage, WaitsForTheKindOfControlItsBoardShowsAndStoresEachChange) {
    ControlsFixture f;
    const int redKey = ControlsScene::cellOf(0, false), redPad = ControlsScene::cellOf(0, true);
    f.page().activate(redKey);
    EXPECT_EQ(f.page().waiting(), redKey);
    // A pad button, or a key that cannot be bound, is no answer to a key board: still waiting.
    for (const char* no : {"pad:x", "f11"}) {
        EXPECT_TRUE(f.press(no)) << no;
        EXPECT_EQ(f.page().waiting(), redKey) << no;
    }
    EXPECT_EQ(f.gs.bindings, Bindings());
    EXPECT_TRUE(f.press("z"));
    EXPECT_EQ(f.page().waiting(), -1);
    EXPECT_EQ(f.gs.bindings.of("red").key, "z");
    EXPECT_EQ(f.stored(), f.gs.bindings);

    // The pad board takes pad buttons only; a second tap on it keeps what it had.
    f.page().activate(redPad);
    EXPECT_TRUE(f.press("q"));
    EXPECT_EQ(f.page().waiting(), redPad);
    f.page().activate(redPad);
    EXPECT_EQ(f.page().waiting(), -1);
    EXPECT_EQ(f.gs.bindings.of("red").pad, "pad:dpup");
    f.page().activate(redPad);
    EXPECT_TRUE(f.press("pad:rightstick"));
    EXPECT_EQ(f.gs.bindings.of("red").pad, "pad:rightstick");
    // The back key ends a wait without a change and stays on the page.
    f.page().activate(redPad);
    EXPECT_TRUE(f.press("back"));
    EXPECT_EQ(f.page().waiting(), -1);
    EXPECT_EQ(f.gs.bindings.of("red").pad, "pad:rightstick");
    EXPECT_EQ(f.page().cellText(redPad), "Right stick");
    EXPECT_EQ(f.stored(), f.gs.bindings);

    // The reset brings the defaults back, in the file too.
    f.page().activate(ControlsScene::kReset);
    EXPECT_EQ(f.gs.bindings, Bindings());
    EXPECT_EQ(f.stored(), Bindings());
    EXPECT_EQ(f.page().cellText(redKey), "1");
    // Not waiting, the back key is not the page's: it goes on to the scene flow.
    EXPECT_FALSE(f.page().waiting() >= 0);
}

}  // namespace
}  // namespace qh
