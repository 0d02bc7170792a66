// The player's controls: the swapping rule that never loses a control, what a control does,
// and a stored table that is damaged or partial falling back entry by entry.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "state/settings.h"
#include "state/bindings.h"
#include "tests/support/printers.h"

namespace qh {
namespace {

// Every action holds one bindable key and one bindable pad control, and no two share one.
void expectWhole(const Bindings& b) {
    std::set<std::string> keys, pads;
    for (const char* a : Bindings::kActions) {
        EXPECT_TRUE(Bindings::bindableKey(b.of(a).key)) << a << " " << b.of(a).key;
        EXPECT_TRUE(Bindings::bindablePad(b.of(a).pad)) << a << " " << b.of(a).pad;
        keys.insert(b.of(a).key);
        pads.insert(b.of(a).pad);
    }
    EXPECT_EQ(keys.size(), Bindings::kCount);
    EXPECT_EQ(pads.size(), Bindings::kCount);
}

TEST(Bindings, DefaultsAreTheGamesOwnKeysAndPadButtons) {
    const Bindings b;
    expectWhole(b);
    struct Case {
        const char* control;
        const char* action;
    };
    for (const Case& c : {Case{"1", "red"}, Case{"4", "white"}, Case{"7", "cyan"}, Case{"0", "black"},
                          Case{"5", "powerLeft"}, Case{"6", "powerRight"}, Case{"p", "pause"}, Case{"h", "hints"},
                          Case{"pad:dpup", "red"}, Case{"pad:a", "black"}, Case{"pad:start", "pause"},
                          Case{"pad:lefttrigger", "powerLeft"}, Case{"pad:leftshoulder", "powerLeft"},
                          Case{"pad:rightshoulder", "powerRight"}, Case{"q", ""}, Case{"back", ""},
                          Case{"enter", ""}, Case{"", ""}, Case{"pad:back", ""}})
        EXPECT_EQ(b.actionOf(c.control), c.action) << c.control;
}

TEST(Bindings, AControlInUseIsSwappedNeverLost) {
    Bindings b;
    // A free key: the old one is free afterwards.
    ASSERT_TRUE(b.assignKey("red", "q"));
    EXPECT_EQ(b.actionOf("q"), "red");
    EXPECT_EQ(b.actionOf("1"), "");
    // A key that green holds: green takes red's "q".
    ASSERT_TRUE(b.assignKey("red", "2"));
    EXPECT_EQ(b.of("red").key, "2");
    EXPECT_EQ(b.of("green").key, "q");
    // The same for the pad, and giving an action what it already has changes nothing.
    ASSERT_TRUE(b.assignPad("pause", "pad:a"));
    EXPECT_EQ(b.of("pause").pad, "pad:a");
    EXPECT_EQ(b.of("black").pad, "pad:start");
    const Bindings before = b;
    ASSERT_TRUE(b.assignPad("pause", "pad:a"));
    EXPECT_EQ(b, before);
    expectWhole(b);
    // A shoulder bound to something of its own no longer stands for its trigger.
    ASSERT_TRUE(b.assignPad("hints", "pad:leftshoulder"));
    EXPECT_EQ(b.actionOf("pad:leftshoulder"), "hints");
    EXPECT_EQ(b.actionOf("pad:lefttrigger"), "powerLeft");

    // What cannot be bound is refused and changes nothing: the back key, the fullscreen key, a
    // key on the wrong side, an unknown action.
    const Bindings kept = b;
    for (const char* k : {"back", "f11", "pad:a", "", "Q", "qq"}) EXPECT_FALSE(b.assignKey("red", k)) << k;
    for (const char* p : {"pad:back", "pad:guide", "a", "pad:", "pad:nothing"}) EXPECT_FALSE(b.assignPad("red", p)) << p;
    EXPECT_FALSE(b.assignKey("jump", "j"));
    EXPECT_EQ(b, kept);

    b.reset();
    EXPECT_EQ(b, Bindings());
}

TEST(Bindings, AStoredTableReadsBackAsItWasWritten) {
    Bindings b;
    b.assignKey("red", "q");
    b.assignKey("pause", "space");
    b.assignKey("yellow", "1");
    b.assignPad("black", "pad:dpup");
    b.assignPad("hints", "pad:rightshoulder");
    EXPECT_EQ(Bindings::fromJson(b.toJson()), b);
    EXPECT_EQ(Bindings::fromJson(nlohmann::json::parse(b.toJson().dump())), b);
}

TEST(Bindings, ADamagedOrPartialTableFallsBackEntryByEntry) {
    using nlohmann::json;
    struct Case {
        const char* what;
        json stored;
        // Checked afterwards: action -> {key, pad} that must hold.
        std::vector<std::pair<const char*, Binding>> want;
    };
    const Case cases[] = {
        {"not a table at all", json::array({1, 2}), {{"red", {"1", "pad:dpup"}}, {"hints", {"h", "pad:leftstick"}}}},
        {"a table from an older build: no entries", json::object(), {{"red", {"1", "pad:dpup"}}}},
        {"one entry only",
         {{"pause", {{"key", "space"}, {"pad", "pad:y"}}}},
         {{"pause", {"space", "pad:y"}}, {"cyan", {"7", "pad:start"}}, {"red", {"1", "pad:dpup"}}}},
        {"a damaged entry keeps its default, the next one is read",
         {{"red", "1"}, {"green", {{"key", "g"}}}},
         {{"red", {"1", "pad:dpup"}}, {"green", {"g", "pad:dpleft"}}}},
        {"a damaged control of an entry: only that control falls back",
         {{"red", {{"key", 7}, {"pad", "pad:x"}}}, {"blue", {{"key", "back"}, {"pad", "pad:guide"}}}},
         {{"red", {"1", "pad:x"}}, {"magenta", {"8", "pad:dpup"}}, {"blue", {"3", "pad:dpright"}}}},
        {"two entries with the same key: the later one has it, the earlier one takes its old",
         {{"red", {{"key", "q"}}}, {"green", {{"key", "q"}}}},
         {{"green", {"q", "pad:dpleft"}}, {"red", {"2", "pad:dpup"}}}},
        {"unknown actions are ignored", {{"jump", {{"key", "j"}}}}, {{"red", {"1", "pad:dpup"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bindings b = Bindings::fromJson(c.stored);
        expectWhole(b);
        for (const auto& [action, binding] : c.want) EXPECT_EQ(b.of(action), binding) << action;
        EXPECT_EQ(b.actionOf("j"), "");
    }
}

TEST(Bindings, StoredWithTheSettingsBesideTheTwoNewOptions) {
    Settings s = defaultSettings();
    s.colourSymbols = true;
    s.screenShake = false;
    s.bindings.assignKey("red", "q");
    s.bindings.assignPad("pause", "pad:y");
    std::vector<std::string> repaired;
    auto back = settingsFromJson(toJson(s), &repaired);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
    EXPECT_TRUE(repaired.empty());

    // A record of an older build has none of the three: Classic as it was, the field moving, the
    // default controls, and nothing counted as repaired.
    nlohmann::json old = toJson(defaultSettings());
    for (const char* k : {"colourSymbols", "screenShake", "bindings"}) old.erase(k);
    back = settingsFromJson(old, &repaired);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->colourSymbols);
    EXPECT_TRUE(back->screenShake);
    EXPECT_EQ(back->bindings, Bindings());
    EXPECT_TRUE(repaired.empty());

    // A damaged control costs that control; the record is repaired and everything else stays.
    nlohmann::json hurt = toJson(s);
    hurt["bindings"]["pause"]["pad"] = 12;
    hurt["screenShake"] = "no";
    back = settingsFromJson(hurt, &repaired);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bindings.of("red").key, "q");
    // Its default (Start) went to cyan with the swap, so pause takes the button left free.
    EXPECT_EQ(back->bindings.of("pause"), (Binding{"p", "pad:y"}));
    EXPECT_EQ(back->bindings.of("cyan").pad, "pad:start");
    EXPECT_TRUE(back->screenShake);
    EXPECT_TRUE(back->colourSymbols);
    EXPECT_NE(std::find(repaired.begin(), repaired.end(), "bindings"), repaired.end());
}

TEST(Bindings, LabelsNameTheControlAsThePlayerKnowsIt) {
    for (const auto& [control, label] : std::vector<std::pair<const char*, const char*>>{
             {"1", "1"}, {"q", "Q"}, {"space", "Space"}, {"left", "Left"}, {"pad:a", "Pad A"},
             {"pad:dpup", "D-pad up"}, {"pad:lefttrigger", "Left trigger"}})
        EXPECT_EQ(controlLabel(control), label);
}

}  // namespace
}  // namespace qh
