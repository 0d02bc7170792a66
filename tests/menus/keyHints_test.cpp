// The options screen's key-hints switch, end to end: it shows the stored choice, a tap changes
// it and stores it at once, the next game is built with it, and a later run reads it back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "state/settings.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "engine/core/engine.h"
#include "game/game_fixture.h"
#include "game/scene.h"
#include "menus/optmenu.h"
#include "tests/support/world.h"

namespace qh {
namespace {

struct HintsFixture : test::World {
    explicit HintsFixture(const std::string& platform, std::optional<bool> stored = std::nullopt)
        : test::World(test::WorldOptions{.tag = "hints"}) {
        system.platform = platform;
        gs.gamestyle = 1;
        gs.changeGameStyle();
        gs.restart();
        gs.keyHints = stored;
        save.saveTable(gs.settingsRecord(), settingsFile);
        registerScenes(gs);
        engine.scenes.gotoScene(scenes::optmenu);
        engine.advance(1);
    }
    Node* plank() {
        for (const auto& c : engine.scenes.view(scenes::optmenu)->children())
            if (c->name == "key hints") return c.get();
        return nullptr;
    }
    std::string label() {
        for (const auto& c : engine.scenes.view(scenes::optmenu)->children())
            if (c->type() == NodeType::Text) {
                const auto& t = static_cast<const Text&>(*c).text;
                if (t.rfind("Key hints", 0) == 0) return t;
            }
        return "";
    }
    void tapPlank() {
        Node* p = plank();
        ASSERT_NE(p, nullptr);
        double x = 0, y = 0;
        p->localToContent(0, 0, x, y);
        engine.input.tap(x, y);
    }
    std::optional<bool> storedChoice() {
        auto rec = save.loadTable(settingsFile);
        if (!rec || !rec->contains("keyHints")) return std::nullopt;
        return (*rec)["keyHints"].get<bool>();
    }
    // A game built as the scene flow builds it: does it show the hints?
    bool nextGameShowsHints() {
        engine.scenes.gotoScene(scenes::scene);
        engine.advance(1);
        auto* game = dynamic_cast<GameScene*>(engine.scenes.scene(scenes::scene));
        EXPECT_NE(game, nullptr);
        const bool shown = game && game->keyHints() && game->layers().keyHints->visible;
        engine.scenes.gotoScene(scenes::optmenu);
        engine.advance(1);
        return shown;
    }
};

TEST(KeyHintsSwitch, ShowsTheChoiceStoresEveryTapAndTheNextGameFollowsIt) {
    HintsFixture f("Linux");
    EXPECT_EQ(f.label(), "Key hints: on");  // nothing stored: on where there is a keyboard
    EXPECT_FALSE(f.storedChoice());
    f.tapPlank();
    EXPECT_EQ(f.label(), "Key hints: off");
    EXPECT_EQ(f.storedChoice(), false);
    EXPECT_FALSE(f.nextGameShowsHints());
    f.tapPlank();
    EXPECT_EQ(f.label(), "Key hints: on");
    EXPECT_EQ(f.storedChoice(), true);
    EXPECT_TRUE(f.nextGameShowsHints());

    // While the achievements view lies over the screen the switch is as inert as the buttons.
    f.gs.showViewOn = true;
    f.tapPlank();
    EXPECT_EQ(f.storedChoice(), true);
}

TEST(KeyHintsSwitch, AStoredChoiceIsReadBackAndAPhoneHasNoSwitch) {
    HintsFixture off("Linux", false);
    EXPECT_EQ(off.label(), "Key hints: off");
    EXPECT_FALSE(off.nextGameShowsHints());
    auto loaded = settingsFromJson(*off.save.loadTable(settingsFile));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->keyHints, false);
    // An old record without the field reads as no choice made.
    nlohmann::json old = toJson(defaultSettings());
    EXPECT_FALSE(old.contains("keyHints"));
    EXPECT_FALSE(settingsFromJson(old)->keyHints);

    HintsFixture phone("Android");
    EXPECT_EQ(phone.plank(), nullptr);
    EXPECT_FALSE(phone.nextGameShowsHints());
}

}  // namespace
}  // namespace qh
