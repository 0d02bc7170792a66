// Replays: the file keeps every input exactly and refuses what it cannot trust; a recorded game
// watched again reaches the same result at any speed and on any screen, and while it plays
// nothing reaches the player's files; the kept games follow the score list.

#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "state/replay.h"
#include "state/replays.h"
#include "state/save.h"
#include "app/sceneFlow.h"
#include "app/app_fixture.h"
#include "childProcess.h"
#include "engine/core/engine.h"
#include "state/replayVideo.h"
#include "engine/core/nullAudio.h"
#include "engine/core/log.h"
#include "menus/replayControls.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"
#include "engine/sdl/sdlSheets.h"
#include "game/autoplay.h"
#include "game/scene.h"
#include "state/achiev.h"
#include "services/analytics/analytics.h"
#include "services/config/config.h"
#include "services/files/atomicFile.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/appRun.h"

namespace qh {
namespace {

namespace fs = std::filesystem;

InputEvent touch(TouchPhase phase, int64_t id, double x, double y, bool afterFrame = false) {
    InputEvent e;
    e.phase = phase;
    e.id = id;
    e.x = x;
    e.y = y;
    e.afterFrame = afterFrame;
    return e;
}

InputEvent key(const std::string& name, bool down, bool alt = false, bool ctrl = false, bool shift = false,
              const std::string& action = "") {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key.keyName = name;
    e.key.action = action;
    e.key.down = down;
    e.key.alt = alt;
    e.key.ctrl = ctrl;
    e.key.shift = shift;
    return e;
}

Replay sample() {
    Replay r;
    r.version = "9.9.9";
    r.date = "12/24/2026";
    r.world = 3;
    r.ox = -89.5;
    r.oy = 0;
    r.whW = 1139;
    r.whH = 640;
    r.startMs = 123457;
    r.frameDue = true;
    r.random = {1, 0xFFFFFFFFFFFFFFFFull, 42, 0x8000000000000000ull};
    r.cosmetic = {5, 6, 7, 8};
    r.settings = toJson(defaultSettings());
    InputEvent suspend;
    suspend.kind = InputEvent::Kind::Suspend;
    r.inputs = {{0, 0, touch(TouchPhase::Began, 0, 100.015625, 200.5)},
                {12, 0, touch(TouchPhase::Moved, 0, -30.25, 700)},
                {12, 0, touch(TouchPhase::Ended, 0, -30.25, 700)},
                {33, 1, touch(TouchPhase::Began, Autoplay::kFinger, 959.984375, 0, true)},
                {33, 1, touch(TouchPhase::Ended, Autoplay::kFinger, 959.984375, 0, true)},
                {34, 1, touch(TouchPhase::Cancelled, 4, 1, 1)},
                {500, 15, key("q", true, false, false, false, "red")},
                {501, 15, key("q", false, false, false, false, "red")},
                {600, 18, key("pad:a", true, false, false, false, "black")},
                {900, 27, key("enter", true, true, true, true)},
                {120000, 3600, suspend}};
    r.result = ReplayResult{7474, 6, -1, 124, 186333, "over"};
    return r;
}

TEST(ReplayFile, KeepsEveryInputAndValueExactly) {
    const Replay in = sample();
    const auto read = decodeReplay(encodeReplay(in), "9.9.9");
    ASSERT_TRUE(read.replay) << read.error;
    const Replay& out = *read.replay;
    EXPECT_EQ(out.date, in.date);
    EXPECT_EQ(out.world, 3);
    EXPECT_EQ(out.ox, in.ox);
    EXPECT_EQ(out.whW, in.whW);
    EXPECT_EQ(out.startMs, in.startMs);
    EXPECT_TRUE(out.frameDue);
    EXPECT_EQ(out.random, in.random);
    EXPECT_EQ(out.cosmetic, in.cosmetic);
    EXPECT_EQ(out.settings, in.settings);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(*out.result, *in.result);
    ASSERT_EQ(out.inputs.size(), in.inputs.size());
    for (size_t i = 0; i < in.inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        const ReplayInput &a = in.inputs[i], &b = out.inputs[i];
        EXPECT_EQ(b.t, a.t);
        EXPECT_EQ(b.frame, a.frame);
        EXPECT_EQ(b.e.kind, a.e.kind);
        EXPECT_EQ(b.e.afterFrame, a.e.afterFrame);
        if (a.e.kind == InputEvent::Kind::Touch) {
            EXPECT_EQ(b.e.phase, a.e.phase);
            EXPECT_EQ(b.e.id, a.e.id);
            EXPECT_EQ(b.e.x, a.e.x);  // exactly: the positions lie on the engine's 1/64 grid
            EXPECT_EQ(b.e.y, a.e.y);
        }
        if (a.e.kind == InputEvent::Kind::Key) {
            EXPECT_EQ(b.e.key.keyName, a.e.key.keyName);
            EXPECT_EQ(b.e.key.action, a.e.key.action);
            EXPECT_EQ(b.e.key.down, a.e.key.down);
            EXPECT_EQ(b.e.key.alt, a.e.key.alt);
            EXPECT_EQ(b.e.key.ctrl, a.e.key.ctrl);
            EXPECT_EQ(b.e.key.shift, a.e.key.shift);
        }
    }
    // The result comes last in the file.
    const std::string text = encodeReplay(in);
    EXPECT_GT(text.rfind("\"result\""), text.rfind("\"inputs\""));
}

TEST(ReplayFile, ATenMinuteGameIsWellUnder100KB) {
    // Five taps a second by two fingers, anywhere on the screen, for ten minutes, with a few
    // moves in each and a key now and then.
    Replay r = sample();
    r.inputs.clear();
    Random rnd(3);
    for (int64_t t = 0; t < 600000; t += 200) {
        const double x = rnd.random(0, 960 * 64) / 64.0, y = rnd.random(0, 640 * 64) / 64.0;
        const int64_t id = rnd.random(1, 2);
        r.inputs.push_back({t, t * 30 / 1000, touch(TouchPhase::Began, id, x, y)});
        r.inputs.push_back({t + 40, (t + 40) * 30 / 1000, touch(TouchPhase::Moved, id, x + 1.5, y)});
        r.inputs.push_back({t + 90, (t + 90) * 30 / 1000, touch(TouchPhase::Ended, id, x + 1.5, y)});
        if (t % 5000 == 0) r.inputs.push_back({t + 100, (t + 100) * 30 / 1000, key("p", true)});
    }
    r.result->gameTimeMs = r.inputs.back().t + 1000;
    const std::string text = encodeReplay(r);
    EXPECT_LT(text.size(), 100u * 1024) << r.inputs.size() << " inputs";
    RecordProperty("bytes", static_cast<int>(text.size()));
    ASSERT_TRUE(decodeReplay(text, "9.9.9").replay);
}

// The check sum guards against damage, not against a forger: anyone can seal a changed file anew,
// as this does.
std::string reseal(const std::string& text) {
    auto j = nlohmann::ordered_json::parse(text);
    j.erase("check");
    const std::string body = j.dump();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(body.data(), body.size(), md, &len, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        static const char* digits = "0123456789abcdef";
        hex += digits[md[i] >> 4];
        hex += digits[md[i] & 15];
    }
    nlohmann::ordered_json out;
    out["quillhaven replay"] = j["quillhaven replay"];
    out["check"] = hex;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "quillhaven replay") out[it.key()] = it.value();
    return out.dump(1);
}

std::string nested(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(ReplayFile, RefusesWhatItCannotTrustWithOneLineEach) {
    const std::string good = encodeReplay(sample());
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    // Resealed after the change, as a forger would.
    auto forged = [&](const std::string& from, const std::string& to) { return reseal(replace(good, from, to)); };
    auto with = [](auto change) {
        Replay r = sample();
        change(r);
        return encodeReplay(r);
    };
    InputEvent suspend;
    suspend.kind = InputEvent::Kind::Suspend;
    Replay other = sample();
    other.version = "0.0.1";
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"not JSON", "this is no replay", "not a replay file"},
        {"JSON of something else", R"({"cash": 100})", "not a replay file"},
        {"another file format", replace(good, "\"quillhaven replay\": 1", "\"quillhaven replay\": 2"), "file format"},
        {"a score changed by hand", replace(good, "\"score\": 7474", "\"score\": 9999"), "check sum"},
        {"an input changed by hand", replace(good, "\"data\": \"", "\"data\": \"AAAA"), "check sum"},
        {"the check removed", replace(good, "\"check\":", "\"chek\":"), "no check sum"},
        {"half a file", good.substr(0, good.size() / 2), "not a replay file"},
        {"another version", encodeReplay(other), "another version"},
        // Nesting: refused before anything walks it, the check sum included.
        {"settings nested 100 000 levels deep",
         replace(good, "\"settings\": {", "\"deep\": " + nested(100000) + ", \"settings\": {"), "nested more than"},
        // Times and counts beyond what a game holds, each sealed anew.
        {"an end of 10^15 ms after one focus loss", with([&](Replay& r) {
             r.inputs = {{0, 0, suspend}};
             r.result->gameTimeMs = 1'000'000'000'000'000;
         }),
         "gameTimeMs is out of range"},
        {"an end an hour after one focus loss", with([&](Replay& r) {
             r.inputs = {{1000, 30, suspend}};
             r.result->gameTimeMs = 3'600'000;
         }),
         "cannot be reached from its inputs"},
        {"an end that no input reaches, and no input at all", with([](Replay& r) {
             r.inputs.clear();
             r.result->gameTimeMs = Replay::kMaxIdleMs + 1;
         }),
         "cannot be reached from its inputs"},
        {"an input after the recorded end", with([&](Replay& r) { r.inputs.push_back({186334, 5590, suspend}); }),
         "inputs after its recorded end"},
        {"an input far from its frame", with([&](Replay& r) { r.inputs.push_back({121000, 100000, suspend}); }),
         "the inputs do not read"},
        {"a time going backwards", with([&](Replay& r) { r.inputs.push_back({100, 3, suspend}); }),
         "the inputs do not read"},
        {"a touch far off any screen", with([](Replay& r) { r.inputs.push_back({121000, 3630, touch(TouchPhase::Began, 1, 1e9, 0)}); }),
         "the inputs do not read"},
        {"more inputs counted than the data holds", forged("\"count\": 11", "\"count\": 1000000"),
         "the inputs do not read"},
        {"a count of 2^64 - 1", forged("\"count\": 11", "\"count\": 18446744073709551615"), "count is out of range"},
        {"a negative score", forged("\"score\": 7474", "\"score\": -5"), "score is out of range"},
        {"a score as text", forged("\"score\": 7474", "\"score\": \"7474\""), "score is not a whole number"},
        {"an end of another kind", forged("\"end\": \"over\"", "\"end\": \"forever\""), "result.end"},
        {"a world out of range", forged("\"world\": 3", "\"world\": 77"), "world is out of range"},
        {"a start before the clock", forged("\"ms\": 123457", "\"ms\": -9223372036854775807"), "ms is out of range"},
        {"a screen origin inside out", forged("\"ox\": -89.5", "\"ox\": 1e300"), "ox is out of range"},
        {"stored values that are no record", forged("\"settings\": {", "\"settings\": 5, \"x\": {"),
         "stored values are not a record"},
        {"a file past the size bound", std::string(Replay::kMaxFileBytes + 1, ' '), "too big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = decodeReplay(c.text, "9.9.9");
        EXPECT_FALSE(read.replay);
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
        EXPECT_EQ(read.error.find('\n'), std::string::npos);
    }
    // The resealing is what a forger can do: unchanged, the file still reads.
    EXPECT_TRUE(decodeReplay(reseal(good), "9.9.9").replay);
    // 10 000 levels played before; still refused now, without a crash.
    EXPECT_FALSE(decodeReplay(replace(good, "\"settings\": {", "\"deep\": " + nested(10000) + ", \"settings\": {"), "9.9.9").replay);
}

// --- the whole application ---------------------------------------------------------------

using test::AppRun;

std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& f : fs::recursive_directory_iterator(dir))
        if (f.is_regular_file()) out[fs::relative(f.path(), dir).string()] = readWholeFile(f.path()).value_or("?");
    return out;
}

// The names of the files that were added, removed or changed between two looks.
std::vector<std::string> changed(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::vector<std::string> out;
    for (const auto& [name, text] : a)
        if (!b.count(name) || b.at(name) != text) out.push_back(name);
    for (const auto& [name, text] : b)
        if (!a.count(name)) out.push_back(name);
    return out;
}

struct ReplayPlay : ::testing::Test {
    fs::path docs = test::freshDir("replay");
    std::unique_ptr<AppRun> run;
    ~ReplayPlay() override {
        run.reset();
        fs::remove_all(docs);
    }
    Engine& engine() { return run->engine; }
    GameState& gs() { return run->app.gs; }
    Replays& replays() { return run->app.replays(); }

    void launch(uint64_t seed = 7) {
        run = std::make_unique<AppRun>(docs, seed);
        run->app.start();
        run->engine.alerts.answer(1);  // the sound question of a first start
        engine().advance(2000);
        ASSERT_EQ(engine().scenes.current(), scenes::menu);
    }
    // A bot game from the menu to the game-over screen; the replay it left.
    fs::path playOne(int world, int64_t reactionMs) {
        gs().gamestyle = world;
        gs().changeGameStyle();
        AutoplayOptions o;
        o.reactionMs = reactionMs;
        Autoplay bot(gs(), o);
        engine().scenes.gotoScene(scenes::scene);
        for (int i = 0; i < 20000 && engine().scenes.current() != scenes::gameOver; ++i) engine().advance(100);
        EXPECT_EQ(engine().scenes.current(), scenes::gameOver);
        engine().alerts.answer(1);
        // The game's achievement banners (and their unlocks) run out before anything else.
        engine().advance(90000);
        return replays().lastWritten();
    }
    // Watches a replay through to its end, `ms` of real time per pass of the loop.
    void watchThrough(const fs::path& file, Replays::WatchOptions o, int64_t ms = 33) {
        ASSERT_TRUE(replays().watch(file, o)) << replays().error();
        for (int i = 0; i < 200000 && replays().watching(); ++i) replays().drive(ms);
        EXPECT_FALSE(replays().watching());
    }
};

TEST_F(ReplayPlay, AWatchedGameEndsAsRecordedAtAnySpeedAndOnAnyScreenAndWritesNothing) {
    launch();
    const fs::path file = playOne(3, 500);
    ASSERT_FALSE(file.empty());
    const auto recorded = readReplayFile(file, buildVersion());
    ASSERT_TRUE(recorded.replay) << recorded.error;
    ASSERT_TRUE(recorded.replay->result);
    EXPECT_EQ(recorded.replay->world, 3);
    EXPECT_GT(recorded.replay->inputs.size(), 20u);
    EXPECT_EQ(recorded.replay->result->score, gs().score);

    // The player is in another world now, with other power-up levels than the game had.
    gs().gamestyle = 1;
    gs().changeGameStyle();
    gs().powers[powerups::BulletTime].level = 7;
    ASSERT_TRUE(gs().store([&](nlohmann::json& rec) { rec = gs().settingsRecord(); }));
    engine().scenes.gotoScene(scenes::scoremenu);
    engine().advance(2000);
    const auto before = filesIn(docs);
    const int cash = gs().cash, played = gs().gameplayed;

    struct Case {
        const char* what;
        int speed;
        int windowW, windowH;
        int64_t msPerPass;
    } cases[] = {{"x1", 1, 960, 640, 33}, {"x4 in uneven steps", 4, 960, 640, 17},
                 {"x2 on a wide window", 2, 1600, 720, 40}, {"x1 on a tall window", 1, 800, 800, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine().setWindowSize(c.windowW, c.windowH);
        Replays::WatchOptions o;
        o.back = scenes::scoremenu;
        std::optional<Letterbox> laidOut;
        o.laidOut = [&](const Letterbox& lb) { laidOut = lb; };
        ASSERT_TRUE(replays().watch(file, o)) << replays().error();
        replays().setSpeed(c.speed);
        bool sawBar = false;
        for (int i = 0; i < 200000 && replays().watching(); ++i) {
            replays().drive(c.msPerPass);
            if (engine().scenes.current() == scenes::scene) {
                // While it plays, the game is the recorded one, and the player's own inputs do nothing.
                EXPECT_EQ(gs().gamestyle.value_or(0), 3);
                EXPECT_EQ(gs().powers[powerups::BulletTime].level, recorded.replay->settings["powers"]["BulletTime"]["level"]);
                EXPECT_TRUE(engine().touch(TouchPhase::Began, 0, 480, 320));
                EXPECT_TRUE(engine().key(KeyEvent{"7", true}));
                for (const auto& n : engine().overlay().children()) sawBar = sawBar || n->name == "replayBar";
            }
        }
        EXPECT_TRUE(sawBar);
        EXPECT_EQ(replays().outcome(), Replays::Outcome::Same) << replays().error();
        ASSERT_TRUE(replays().replayed());
        EXPECT_EQ(*replays().replayed(), *recorded.replay->result);
        EXPECT_EQ(laidOut.has_value(), c.windowW != 960 || c.windowH != 640);
        // The player's own values are back, and the way back leads where the replay began.
        EXPECT_EQ(gs().gamestyle.value_or(0), 1);
        EXPECT_EQ(gs().powers[powerups::BulletTime].level, 7);
        engine().advance(2000);
        EXPECT_EQ(engine().scenes.current(), scenes::scoremenu);
        EXPECT_EQ(gs().cash, cash);
        EXPECT_EQ(gs().gameplayed, played);
    }
    EXPECT_EQ(changed(filesIn(docs), before), std::vector<std::string>{});  // no setting, score, achievement, network record or replay written
}

// A tap on the REPLAY bar is the bar's: its speeds and its pause answer, and the recorded game
// under it never hears of the taps, so it ends as it was recorded.
TEST_F(ReplayPlay, TheBarsTapsAreTheBarsAlone) {
    launch(11);
    const fs::path file = playOne(2, 400);
    const auto recorded = readReplayFile(file, buildVersion());
    ASSERT_TRUE(recorded.replay && recorded.replay->result);
    engine().scenes.gotoScene(scenes::menu);
    engine().advance(2000);
    Replays::WatchOptions o;
    o.back = scenes::menu;
    ASSERT_TRUE(replays().watch(file, o));
    for (int i = 0; i < 100 && engine().scenes.current() != scenes::scene; ++i) replays().drive(33);
    Group* bar = nullptr;
    for (const auto& n : engine().overlay().children())
        if (n->name == "replayBar") bar = static_cast<Group*>(n.get());
    ASSERT_NE(bar, nullptr);
    // The bar's own controls by their words: the plate under each label.
    auto tapOn = [&](const std::string& label) {
        for (const auto& n : bar->children())
            if (n->type() == NodeType::Text && static_cast<Text&>(*n).text == label) {
                engine().touch(TouchPhase::Began, 0, n->x, n->y);
                engine().touch(TouchPhase::Ended, 0, n->x, n->y);
                return true;
            }
        return false;
    };
    ASSERT_TRUE(tapOn("x4"));
    EXPECT_EQ(replays().speed(), 4);
    ASSERT_TRUE(tapOn("pause"));
    EXPECT_TRUE(replays().paused());
    ASSERT_TRUE(tapOn("play"));
    EXPECT_FALSE(replays().paused());
    ASSERT_TRUE(tapOn("x2"));
    EXPECT_EQ(replays().speed(), 2);
    for (int i = 0; i < 200000 && replays().watching(); ++i) replays().drive(33);
    EXPECT_EQ(replays().outcome(), Replays::Outcome::Same) << replays().error();
    ASSERT_TRUE(replays().replayed());
    EXPECT_EQ(*replays().replayed(), *recorded.replay->result);
}

TEST_F(ReplayPlay, PausedItStandsStillAndLeftHalfWayEverythingComesBack) {
    launch(11);
    const fs::path file = playOne(2, 400);
    gs().gamestyle = 1;
    gs().changeGameStyle();
    engine().scenes.gotoScene(scenes::menu);
    engine().advance(2000);
    const auto before = filesIn(docs);

    Replays::WatchOptions o;
    o.back = scenes::menu;
    ASSERT_TRUE(replays().watch(file, o));
    for (int i = 0; i < 300; ++i) replays().drive(33);  // ten seconds in
    ASSERT_EQ(engine().scenes.current(), scenes::scene);
    // The controls answer the player's keys: pause stops the game's clock, x4 runs it faster.
    engine().key(KeyEvent{"space", true});
    EXPECT_TRUE(replays().paused());
    const int64_t still = engine().now();
    for (int i = 0; i < 30; ++i) replays().drive(33);
    EXPECT_EQ(engine().now(), still);
    engine().key(KeyEvent{"space", true});
    engine().key(KeyEvent{"4", true});
    EXPECT_EQ(replays().speed(), 4);
    replays().drive(33);
    EXPECT_EQ(engine().now(), still + 4 * 33);
    // Turning away pauses the replay, not the game inside it.
    engine().suspend();
    EXPECT_TRUE(replays().paused());
    EXPECT_FALSE(gs().paused);

    engine().key(KeyEvent{"back", true});
    replays().drive(33);
    EXPECT_FALSE(replays().watching());
    EXPECT_EQ(replays().outcome(), Replays::Outcome::None);
    EXPECT_EQ(gs().gamestyle.value_or(0), 1);
    for (const auto& c : engine().overlay().children()) EXPECT_NE(c->name, "replayBar");
    engine().advance(2000);
    EXPECT_EQ(engine().scenes.current(), scenes::menu);
    EXPECT_EQ(changed(filesIn(docs), before), std::vector<std::string>{});

    // Afterwards the game records and writes as before.
    playOne(1, 2000);
    EXPECT_FALSE(changed(filesIn(docs), before).empty());
}

TEST_F(ReplayPlay, KeysPlayTheSameGameAfterThePlayerRebindsThem) {
    launch(5);
    AutoplayOptions o;
    o.reactionMs = 700;
    Autoplay bot(gs(), o);
    engine().scenes.gotoScene(scenes::scene);
    auto press = [&](const std::string& k) {
        engine().key(KeyEvent{k, true});
        engine().key(KeyEvent{k, false});
    };
    // Beside the bot's fingers the player's own keys: a pause of three seconds now and then, and
    // colour keys (right or wrong) every so often.
    for (int i = 0; i < 20000 && engine().scenes.current() != scenes::gameOver; ++i) {
        engine().advance(100);
        if (i % 150 == 75) {
            press("p");
            engine().advance(3000);
            press("p");
        }
        if (i % 9 == 4) press(i % 2 ? "1" : "9");
    }
    ASSERT_EQ(engine().scenes.current(), scenes::gameOver);
    engine().alerts.answer(1);
    engine().advance(90000);
    const fs::path file = replays().lastWritten();
    const auto recorded = readReplayFile(file, buildVersion());
    ASSERT_TRUE(recorded.replay);
    int pauses = 0, colours = 0;
    for (const auto& in : recorded.replay->inputs)
        if (in.e.kind == InputEvent::Kind::Key && in.e.key.down) {
            pauses += in.e.key.action == "pause";
            colours += in.e.key.action == "red" || in.e.key.action == "blue";
        }
    EXPECT_GT(pauses, 1);
    EXPECT_GT(colours, 10);

    // The player binds other keys: P now colours red, 1 pauses, 9 does nothing of the game's.
    ASSERT_TRUE(gs().bindings.assignKey("pause", "1"));
    ASSERT_TRUE(gs().bindings.assignKey("red", "p"));
    ASSERT_TRUE(gs().bindings.assignKey("blue", "z"));
    const Bindings mine = gs().bindings;
    Replays::WatchOptions w;
    w.back = scenes::menu;
    watchThrough(file, w);
    EXPECT_EQ(replays().outcome(), Replays::Outcome::Same) << replays().error();
    EXPECT_EQ(gs().bindings, mine);
}

Node* named(Node* from, const std::string& name) {
    if (!from) return nullptr;
    if (from->name == name) return from;
    if (from->type() == NodeType::Group)
        for (const auto& c : static_cast<Group*>(from)->children())
            if (Node* n = named(c.get(), name)) return n;
    return nullptr;
}

TEST_F(ReplayPlay, TheHighScoresWatchAGameAgainFromItsRowAndComeBack) {
    launch(9);
    playOne(1, 900);
    EXPECT_TRUE(named(engine().scenes.view(scenes::gameOver), "gameOver.watch"));
    engine().scenes.gotoScene(scenes::scoremenu);
    engine().advance(2000);
    Group* view = engine().scenes.view(scenes::scoremenu);
    ASSERT_TRUE(named(view, "row1.watch")) << "the first row's game kept its replay";
    EXPECT_TRUE(named(view, "row1.video"));
    EXPECT_FALSE(named(view, "row2.watch")) << "no second game was played";
    const auto before = filesIn(docs);
    auto* watch = static_cast<Shape*>(named(view, "row1.watch"));
    double x = 0, y = 0;
    watch->localToContent(0, 0, x, y);
    engine().touch(TouchPhase::Began, 0, x, y);
    EXPECT_TRUE(engine().touch(TouchPhase::Ended, 0, x, y));  // the tap of a finger
    ASSERT_TRUE(replays().watching());
    for (int i = 0; i < 200000 && replays().watching(); ++i) replays().drive(33);
    EXPECT_EQ(replays().outcome(), Replays::Outcome::Same) << replays().error();
    engine().advance(2000);
    EXPECT_EQ(engine().scenes.current(), scenes::scoremenu);
    EXPECT_EQ(changed(filesIn(docs), before), std::vector<std::string>{});
}

// The game binary beside the tests, when it and ffmpeg are here to make videos; else empty, and
// why not.
fs::path videoMaker(std::string& whyNot) {
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        whyNot = "the tests' own path is unknown";
        return {};
    }
    const fs::path binary = fs::path(self).parent_path() / "quillhaven";
    if (!fs::exists(binary)) {
        whyNot = "no game binary beside the tests";
        return {};
    }
    if (!test::onPath("ffmpeg") || !test::onPath("ffprobe")) {
        whyNot = "ffmpeg is not installed here (tools/setup.sh installs it): no video can be made";
        return {};
    }
    return binary;
}

// --- paused stretches, and the way back ----------------------------------------------------

// A committed bot game with a break: paused 32 s in, between a wave tick and its step (so the
// step comes while the game stands), by the pause button, and resumed a minute later by the pause
// menu's "resume".
const fs::path kPausedGame = fs::path(QH_SOURCE_DIR) / "tests/replays/classic-pause.qhreplay";

bool standing(Engine& engine, const GameState& gs) {
    return engine.scenes.current() == scenes::scene && gs.paused && !gs.koniec;
}

// Where an object lies on the screen, in content units.
Bounds onScreen(const Node& n, const TextMetrics& m) {
    const Bounds b = n.localBounds(m);
    Bounds out{1e9, 1e9, -1e9, -1e9};
    for (const double x : {b.xMin, b.xMax})
        for (const double y : {b.yMin, b.yMax}) {
            double cx = 0, cy = 0;
            n.localToContent(x, y, cx, cy);
            out = {std::min(out.xMin, cx), std::min(out.yMin, cy), std::max(out.xMax, cx), std::max(out.yMax, cy)};
        }
    return out;
}

TEST_F(ReplayPlay, APausedStretchPassesInUnderASecondUnderAPausedMarkAndTheGameStaysTheSame) {
    launch();
    const auto recorded = readReplayFile(kPausedGame, buildVersion());
    ASSERT_TRUE(recorded.replay && recorded.replay->result) << recorded.error;
    const int64_t gameMs = recorded.replay->result->gameTimeMs;
    constexpr int64_t kPass = 33;  // real time per pass of the loop, as a window's frames come
    for (const int speed : {1, 2, 4}) {
        SCOPED_TRACE("x" + std::to_string(speed));
        Replays::WatchOptions o;
        o.back = scenes::menu;
        ASSERT_TRUE(replays().watch(kPausedGame, o)) << replays().error();
        replays().setSpeed(speed);
        // On the game's own frames: how long it stood paused on its clock, and what came meanwhile.
        int64_t standingFrames = 0;
        int wavesAtPause = 0, wavesAtResume = 0;
        const ListenerId counter = engine().enterFrame.add([&] {
            if (!standing(engine(), gs())) return;
            if (standingFrames++ == 0) wavesAtPause = gs().waveCount;
            wavesAtResume = gs().waveCount;
        });
        int64_t realMs = 0, standingRealMs = 0;
        int markAmiss = 0, menuUncovered = 0;
        for (int i = 0; i < 100000 && replays().watching(); ++i) {
            replays().drive(kPass);
            realMs += kPass;
            if (!replays().watching()) break;
            const bool still = standing(engine(), gs());
            Node* mark = named(&engine().overlay(), "replayPaused");
            markAmiss += (mark && mark->effectivelyVisible()) != still;
            if (!still) continue;
            standingRealMs += kPass;
            // The menu answers only the recorded taps: every button of it lies under the mark.
            auto* game = dynamic_cast<GameScene*>(engine().scenes.scene(scenes::scene));
            Node* board = named(mark, "replayPausedBoard");
            ASSERT_TRUE(game && board);
            const Bounds cover = onScreen(*board, engine().metrics());
            for (const auto& b : {game->layers().resume, game->layers().restart, game->layers().backToMenu}) {
                ASSERT_TRUE(b && b->visible);
                const Bounds at = onScreen(*b, engine().metrics());
                menuUncovered += !(at.xMin >= cover.xMin && at.xMax <= cover.xMax && at.yMin >= cover.yMin &&
                                   at.yMax <= cover.yMax);
            }
        }
        engine().enterFrame.remove(counter);
        EXPECT_FALSE(replays().watching());
        EXPECT_EQ(replays().outcome(), Replays::Outcome::Same) << replays().error();
        const int64_t pausedMs = standingFrames * 1000 / Engine::kFps;
        EXPECT_GE(pausedMs, 60000) << "the recorded minute's pause is in the game";
        EXPECT_GT(wavesAtResume, wavesAtPause) << "a wave step came while the game stood";
        // Shown, briefly, under its mark; the game in play is shown at its pace, none of it skipped.
        EXPECT_GT(standingRealMs, 0);
        EXPECT_LE(standingRealMs, 1000);
        EXPECT_EQ(markAmiss, 0);
        EXPECT_EQ(menuUncovered, 0);
        const int64_t playedMs = gameMs - pausedMs;
        EXPECT_GE(realMs, playedMs / speed);
        EXPECT_LE(realMs, playedMs / speed + 2000) << "the game stood " << pausedMs << " ms of " << gameMs;
        RecordProperty("watchMsX" + std::to_string(speed), static_cast<int>(realMs));
        RecordProperty("playedMs", static_cast<int>(playedMs));
    }
    EXPECT_EQ(named(&engine().overlay(), "replayPaused"), nullptr) << "the mark goes with the replay";
}

// Wherever a replay is opened, leaving it (or its end) leads back there; the game-over screen
// comes back as it was, and pays, files and asks nothing a second time.
TEST_F(ReplayPlay, LeftOrAtItsEndAReplayReturnsToTheScreenItWasOpenedFrom) {
    launch(9);
    playOne(1, 900);
    ASSERT_EQ(engine().scenes.current(), scenes::gameOver);
    auto textOf = [&](const char* name) {
        auto* t = dynamic_cast<Text*>(named(engine().scenes.view(engine().scenes.current()), name));
        return t ? t->text : std::string("<none>");
    };
    const std::string score = textOf("score"), rank = textOf("rank");
    ASSERT_NE(score, "<none>");
    const int cash = gs().cash, played = gs().gameplayed;
    const auto before = filesIn(docs);

    struct Case {
        const char* what;
        const char* opener;
        const char* control;
        int64_t leaveAtMs;  // of real time watched; -1: to its end
    } cases[] = {
        {"game over, left half way", scenes::gameOver, "gameOver.watch", 15000},
        {"game over, to its end", scenes::gameOver, "gameOver.watch", -1},
        {"game over, left before its game is built", scenes::gameOver, "gameOver.watch", 0},
        {"high scores, left half way", scenes::scoremenu, "row1.watch", 15000},
        {"high scores, to its end", scenes::scoremenu, "row1.watch", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (engine().scenes.current() != c.opener) {
            engine().scenes.gotoScene(c.opener);
            engine().advance(2000);
        }
        auto* control = dynamic_cast<Shape*>(named(engine().scenes.view(c.opener), c.control));
        ASSERT_TRUE(control);
        double x = 0, y = 0;
        control->localToContent(0, 0, x, y);
        engine().touch(TouchPhase::Began, 0, x, y);
        engine().touch(TouchPhase::Ended, 0, x, y);
        ASSERT_TRUE(replays().watching());
        for (int64_t ms = 0; replays().watching() && (c.leaveAtMs < 0 || ms < c.leaveAtMs) && ms < 3600000; ms += 33)
            replays().drive(33);
        if (c.leaveAtMs >= 0) {
            EXPECT_TRUE(replays().watching());
            engine().key(KeyEvent{"back", true});
            replays().drive(33);
        }
        EXPECT_FALSE(replays().watching());
        EXPECT_EQ(replays().outcome(), c.leaveAtMs < 0 ? Replays::Outcome::Same : Replays::Outcome::None);
        engine().advance(2000);
        EXPECT_EQ(engine().scenes.current(), c.opener);
        EXPECT_FALSE(gs().gameOverAgain) << "taken by the screen, or never set when it never went";
        if (std::string(c.opener) == scenes::gameOver) {
            EXPECT_EQ(textOf("score"), score);
            EXPECT_EQ(textOf("rank"), rank);
            EXPECT_FALSE(engine().alerts.isOpen()) << "no second reward";
        }
        EXPECT_EQ(gs().cash, cash);
        EXPECT_EQ(gs().gameplayed, played);
    }
    EXPECT_EQ(changed(filesIn(docs), before), std::vector<std::string>{});

    // The next game's game-over screen is a first one again: it pays and files.
    engine().scenes.gotoScene(scenes::menu);
    engine().advance(2000);
    playOne(1, 900);
    EXPECT_EQ(gs().gameplayed, played + 1);
}

// "video" on the game-over screen: the game binary makes the video as a child run while this
// game goes on, and an alert says where it went; a child that fails says so and leaves nothing.
TEST_F(ReplayPlay, TheGameOversVideoIsMadeByAChildRunOfTheGame) {
    std::string whyNot;
    const fs::path binary = videoMaker(whyNot);
    if (binary.empty()) GTEST_SKIP() << whyNot;
    launch(5);
    // A bot too slow to catch anything: the foxes get through soon, so the video is short.
    playOne(1, 60000);
    const fs::path replay = replays().lastWritten();
    ASSERT_FALSE(replay.empty());
    const auto recorded = readReplayFile(replay, buildVersion());
    ASSERT_TRUE(recorded.replay && recorded.replay->result) << recorded.error;
    Group* view = engine().scenes.view(scenes::gameOver);
    auto* button = static_cast<Shape*>(named(view, "gameOver.video"));
    auto* label = static_cast<Text*>(named(view, "gameOver.videoLabel"));
    ASSERT_TRUE(button && label);
    double x = 0, y = 0;
    button->localToContent(0, 0, x, y);
    const auto tap = [&] {
        engine().touch(TouchPhase::Began, 0, x, y);
        engine().touch(TouchPhase::Ended, 0, x, y);
    };
    // Waits in real time for the child, the game's frames going on meanwhile.
    const auto waitForAlert = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!engine().alerts.isOpen() && std::chrono::steady_clock::now() < until) {
            engine().advance(ReplayVideo::kPollMs);
            ::usleep(50000);
        }
        return engine().alerts.isOpen();
    };
    const fs::path out = replays().videoFor(replay);

    struct Case {
        const char* what;
        std::string program;
        bool made;
    } cases[] = {{"a child that fails", "/bin/false", false}, {"the game binary", binary.string(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replays().video().setProgram(c.program);
        tap();
        EXPECT_TRUE(replays().video().busy());
        EXPECT_EQ(label->text, "saving...");
        tap();  // a second tap while one is being made starts nothing more
        ASSERT_TRUE(waitForAlert());
        EXPECT_FALSE(replays().video().busy());
        EXPECT_EQ(label->text, "video");
        EXPECT_EQ(engine().alerts.top()->message,
                  c.made ? "The video is saved in\n" + shownPath(engine().metrics(), out)
                         : std::string("The video could not be made."));
        EXPECT_EQ(fs::exists(out), c.made);
        engine().alerts.answer(0);
        engine().advance(500);
    }
    // Every frame of the game, 30 a second, in the size of the screen it was played on.
    const std::string probe = test::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=nb_read_frames,width,height,r_frame_rate -of csv=p=0 '" + out.string() + "'");
    int w = 0, h = 0, num = 0, den = 0;
    long frames = 0;
    ASSERT_EQ(std::sscanf(probe.c_str(), "%d,%d,%d/%d,%ld", &w, &h, &num, &den, &frames), 5) << probe;
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 640);
    EXPECT_EQ(num, 30);
    EXPECT_EQ(den, 1);
    const long gameFrames = static_cast<long>(recorded.replay->result->gameTimeMs * 30 / 1000);
    EXPECT_GE(frames, gameFrames);
    EXPECT_LE(frames, gameFrames + 15);
}

// The video of the committed game with its minute's pause: as long as the game was played, the
// pause in it a moment under its mark.
TEST_F(ReplayPlay, TheVideoOfAGameWithAPauseLastsAsLongAsItWasPlayed) {
    std::string whyNot;
    const fs::path binary = videoMaker(whyNot);
    if (binary.empty()) GTEST_SKIP() << whyNot;
    launch();
    // How long the game stood paused, counted on its own frames while it is checked here.
    int64_t standingFrames = 0;
    const ListenerId counter = engine().enterFrame.add([&] { standingFrames += standing(engine(), gs()); });
    Replays::WatchOptions o;
    o.controls = false;
    watchThrough(kPausedGame, o, 1000);
    engine().enterFrame.remove(counter);
    ASSERT_EQ(replays().outcome(), Replays::Outcome::Same) << replays().error();
    const int64_t pausedMs = standingFrames * 1000 / Engine::kFps;
    ASSERT_GE(pausedMs, 60000);
    const int64_t playedMs = replays().replayed()->gameTimeMs - pausedMs;

    const fs::path out = docs / "paused.mp4";
    const std::string log = test::run("'" + binary.string() + "' --replay '" + kPausedGame.string() + "' --video '" +
                                      out.string() + "' --headless --data-dir '" + (docs / "child").string() + "'");
    ASSERT_TRUE(fs::exists(out)) << log;
    const std::string probe = test::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=nb_read_frames -of csv=p=0 '" + out.string() + "'");
    long frames = 0;
    ASSERT_EQ(std::sscanf(probe.c_str(), "%ld", &frames), 1) << probe;
    const int64_t videoMs = frames * 1000 / Engine::kFps;
    EXPECT_GE(videoMs, playedMs - 1000);
    EXPECT_LE(videoMs, playedMs + 1000) << "the game stood " << pausedMs << " ms";
    RecordProperty("videoMs", static_cast<int>(videoMs));
    RecordProperty("playedMs", static_cast<int>(playedMs));
}

// An in-game video whose encoder is stuck (a stand-in for ffmpeg that never reads its frames):
// quitting the game stops it at once, and a game killed outright takes its video run with it;
// either way nothing is left in videos/ and no encoder goes on.
struct StuckVideo {
    fs::path dir = test::freshDir("stuckvideo");
    std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "/usr/bin:/bin";
    StuckVideo() {
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "ffmpeg") << "#!/bin/sh\n"
                                                  "for last; do :; done\n"
                                                  "printf 'the first bytes of a video' > \"${last#file:}\"\n"
                                                  "echo $$ > \"" + (dir / "encoder.pid").string() + "\"\n"
                                                  "exec sleep 600\n";
        fs::permissions(dir / "bin" / "ffmpeg", fs::perms::owner_all);
        ::setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
    }
    ~StuckVideo() {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    // The encoder's pid once it has started and written into the file beside the video's name.
    pid_t encoder(const fs::path& videos) const {
        for (int i = 0; i < 6000; ++i) {
            std::error_code ec;
            bool written = false;
            for (fs::directory_iterator it(videos, ec), end; !ec && it != end; it.increment(ec))
                written = written || readWholeFile(it->path()) == std::optional<std::string>("the first bytes of a video");
            if (written && fs::exists(dir / "encoder.pid")) return std::stoi(*readWholeFile(dir / "encoder.pid"));
            ::usleep(10000);
        }
        return -1;
    }
};

bool gone(pid_t pid) {
    for (int i = 0; i < 6000 && ::kill(pid, 0) == 0; ++i) ::usleep(10000);
    return ::kill(pid, 0) != 0;
}

TEST(ReplayVideoRun, QuittingStopsItAtOnceAndAKilledGameTakesItsVideoRunWithIt) {
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const fs::path binary = fs::path(self).parent_path() / "quillhaven";
    if (!fs::exists(binary)) GTEST_SKIP() << "no game binary beside the tests";
    const fs::path replay = fs::path(QH_SOURCE_DIR) / "tests/replays/classic-bot.qhreplay";
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the game killed" : "the game quits");
        StuckVideo stuck;
        const fs::path videos = stuck.dir / "videos";
        const fs::path out = videos / "classic-bot.mp4";
        int ready[2], quit[2];  // the game says it is making the video; the test says when to quit
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(quit), 0);
        // The game: a process of its own, so that it can be killed.
        const pid_t game = ::fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            NullAudio audio;
            FakeSystem system;
            Engine engine(audio, system, 1);
            {
                ReplayVideo video(engine, QH_SOURCE_DIR, binary.string());
                if (!video.start(replay, out, [](bool, const fs::path&) {})) _exit(3);
                if (::write(ready[1], "s", 1) != 1) _exit(4);
                char c = 0;
                // Quitting: the test says when; the video goes with the game's end.
                if (::read(quit[0], &c, 1) != 1) _exit(5);
            }
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        const pid_t encoder = stuck.encoder(videos);
        ASSERT_GT(encoder, 0) << "the video run never started its encoder";
        int status = 0;
        if (killed) {
            ::kill(game, SIGKILL);
            ::waitpid(game, &status, 0);
        } else {
            ASSERT_EQ(::write(quit[1], "q", 1), 1);
            ::waitpid(game, &status, 0);  // returns only once the game has ended, video and all
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_TRUE(gone(encoder)) << "the encoder goes on";
        std::error_code ec;
        for (int i = 0; i < 6000 && !fs::is_empty(videos, ec); ++i) ::usleep(10000);
        EXPECT_TRUE(fs::is_empty(videos, ec)) << "a video run left a file in videos/";
        for (int fd : {ready[0], ready[1], quit[0], quit[1]}) ::close(fd);
    }
}

TEST_F(ReplayPlay, TheSixBestGamesAndTheLastFewKeepTheirReplays) {
    launch();
    // Games that ended in the game over, by their scores, and one left from the pause menu.
    const std::vector<std::pair<int64_t, const char*>> games{
        {900, "over"}, {50, "over"}, {4000, "over"}, {10, "over"}, {700, "over"}, {3000, "over"}, {20, "over"},
        {800, "over"}, {30, "over"}, {40, "menu"}, {5, "over"}, {6, "over"}, {7, "over"}};
    for (const auto& [score, end] : games) {
        replays().gameStarting();
        gs().score = score;
        ASSERT_FALSE(replays().gameEnding(end));
        replays().progressSaved();  // as the game-over scene says once it has paid
    }
    std::multiset<int64_t> kept;
    for (const auto& l : replays().links()) {
        kept.insert(l.score);
        EXPECT_TRUE(fs::is_regular_file(replays().folder() / l.file)) << l.file;
    }
    // The six best of the finished games, and the last five games whatever they were.
    EXPECT_EQ(kept, (std::multiset<int64_t>{4000, 3000, 900, 800, 700, 50, 30, 40, 5, 6, 7}));
    size_t files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(replays().folder())) ++files;
    EXPECT_EQ(files, kept.size());

    // A high-score row finds its replay by score and date; a left game is no row's.
    const std::string today = localDate();
    EXPECT_TRUE(replays().replayFor(4000, today));
    EXPECT_FALSE(replays().replayFor(40, today));
    EXPECT_FALSE(replays().replayFor(4000, "01/01/2000"));
    EXPECT_FALSE(replays().replayFor(123, today));
    // Two rows of one score on one day get a replay each.
    replays().gameStarting();
    gs().score = 4000;
    replays().gameEnding("over");
    replays().progressSaved();
    std::vector<std::string> taken;
    const auto a = replays().replayFor(4000, today, &taken), b = replays().replayFor(4000, today, &taken);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_FALSE(replays().replayFor(4000, today, &taken));

    // A damaged link file is kept aside and the list starts afresh.
    writeFileAtomically(docs / Replays::kLinkFile, "{broken");
    EXPECT_TRUE(replays().links().empty());
    EXPECT_FALSE(fs::exists(docs / Replays::kLinkFile));  // moved aside, not lost
}

// The list and the files change in an order that never leaves a listed game without its replay:
// the new list first, the deleting after it. A write that fails half-way (as a game killed there
// would) leaves at worst a file that no list names, and the next start clears those, and only
// those.
TEST_F(ReplayPlay, TheListNeverNamesAReplayThatIsGone) {
    launch();
    auto game = [&](int64_t score) {
        replays().gameStarting();
        gs().score = score;
        ASSERT_FALSE(replays().gameEnding("menu"));
    };
    for (int64_t score = 1; score <= 12; ++score) game(score);
    auto listedAreThere = [&] {
        for (const auto& l : replays().links())
            EXPECT_TRUE(fs::is_regular_file(replays().folder() / l.file)) << l.file << " is listed but gone";
    };
    listedAreThere();
    const auto before = replays().links();
    ASSERT_EQ(before.size(), Replays::kRecent);
    // Room for one more replay, not for the list after it: the list stays as it was and every
    // game on it keeps its file.
    const uint64_t oneReplay = fs::file_size(replays().folder() / before.back().file);
    limitAtomicWrites(oneReplay + 16);
    game(13);
    limitAtomicWrites(std::nullopt);
    listedAreThere();
    EXPECT_EQ(replays().links().size(), before.size());

    // Files no list names (a game killed between its replay and the list), beside the player's
    // own file and a temporary one of a save in progress.
    for (const char* name : {"game-000099.qhreplay", "game-000100.qhreplay"})
        writeFileAtomically(replays().folder() / name, encodeReplay(sample()));
    writeFileAtomically(replays().folder() / "mine.qhreplay", "mine");
    run.reset();
    run = std::make_unique<AppRun>(docs, 8);
    std::set<std::string> left;
    for (const auto& f : fs::directory_iterator(replays().folder())) left.insert(f.path().filename().string());
    std::set<std::string> want{"mine.qhreplay"};
    for (const auto& l : before) want.insert(l.file);
    EXPECT_EQ(left, want);

    // A list that does not read names nothing, and then nothing is cleared: its games may be
    // worth a look by hand.
    run.reset();
    writeFileAtomically(docs / Replays::kLinkFile, "{broken");
    run = std::make_unique<AppRun>(docs, 9);
    size_t files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(replays().folder())) ++files;
    EXPECT_EQ(files, want.size());
}

TEST_F(ReplayPlay, AFileThatDoesNotReadIsRefusedAndNothingChanges) {
    launch();
    writeFileAtomically(docs / "bad.qhreplay", "{\"quillhaven replay\": 1}");
    const std::string scene = engine().scenes.current();
    Replays::WatchOptions o;
    EXPECT_FALSE(replays().watch(docs / "bad.qhreplay", o));
    EXPECT_EQ(replays().outcome(), Replays::Outcome::Refused);
    EXPECT_FALSE(replays().error().empty());
    EXPECT_FALSE(replays().watching());
    EXPECT_FALSE(run->save.replaying());
    EXPECT_FALSE(replays().watch(docs / "missing.qhreplay", o));
    engine().advance(1000);
    EXPECT_EQ(engine().scenes.current(), scene);
}

}  // namespace
}  // namespace qh

namespace qh {
namespace {

// A nearly full disk at a game over: the grains, the score and the unlocks get the room first,
// and the replay takes what is left or is dropped with a log line; a list never names a replay
// that is not there.
struct FullDiskAtGameOver : ::testing::Test {
    struct Sizes {
        uint64_t settings = 0, achievements = 0, replay = 0, list = 0;
        uint64_t settingsBefore = 0, achievementsBefore = 0;  // when the game ended
        int cash = 0;
        size_t scores = 0;
    };
    static uint64_t size(const fs::path& p) {
        std::error_code ec;
        const auto n = fs::file_size(p, ec);
        return ec ? 0 : static_cast<uint64_t>(n);
    }
    // One bot game of a fixed seed from a first start to its game over, the disk limited to
    // `room` more bytes from the moment the game ends (no limit: nothing).
    Sizes play(const fs::path& docs, std::optional<uint64_t> room) {
        Sizes out;
        {
            test::AppRun run(docs, 4);
            run.app.start();
            run.engine.alerts.answer(1);
            run.engine.advance(2000);
            EXPECT_EQ(run.engine.scenes.current(), scenes::menu);
            AutoplayOptions o;
            o.reactionMs = 900;
            Autoplay bot(run.app.gs, o);
            run.engine.scenes.gotoScene(scenes::scene);
            // A fidgety player beside the bot, on a key that does nothing: the replay grows
            // bigger than the files the game over replaces (whose room comes back to it).
            for (int i = 0; i < 20000 && !run.app.gs.koniec; ++i) {
                run.engine.advance(50);
                run.engine.key(KeyEvent{"z", i % 2 == 0});
            }
            EXPECT_TRUE(run.app.gs.koniec);
            out.settingsBefore = size(docs / settingsFile);
            out.achievementsBefore = size(docs / Achiev::kFile);
            limitAtomicWrites(room);
            for (int i = 0; i < 200 && run.engine.scenes.current() != scenes::gameOver; ++i) run.engine.advance(50);
            EXPECT_EQ(run.engine.scenes.current(), scenes::gameOver);
            limitAtomicWrites(std::nullopt);
        }
        // What the next start finds on the disk.
        test::AppRun next(docs, 5);
        next.app.start();
        next.engine.advance(1500);
        out.cash = next.app.gs.cash;
        out.scores = getScore(next.app.gs).size();
        out.settings = size(docs / settingsFile);
        out.achievements = size(docs / Achiev::kFile);
        out.list = size(docs / Replays::kLinkFile);
        const auto links = next.app.replays().links();
        for (const auto& l : links) {
            EXPECT_TRUE(fs::is_regular_file(next.app.replays().folder() / l.file)) << "a listed replay is gone: " << l.file;
            out.replay = size(next.app.replays().folder() / l.file);
        }
        std::error_code ec;
        size_t files = 0;
        for (fs::directory_iterator it(next.app.replays().folder(), ec), end; !ec && it != end; it.increment(ec))
            files += it->path().extension() == ".qhreplay";
        EXPECT_EQ(files, links.size()) << "a replay that no list names is still there";
        return out;
    }
};

TEST_F(FullDiskAtGameOver, TheProgressGetsTheRoomAndAReplayThatDoesNotFitIsDropped) {
    LogCapture said;
    const fs::path all = test::freshDir("fulldisk");
    const Sizes whole = play(all, std::nullopt);
    fs::remove_all(all);
    ASSERT_GT(whole.replay, 0u);
    ASSERT_EQ(whole.scores, 1u);
    ASSERT_GT(whole.cash, 100) << "the bot's game earned nothing; pick another seed";
    RecordProperty("replay_bytes", static_cast<int>(whole.replay));
    // What the game over's writes take: the progress at its peak (a new file is written whole
    // beside the old one, which gives its room back once replaced) and in the end (the growth);
    // then the replay and the new list.
    const uint64_t grown = whole.settings + whole.achievements - whole.settingsBefore - whole.achievementsBefore;
    const uint64_t peak = std::max(whole.settings, whole.settings - whole.settingsBefore + whole.achievements);
    // Each case below leaves room for the progress.
    ASSERT_GT(grown + whole.replay - 1, peak) << "the replay is too small for the cases";
    const struct Case {
        const char* what;
        uint64_t room;
        bool progressKept, replayKept;
    } cases[] = {
        {"no room at all", 0, false, false},
        {"room for the progress and all but a byte of the replay", grown + whole.replay - 1, true, false},
        {"room for the progress and the replay, but not its list", grown + whole.replay + whole.list - 1, true, false},
        // (and for the local game network's record of the score, written meanwhile)
        {"room for everything", grown + whole.replay + whole.list + 4096, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path docs = test::freshDir("fulldisk");
        said.clear();
        const Sizes got = play(docs, c.room);
        EXPECT_EQ(got.cash == whole.cash && got.scores == 1, c.progressKept)
            << "cash " << got.cash << " (" << whole.cash << " with room), " << got.scores << " scores";
        EXPECT_EQ(got.replay > 0, c.replayKept);
        if (c.progressKept && !c.replayKept) {
            EXPECT_TRUE(said.contains("dropped"));
        }
        fs::remove_all(docs);
    }
}

}  // namespace
}  // namespace qh
