// The power-up shop driven through its named controls and dialogs, with the settings file it
// writes read back after every step that should (or should not) have reached it.

#include <gtest/gtest.h>

#include "app/sceneFlow.h"
#include "game/game_fixture.h"
#include "progress/storeScene.h"
#include "progress/worldScene.h"
#include "tests/support/printers.h"
#include "tests/support/sceneDriver.h"
#include "tests/support/world.h"

namespace qh::test {
namespace {

// The shop fixture: it writes the starting settings to the file, puts the real world and shop
// scenes in place and opens the shop. Tests then act by node name and compare `gs`, the labels and
// the stored record.
struct Shop : World, SceneDriver {
    explicit Shop(int cash = 100, bool firstVisit = false)
        : World(WorldOptions{.tag = "shop"}), SceneDriver(engine) {
        static_cast<Settings&>(gs) = defaultSettings();
        gs.cash = cash;
        gs.isFirstStore = firstVisit;  // the greeting has its own test; the rest shop without it
        save.saveTable(gs.settingsRecord(), settingsFile);
        gs.changeGameStyle();
        registerScenes(gs);
        engine.scenes.replaceScene(scenes::worldScene, [this] { return makeWorldScene(gs); });
        engine.scenes.replaceScene(scenes::storeScene, [this] { return makeStoreScene(gs); });
        engine.input.addKeyListener([this](const KeyEvent& e) { return onBackKey(gs, e); });
        // Comes last because the shop is built from `gs` and the registered scenes. It also uses
        // up 100 ms, which the greeting test counts in.
        open();
    }
    void open() {
        engine.scenes.gotoScene(scenes::storeScene);
        engine.advance(100);
    }

    // Taps where a node stands, for nodes held by pointer. The base's function of the same name
    // has to be called with its class name, since this one hides it.
    void tapAt(Node* n) {
        SceneDriver::tapAt(*n);
        engine.advance(50);
    }
    void tapOn(const std::string& name) {
        tap(name);
        engine.advance(50);
    }
    void pick(const std::string& id) { tapOn("board:" + id); }
    // Which frame a hand shows, "-" in front when it is mirrored.
    std::string hand(const std::string& name) {
        auto* img = dynamic_cast<Image*>(find(name));
        if (!img) return "<none>";
        std::string frame = "?";
        for (const char* f : {"leftHand", "rightHand"})
            if (img->sheet->frameOf(f) == img->frame) frame = f;
        return (img->xScale < 0 ? "-" : "") + frame;
    }
    nlohmann::json stored() { return *save.loadTable(settingsFile); }
};

// Time Stop costs 20 times its level: 20 and 40 bring 100 down to 40, and the third step at 60 is
// refused with 20 missing. A refused purchase must leave balance and level alone.
TEST(ShopScene, StartingBalanceRaisesTimeStopTwiceAndUnlocksNothing) {
    Shop s;
    EXPECT_EQ(s.text("caption"), "Time Stop");
    EXPECT_EQ(s.text("cost"), "COST 20");
    s.tapOn("levelUp");
    EXPECT_EQ(s.gs.cash, 80);
    EXPECT_EQ(s.text("cost"), "COST 40");
    s.tapOn("levelUp");
    EXPECT_EQ(s.gs.cash, 40);
    EXPECT_EQ(s.gs.powers["BulletTime"].level, 3);
    EXPECT_EQ(s.text("cost"), "COST 60");
    EXPECT_EQ(s.text("cashText"), "40");
    // Every purchase is in the file the moment it is made.
    EXPECT_EQ(s.stored()["cash"], 40);
    EXPECT_EQ(s.stored()["powers"]["BulletTime"]["level"], 3);
    s.tapOn("levelUp");  // 60 with 40 left: nothing bought, and the player is told why
    EXPECT_EQ(s.gs.cash, 40);
    EXPECT_EQ(s.gs.powers["BulletTime"].level, 3);
    ASSERT_TRUE(s.engine.alerts.isOpen());
    EXPECT_EQ(s.engine.alerts.top()->title, "Not enough grains!");
    EXPECT_EQ(s.engine.alerts.top()->message, "This level costs 60 grains. \n You need 20 more grains.");
    EXPECT_EQ(s.engine.alerts.top()->buttons, (std::vector<std::string>{"Exit", "Get More"}));
    // Answers count from 1, so this is "Exit" and the player stays in the shop; 2 would be "Get
    // More".
    s.engine.alerts.answer(1);
    EXPECT_EQ(s.gs.powers["BulletTime"].level, 3);

    struct Locked {
        const char* id;
        const char* caption;
        int price;
    };
    // All five are tried with the same 40 grains, so the shortfall is the price less 40: 560, 960
    // or 360.
    for (const Locked& l : {Locked{"HenGuard", "Hen Guard", 600}, Locked{"Frenzy", "Frenzy", 600},
                            Locked{"Nuke", "Nuke", 1000}, Locked{"multiPoints", "Points multiplier", 400},
                            Locked{"CDD", "Cooldowns Decreaser", 400}}) {
        SCOPED_TRACE(l.id);
        s.pick(l.id);
        EXPECT_EQ(s.text("cost"), "COST " + std::to_string(l.price));
        EXPECT_FALSE(s.shown("levelUp"));
        // Too few grains: the shortfall comes at once, with no question to spend them first.
        s.tapOn("unlock");
        ASSERT_NE(s.engine.alerts.top(), nullptr);
        EXPECT_EQ(s.engine.alerts.openCount(), 1u);
        EXPECT_EQ(s.engine.alerts.top()->title, "Not enough grains!");
        EXPECT_EQ(s.engine.alerts.top()->message, "This power-up costs " + std::to_string(l.price) +
                                                      " grains. \n You need " + std::to_string(l.price - 40) +
                                                      " more grains.");
        s.engine.alerts.answer(1);
        // 0.5 marks a power-up that is still locked; buying it makes this 1.
        EXPECT_EQ(s.gs.powers[l.id].active, 0.5);
        EXPECT_EQ(s.gs.cash, 40);
    }
}

// Holding just the price is enough: 600 - 600 = 0. The cost label then changes from the unlock
// price to the price of the next level, 60, and the unlock button gives way to the level button.
TEST(ShopScene, UnlockWithTheExactPriceLeavesNothingAndOpensLevelling) {
    Shop s(600);
    s.pick("HenGuard");
    s.tapOn("unlock");
    s.engine.alerts.answer(2);
    EXPECT_FALSE(s.engine.alerts.isOpen());
    EXPECT_EQ(s.gs.cash, 0);
    EXPECT_EQ(s.gs.powers["HenGuard"].active, 1);
    EXPECT_EQ(s.text("cost"), "COST 60");
    EXPECT_TRUE(s.shown("levelUp"));
    EXPECT_FALSE(s.shown("unlock"));
    EXPECT_EQ(s.find("henGuardIcon")->alpha, 1);
    EXPECT_EQ(s.stored()["cash"], 0);
    EXPECT_EQ(s.stored()["powers"]["HenGuard"]["active"], 1);
}

// 5000 grains would pay for Nuke twice, so a second charge would show as 3000. The yes must check
// again whether the power-up is already bought, since both questions were asked while it was
// locked.
TEST(ShopScene, TwoYesAnswersForOneUnlockChargeOnce) {
    Shop s(5000);
    s.pick("Nuke");
    s.tapOn("unlock");
    // Called directly, because the first question is already open and a second has to join it.
    dynamic_cast<StoreScene*>(s.engine.scenes.scene(scenes::storeScene))->askUnlock();
    ASSERT_EQ(s.engine.alerts.openCount(), 2u);
    s.engine.alerts.answer(2);
    s.engine.alerts.answer(2);
    EXPECT_EQ(s.gs.cash, 4000);
}

TEST(ShopScene, CostTextAndLevelUpFollowTheLevel) {
    Shop s(10000);
    s.gs.powers["BulletTime"].level = 9;
    s.gs.powers["GooseSquadron"].level = 8;
    // The levels were changed behind the open shop's back, so it has to be left and built again to
    // show them.
    s.engine.scenes.gotoScene(scenes::sliderScene);
    s.engine.advance(100);
    s.open();  // rebuilt from GameState
    // A shop just built says "MAX LEVEL", while a level bought or a board picked gives "LEVEL MAX
    // " with a space at the end. The comparison is exact, so the wording matters.
    EXPECT_EQ(s.text("cost"), "MAX LEVEL");
    EXPECT_FALSE(s.shown("levelUp"));
    s.pick("GooseSquadron");
    // Goose Squadron costs 40 times its level, so 8 gives 320. Buying it reaches level 9, the top,
    // and the button goes.
    EXPECT_EQ(s.text("cost"), "COST 320");
    s.tapOn("levelUp");
    EXPECT_EQ(s.gs.cash, 10000 - 320);
    EXPECT_EQ(s.text("cost"), "LEVEL MAX ");
    EXPECT_FALSE(s.shown("levelUp"));
    s.pick("BulletTime");
    EXPECT_EQ(s.text("cost"), "LEVEL MAX ");
    // Nine pips, all black at the top level.
    auto* pip9 = dynamic_cast<Image*>(s.find("pip9"));
    ASSERT_NE(pip9, nullptr);
    EXPECT_EQ(pip9->frame, *pip9->sheet->frameOf("blackSeed"));
    s.pick("Frenzy");
    // Frenzy is at level 1, so its second pip is the first one not earned.
    EXPECT_EQ(dynamic_cast<Image*>(s.find("pip2"))->frame, *pip9->sheet->frameOf("brownSeed"));
}

// The leftHand frame marks the slot that holds the selected power-up and rightHand the one that
// does not; each is mirrored when it stands on the other side. Time Stop starts on the left and
// Goose Squadron on the right, while Frenzy rides in neither, so both of its hands show rightHand.
TEST(ShopScene, HandsShowWhereTheSelectedPowerUpRides) {
    struct Case {
        const char* id;
        const char* left;
        const char* right;
    };
    Shop s(1000);
    s.gs.powers["Frenzy"].active = 1;
    for (const Case& c : {Case{"BulletTime", "leftHand", "rightHand"}, Case{"GooseSquadron", "-rightHand", "-leftHand"},
                          Case{"Frenzy", "-rightHand", "rightHand"}}) {
        SCOPED_TRACE(c.id);
        s.pick(c.id);
        EXPECT_EQ(s.hand("leftSlotHand"), c.left);
        EXPECT_EQ(s.hand("rightSlotHand"), c.right);
    }
}

TEST(ShopScene, SlotBoardsShowWhatTheyHoldAndTheSelectedBoardIsLit) {
    Shop s;
    // Reads the icon's own visible flag and not its parents', so the check still works for CDD,
    // when the whole slot group is hidden.
    auto icon = [&s](const char* name) {
        auto* img = dynamic_cast<Image*>(s.find(name));
        if (!img || !img->visible) return std::string("<none>");
        return img->sheet->atlas.frameName(img->frame);
    };
    auto iconOf = [](const std::string& id) {
        for (const auto& it : kShopItems)
            if (id == it.id) return std::string(it.icon);
        return std::string("?");
    };
    auto* mark = s.find("selectedMark");
    ASSERT_NE(mark, nullptr);
    struct Step {
        const char* pick;
        const char* slot;  // tapped after picking; nullptr: none
    };
    // The steps go through the starting slots, a swap, the swap back and a passive power-up that
    // takes no slot.
    for (const Step& st : {Step{"BulletTime", nullptr}, Step{"GooseSquadron", "leftSlot"}, Step{"BulletTime", "leftSlot"},
                           Step{"CDD", nullptr}}) {
        SCOPED_TRACE(st.pick);
        s.pick(st.pick);
        if (st.slot) s.tapOn(st.slot);
        EXPECT_EQ(icon("leftSlotIcon"), iconOf(s.gs.slot.left));
        EXPECT_EQ(icon("rightSlotIcon"), iconOf(s.gs.slot.right));
        EXPECT_NE(s.gs.slot.left, s.gs.slot.right);
        // The light stands behind the selected board, and only that one.
        Node* board = s.find(std::string("board:") + st.pick);
        ASSERT_NE(board, nullptr);
        EXPECT_DOUBLE_EQ(mark->x, board->x);
        EXPECT_DOUBLE_EQ(mark->y, board->y);
        EXPECT_TRUE(mark->visible);
        // Siblings are drawn in index order, so the lower index lies underneath.
        EXPECT_LT(mark->parent()->indexOf(mark), board->parent()->indexOf(board)) << "under the board, not over it";
        // Each icon fits inside its board.
        for (const char* name : {"leftSlotIcon", "rightSlotIcon"}) {
            auto* img = dynamic_cast<Image*>(s.find(name));
            ASSERT_NE(img, nullptr);
            EXPECT_LE(std::max(img->width, img->height), kSlotIconSize);
        }
    }
}

// Putting a power-up where the other one rides makes them change places, so neither is lost nor
// doubled. The slot's caption takes the tap just as its board does.
TEST(ShopScene, SlotsSwapAndNeverHoldTheSamePowerUp) {
    Shop s;
    s.pick("GooseSquadron");
    s.tapOn("leftSlot");
    EXPECT_EQ(s.gs.slot.left, "GooseSquadron");
    EXPECT_EQ(s.gs.slot.right, "BulletTime");
    EXPECT_EQ(s.hand("leftSlotHand"), "leftHand");
    s.tapOn("rightSlotText");
    EXPECT_EQ(s.gs.slot.left, "BulletTime");
    EXPECT_EQ(s.gs.slot.right, "GooseSquadron");
}

TEST(ShopScene, LockedPowerUpsStayOutOfSlotsUntilBought) {
    Shop s(600);
    s.pick("Frenzy");
    s.tapOn("leftSlot");
    EXPECT_EQ(s.gs.slot.left, "BulletTime");
    s.tapOn("unlock");
    s.engine.alerts.answer(2);
    s.tapOn("leftSlot");
    EXPECT_EQ(s.gs.slot.left, "Frenzy");
    // Frenzy came from neither slot, so it replaces Time Stop on the left and the right slot is
    // left alone.
    EXPECT_EQ(s.gs.slot.right, "GooseSquadron");
}

TEST(ShopScene, PassivePowerUpsHideTheSlots) {
    Shop s(1000);
    s.gs.powers["CDD"].active = 1;
    // Fetched before the slots are hidden, so its position can still be tapped afterwards.
    Node* leftSlot = s.find("leftSlot");
    // One of the two is unlocked and the other still locked: being passive hides the slots, not
    // being locked. Nuke, locked but not passive, brings them back.
    for (const char* id : {"CDD", "multiPoints"}) {
        SCOPED_TRACE(id);
        s.pick(id);
        EXPECT_FALSE(s.shown("slots"));
        s.tapAt(leftSlot);  // where the board was
        EXPECT_EQ(s.gs.slot.left, "BulletTime");
        EXPECT_EQ(s.gs.slot.right, "GooseSquadron");
    }
    s.pick("Nuke");
    EXPECT_TRUE(s.shown("slots"));
}

// The three ways out differ in the slot record alone. Goose Squadron's first level costs 40, so 60
// grains and level 2 are in the file each time. The key case also shows that storing a purchase
// does not store the slots, as the file still has Time Stop on the left.
TEST(ShopScene, PlayAndBackStoreTheSlotsWhileTheBackKeyKeepsThemInMemory) {
    struct Case {
        const char* way;
        const char* to;
        bool slotStored;
    };
    for (const Case& c : {Case{"play", scenes::scene, true}, Case{"backBtn", scenes::worldScene, true},
                          Case{"key", scenes::worldScene, false}}) {
        SCOPED_TRACE(c.way);
        Shop s;
        s.pick("GooseSquadron");
        s.tapOn("leftSlot");
        s.tapOn("levelUp");
        if (std::string(c.way) == "key") {
            // Pressing the key down is enough to leave; no release is sent.
            s.engine.key(KeyEvent{"back", true});
        } else {
            s.tapOn(c.way);
        }
        s.engine.advance(1000);
        EXPECT_EQ(s.engine.scenes.current(), c.to);
        auto rec = s.stored();
        EXPECT_EQ(rec["slot"]["left"], c.slotStored ? "GooseSquadron" : "BulletTime");
        EXPECT_EQ(rec["cash"], 60);  // the purchase was stored when it was made
        EXPECT_EQ(rec["powers"]["GooseSquadron"]["level"], 2);
        EXPECT_EQ(rec["powers"]["GooseSquadron"]["name"], "Goose Squadron");
        if (!c.slotStored) {
            // Back in through the world selection: the unsaved choice is still there.
            s.engine.advance(100);
            s.tapOn("nextBtn");
            s.engine.advance(1000);
            ASSERT_EQ(s.engine.scenes.current(), scenes::storeScene);
            EXPECT_EQ(s.hand("leftSlotHand"), "-rightHand");  // Time Stop now rides on the right
            EXPECT_EQ(s.hand("rightSlotHand"), "-leftHand");
        }
    }
}

// The flag is set by hand, with no bubble on the screen, so the blocking is shown to come from
// `foxShowed` itself. Levelling up still works, while the slots and the three ways out do nothing.
TEST(ShopScene, AFoxBubbleBlocksTheWaysOutAndTheSlotsButNotShopping) {
    Shop s;
    s.gs.foxShowed = true;
    s.pick("GooseSquadron");
    s.tapOn("leftSlot");
    s.tapOn("levelUp");
    s.tapOn("play");
    s.tapOn("backBtn");
    s.tapOn("getMoreBoard");
    s.engine.advance(1000);
    EXPECT_EQ(s.engine.scenes.current(), scenes::storeScene);
    EXPECT_EQ(s.gs.slot.left, "BulletTime");
    EXPECT_EQ(s.gs.powers["GooseSquadron"].level, 2);
    // The bubble dies with the scene.
    s.gs.foxShowed = false;
    s.tapOn("getMoreBoard");
    // Set again once the way out has begun, so that the change of scene is what has to clear it.
    // Left standing, it would keep blocking the exits on the next visit.
    s.gs.foxShowed = true;
    s.engine.advance(600);
    ASSERT_EQ(s.engine.scenes.current(), scenes::sliderScene);
    EXPECT_FALSE(s.gs.foxShowed);
}

// Raises the balance in memory as a reward would, then has updateCash refresh the label of the
// open shop. Nuke at 1000 is out of reach with 250, so the alert leads to the free-grains screen.
// The file still holds the starting 100, since nothing was bought.
TEST(ShopScene, GetMoreFromTheAlertAndRewardsRefreshTheBalance) {
    Shop s;
    s.gs.cash = 250;
    EXPECT_TRUE(updateCash(s.gs));
    EXPECT_EQ(s.text("cashText"), "250");
    s.pick("Nuke");
    s.tapOn("unlock");
    s.engine.alerts.answer(2);
    s.engine.alerts.answer(2);
    s.engine.advance(600);
    EXPECT_EQ(s.engine.scenes.current(), scenes::sliderScene);
    EXPECT_EQ(s.stored()["cash"], 100);  // the free-grains screen, not the shop, stores the balance here
}

TEST(ShopFirstVisit, GreetsOnceASecondAfterEnteringAndStoresTheFlagWithTheBalance) {
    Shop shop(150, true);
    shop.engine.advance(850);  // the shop was opened 100 ms ago: 50 ms before the greeting
    EXPECT_EQ(shop.find("foxBubble"), nullptr);
    // 100 + 850 + 100 = 1050 ms, just past the second. The cleared flag and the balance are in the
    // file as soon as the greeting is up, without leaving the shop.
    shop.engine.advance(100);
    EXPECT_NE(shop.find("foxBubble"), nullptr) << "the fox messenger is up";
    EXPECT_FALSE(shop.gs.foxShowed) << "a hint holds no button";
    EXPECT_FALSE(shop.gs.isFirstStore);
    auto stored = shop.save.loadTable(settingsFile);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["isFirstStore"], false);
    EXPECT_EQ((*stored)["cash"], 150);
    // Later visits stay quiet.
    shop.engine.advance(11000);
    ASSERT_EQ(shop.find("foxBubble"), nullptr);
    shop.engine.scenes.gotoScene(scenes::worldScene);
    shop.engine.advance(100);
    shop.open();
    shop.engine.advance(3000);
    EXPECT_EQ(shop.find("foxBubble"), nullptr);
}

}  // namespace
}  // namespace qh::test
