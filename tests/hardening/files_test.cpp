// The player's files under the worst the machine can do: the process killed in the middle of
// saving, a documents folder that is full or will not be written, and files that were cut short,
// emptied, blown up, overwritten with junk or hand-edited into the wrong shapes.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <cstdio>
#include <random>
#include <set>

#include "game/autoplay.h"
#include "hardening_fixture.h"
#include "state/achiev.h"
#include "services/files/atomicFile.h"
#include "tests/support/printers.h"

namespace qh::hardening {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// --- killed while saving --------------------------------------------------------------------

Settings settingsNumbered(int64_t n) {
    Settings s = defaultSettings();
    s.cash = static_cast<int>(n);
    s.playerName = std::string(static_cast<size_t>(n % 97) * 11, 'x');  // files of changing length
    return s;
}

AchievRecord achievementsNumbered(int64_t n) {
    AchievRecord r = initialRecord();
    r.scores = {ScoreEntry{n, "06/15/2013"}};
    return r;
}

std::vector<std::string> strayFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name != settingsFile && name != Achiev::kFile) out.push_back(name);
    }
    return out;
}

TEST(KilledWhileSaving, EveryFileLeftBehindHoldsTheOldOrTheNewRecord) {
    const uint64_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("killed-while-saving seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 rnd(seed);

    const fs::path docs = freshDir("kill");
    Save save(docs);
    ASSERT_TRUE(save.saveTable(toJson(settingsNumbered(0)), settingsFile));
    ASSERT_TRUE(save.saveTable1(toJson(achievementsNumbered(0)), Achiev::kFile));

    // Pair n is done once both files hold n; the child counts done pairs where the parent sees.
    auto* done = static_cast<std::atomic<int64_t>*>(
        mmap(nullptr, sizeof(std::atomic<int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    new (done) std::atomic<int64_t>(0);

    int kills = 0, rounds = 0;
    std::set<std::string> seenSettings;
    while (done->load() * 2 < 1000 && rounds < 1000) {
        ++rounds;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Save mine(docs);
            for (int64_t n = done->load() + 1;; ++n) {
                if (!mine.saveTable(toJson(settingsNumbered(n)), settingsFile)) _exit(3);
                if (!mine.saveTable1(toJson(achievementsNumbered(n)), Achiev::kFile)) _exit(4);
                done->store(n);
            }
        }
        // A random number of pairs in, then a random moment of the next one (a pair takes a
        // millisecond or two, longer on a busy disk); a real stop, not a request.
        const int64_t from = done->load();
        const int64_t pairs = std::uniform_int_distribution<int>(0, 8)(rnd);
        for (int waited = 0; done->load() < from + pairs && waited < 20000; ++waited) usleep(250);
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 2500)(rnd)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: a save failed (exit "
                                         << WEXITSTATUS(status) << ")";
        ++kills;

        const int64_t n = done->load();
        const auto stored = save.loadTable(settingsFile);
        ASSERT_TRUE(stored.has_value()) << "settings.json does not load after a kill in round " << rounds;
        const auto settings = settingsFromJson(*stored);
        ASSERT_TRUE(settings.has_value());
        EXPECT_TRUE(settings->cash == n || settings->cash == n + 1)
            << "after pair " << n << " was done settings.json holds pair " << settings->cash;
        EXPECT_EQ(*settings, settingsNumbered(settings->cash)) << "a record mixed from two saves";

        const auto storedAch = save.loadTable1(Achiev::kFile);
        ASSERT_TRUE(storedAch.has_value()) << "achievements.json does not load after a kill in round " << rounds;
        const auto ach = readRecord(*storedAch);
        ASSERT_TRUE(ach.has_value());
        EXPECT_FALSE(ach->repaired);
        ASSERT_EQ(ach->record.scores.size(), 1u);
        const int64_t a = ach->record.scores[0].score;
        EXPECT_TRUE(a == n || a == n + 1) << "after pair " << n << " achievements.json holds pair " << a;
        if (HasFailure()) break;
    }
    const int64_t saves = done->load() * 2;
    const std::vector<std::string> strays = strayFiles(docs);
    std::printf("killed-while-saving: %d kills, %lld saves completed, %zu stray files left\n", kills,
                static_cast<long long>(saves), strays.size());
    EXPECT_GE(saves, 1000);
    // A kill between a save's temporary file and its rename leaves that file; the next save of
    // the same file clears it, so kills do not pile files up in the player's folder: at most the
    // last kill's two (one per file) are left, and one more save of each leaves none.
    EXPECT_LE(strays.size(), 2u) << "temporary files of killed saves pile up: " << strays.size();
    ASSERT_TRUE(save.saveTable(toJson(settingsNumbered(done->load() + 1)), settingsFile));
    ASSERT_TRUE(save.saveTable1(toJson(achievementsNumbered(done->load() + 1)), Achiev::kFile));
    EXPECT_EQ(strayFiles(docs), std::vector<std::string>{}) << "a save left an earlier kill's file behind";
    munmap(done, sizeof(std::atomic<int64_t>));
    fs::remove_all(docs);
}

// --- a documents folder that takes no writes --------------------------------------------------

// A folder, and every file in it, that even root cannot write to, where the file system allows
// it (the immutable flag; plain permissions for other users).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& dir) {
        paths_.push_back(dir);
        for (const auto& e : fs::directory_iterator(dir)) paths_.push_back(e.path());
        ok_ = true;
        for (const auto& p : paths_) ok_ = set(p, true) && ok_;
    }
    ~ReadOnlyFolder() {
        for (const auto& p : paths_) set(p, false);
    }
    bool ok() const { return ok_; }

private:
    static bool set(const fs::path& p, bool on) {
        if (geteuid() != 0) {
            const bool dir = fs::is_directory(p);
            return chmod(p.c_str(), on ? (dir ? 0555 : 0444) : (dir ? 0755 : 0644)) == 0;
        }
        const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return ok;
    }
    std::vector<fs::path> paths_;
    bool ok_ = false;
};

struct Unwritable : ::testing::TestWithParam<const char*> {};

// Menu, worlds, shop (a level bought), a whole game to its pay-out, and back to the menu, with
// every save of the run failing: the game goes on with what it has in memory and the files stay
// exactly as they were.
TEST_P(Unwritable, SavesFailTheGamePlaysOnNothingIsDamaged) {
    const std::string mode = GetParam();
    const fs::path docs = freshDir("unwritable");
    std::map<std::string, std::string> before;
    {
        AppRun first(docs, 11);
        first.app.start();
        first.engine.alerts.answer(1);
        first.engine.advance(2000);
        ASSERT_EQ(first.current(), scenes::menu);
    }
    for (const auto& e : fs::directory_iterator(docs)) before[e.path().filename().string()] = *readFile(e.path());
    ASSERT_TRUE(before.count(settingsFile) && before.count(Achiev::kFile));

    AppRun run(docs, 12);
    Screen screen(run.engine);
    std::unique_ptr<DiskFull> full;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (mode == "full") {
        full = std::make_unique<DiskFull>(0);
    } else {
        readOnly = std::make_unique<ReadOnlyFolder>(docs);
        if (!readOnly->ok()) GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    }

    run.app.start();
    run.engine.advance(1500);
    ASSERT_EQ(run.current(), scenes::menu);
    EXPECT_FALSE(run.save.saveTable(run.gs().settingsRecord(), settingsFile));
    EXPECT_FALSE(run.gs().store([](json& r) { r["cash"] = 1; })) << "a write-back reported success";
    EXPECT_FALSE(saveAll(run.gs()));

    const int cashBefore = run.gs().cash;
    ASSERT_TRUE(screen.tapNamed("New game"));
    run.engine.advance(1000);
    ASSERT_EQ(run.current(), scenes::worldScene);
    ASSERT_TRUE(screen.tapNamed("nextBtn"));
    run.engine.advance(1000);
    ASSERT_EQ(run.current(), scenes::storeScene);
    run.engine.advance(1200);
    if (run.gs().foxShowed) {
        ASSERT_TRUE(screen.tapNamed("bubble"));
        run.engine.advance(600);
    }
    ASSERT_TRUE(screen.tapNamed("levelUp"));
    EXPECT_EQ(run.gs().cash, cashBefore - 20) << "the level is bought in memory all the same";
    ASSERT_TRUE(screen.tapNamed("play"));
    run.engine.advance(1000);
    ASSERT_EQ(run.current(), scenes::scene);
    {
        AutoplayOptions slow;
        slow.reactionMs = 900;
        slow.errorRate = 0.3;
        Autoplay bot(run.gs(), slow);
        for (int i = 0; i < 600 && run.current() == scenes::scene; ++i) run.engine.advance(500);
    }
    ASSERT_EQ(run.current(), scenes::gameOver) << "the game did not end within five minutes";
    EXPECT_EQ(run.gs().gameplayed, 1);
    EXPECT_EQ(run.gs().cash, cashBefore - 20 + static_cast<int>(run.gs().score / 70)) << "the pay is kept in memory";
    for (int i = 0; i < 5 && run.engine.alerts.isOpen(); ++i) {
        run.engine.alerts.answer(1);
        run.engine.advance(200);
    }
    ASSERT_TRUE(screen.tapNamed("Back to menu"));
    run.engine.advance(1000);
    EXPECT_EQ(run.current(), scenes::menu);
    EXPECT_EQ(getScore(run.gs()).size(), 1u) << "the score is filed in memory";

    full.reset();
    readOnly.reset();
    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(docs)) after[e.path().filename().string()] = *readFile(e.path());
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_EQ(after[name], bytes) << name << " changed although nothing could be written";
    }
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(before.count(name)) << name << " was left behind by a failed save";
    fs::remove_all(docs);
}

INSTANTIATE_TEST_SUITE_P(Folder, Unwritable, ::testing::Values("full", "readonly"));

// A save that failed leaves the file behind what the player has. The next write-back must start
// from what the game holds, or it builds on the stale file: a level bought while the disk was
// full would be paid back by the next game over, a game's pay lost to the next reward.
TEST(WriteBackAfterAFailedSave, StartsFromWhatTheGameHolds) {
    const fs::path docs = freshDir("behind");
    Save save(docs);
    json memory = toJson(defaultSettings());
    ASSERT_TRUE(save.saveTable(memory, settingsFile));  // cash 100 on disk and in memory

    // The shop sells a level for 20 while nothing can be written.
    memory["cash"] = 80;
    memory["powers"]["BulletTime"]["level"] = 2;
    {
        DiskFull full(0);
        EXPECT_FALSE(writeBack(save, memory, [](json& rec) {
            rec["cash"] = 80;
            rec["powers"]["BulletTime"]["level"] = 2;
        }));
    }
    // Room again; a game over pays 5 on top of the balance, as the stored record has it.
    EXPECT_TRUE(writeBack(save, memory, [](json& rec) { rec["cash"] = rec["cash"].get<int>() + 5; }));
    const auto stored = settingsFromJson(*save.loadTable(settingsFile));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->cash, 85) << "the level bought while the disk was full came back for free";
    EXPECT_EQ(stored->powers.at("BulletTime").level, 2);

    // Once the file has caught up, a write-back changes only its own fields again.
    json outside = *save.loadTable(settingsFile);
    outside["muted"] = true;  // as another writer left it
    ASSERT_TRUE(save.saveTable(outside, settingsFile));
    EXPECT_TRUE(writeBack(save, memory, [](json& rec) { rec["gameplayed"] = 1; }));
    const auto later = settingsFromJson(*save.loadTable(settingsFile));
    EXPECT_TRUE(later->muted) << "a write-back after the file caught up rewrote fields it does not own";
    EXPECT_EQ(later->gameplayed, 1);
    fs::remove_all(docs);
}

// --- damaged files at start-up --------------------------------------------------------------

std::string base64(const std::string& text) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
    }
    if (i + 1 == text.size()) {
        const unsigned v = (unsigned char)text[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == text.size()) {
        const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string binaryJunk(size_t n, uint64_t seed) {
    std::mt19937_64 rnd(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rnd() & 0xff);
    return s;
}

json laterSettings() {
    Settings s = defaultSettings();
    s.cash = 4321;
    s.worlds = "1101";
    s.gamestyle = 2;
    return toJson(s);
}

// Start-up on a documents folder holding `files`, to the menu (the achievements load there).
struct Started {
    fs::path docs = freshDir("damaged");
    std::unique_ptr<AppRun> run;
    bool askedFirstStartQuestion = false;
    explicit Started(const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files) writeFile(docs / name, bytes);
        run = std::make_unique<AppRun>(docs, 5);
        run->app.start();
        const AlertInfo* alert = run->engine.alerts.top();
        askedFirstStartQuestion = alert && alert->message == "Play sounds?";
        if (alert) run->engine.alerts.answer(1);
        run->engine.advance(1500);
    }
    ~Started() {
        run.reset();
        fs::remove_all(docs);
    }
    // The newest kept-aside copy of that file.
    std::optional<std::string> aside(const std::string& name) const {
        const auto kept = keptAside(docs / name);
        if (kept.empty()) return std::nullopt;
        return readFile(kept.back());
    }
};

struct DamagedSettings {
    const char* what;
    std::string content;
};

void PrintTo(const DamagedSettings& c, std::ostream* os) { *os << c.what; }

class DamagedSettingsFile : public ::testing::TestWithParam<DamagedSettings> {};

// Nothing in such a file can be used as a record: start-up begins afresh, and the file as it
// was is kept aside byte for byte.
TEST_P(DamagedSettingsFile, StartsAfreshAndKeepsTheFileAside) {
    const auto& c = GetParam();
    Started s({{settingsFile, c.content}});
    ASSERT_EQ(s.run->current(), scenes::menu);
    EXPECT_TRUE(s.askedFirstStartQuestion);
    EXPECT_EQ(s.run->gs().cash, 100);
    EXPECT_EQ(s.aside(settingsFile), c.content) << "the damaged file was not kept aside as it was";
    const auto now = s.run->save.loadTable(settingsFile);
    ASSERT_TRUE(now.has_value()) << "no loadable settings.json after start-up";
    EXPECT_TRUE(settingsFromJson(*now).has_value());
}

std::vector<DamagedSettings> damagedSettings() {
    const std::string good = base64(laterSettings().dump());
    return {
        {"truncated", good.substr(0, good.size() / 2)},
        {"truncated_on_a_quad", good.substr(0, good.size() / 2 / 4 * 4)},
        {"empty", ""},
        {"binary", binaryJunk(4096, 1)},
        {"binary_with_nul", std::string("eyJjYXNoIjo\0xMDB9", 17)},
        {"huge_junk", std::string(24u << 20, 'A')},
        {"plain_json", laterSettings().dump()},
        {"record_is_a_list", base64(R"([{"cash":4321}])")},
        {"record_is_a_number", base64("4321")},
        {"deeply_nested_record", base64(std::string(100000, '[') + std::string(100000, ']'))},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSettingsFile, ::testing::ValuesIn(damagedSettings()),
                         [](const auto& info) { return std::string(info.param.what); });

struct OneBadField {
    const char* what;
    std::function<void(json&)> damage;
    int cash;  // what the player then has
};

void PrintTo(const OneBadField& c, std::ostream* os) { *os << c.what; }

class OneBadFieldInSettings : public ::testing::TestWithParam<OneBadField> {};

// A field the game cannot use costs that field alone: no "Play sounds?" again, the worlds,
// levels and games played are still there, the file as it was is kept aside, the one written
// in its place reads cleanly, and a scene's save afterwards neither crashes nor loses anything.
TEST_P(OneBadFieldInSettings, CostsThatFieldAlone) {
    const auto& c = GetParam();
    json stored = laterSettings();
    stored["powers"]["Nuke"]["level"] = 6;
    stored["gameplayed"] = 40;
    c.damage(stored);
    const std::string bytes = base64(stored.dump());
    Started s({{settingsFile, bytes}});
    ASSERT_EQ(s.run->current(), scenes::menu);
    EXPECT_FALSE(s.askedFirstStartQuestion) << "the whole record was dropped over one field";
    GameState& gs = s.run->gs();
    EXPECT_EQ(gs.cash, c.cash);
    EXPECT_TRUE(gs.IsUnlocked(2));
    EXPECT_TRUE(gs.IsUnlocked(4));
    EXPECT_EQ(gs.powers.at(powerups::Nuke).level, 6);
    EXPECT_EQ(gs.gameplayed, 40);
    EXPECT_EQ(s.aside(settingsFile), bytes) << "the file as it was is not kept aside";

    std::vector<std::string> repaired;
    auto now = s.run->save.loadTable(settingsFile);
    ASSERT_TRUE(now.has_value());
    ASSERT_TRUE(settingsFromJson(*now, &repaired).has_value());
    EXPECT_TRUE(repaired.empty()) << "the file written at start-up still needs repair";
    // A later writer (the world selection's balance, here) builds on that file.
    ASSERT_TRUE(gs.store([](json& rec) { rec["rated"] = true; }));
    now = s.run->save.loadTable(settingsFile);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(settingsFromJson(*now)->cash, c.cash);
}

std::vector<OneBadField> oneBadField() {
    return {
        {"tutorial_is_a_number", [](json& r) { r["tutorial"] = 0; }, 4321},
        {"facebook_is_a_text", [](json& r) { r["facebook"] = "x"; }, 4321},
        {"cash_is_a_text", [](json& r) { r["cash"] = "12"; }, 100},
        {"player_name_is_a_number", [](json& r) { r["playerName"] = 5; }, 4321},
        {"cash_is_a_fraction", [](json& r) { r["cash"] = 12.5; }, 12},
        {"cash_is_too_big", [](json& r) { r["cash"] = 3e9; }, kMaxCash},
        {"cash_is_far_too_big", [](json& r) { r["cash"] = 1e300; }, kMaxCash},
        {"slot_is_a_list", [](json& r) { r["slot"] = json::array({"BulletTime", "Nuke"}); }, 4321},
        {"flag_is_a_number", [](json& r) { r["muted"] = 1; }, 4321},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, OneBadFieldInSettings, ::testing::ValuesIn(oneBadField()),
                         [](const auto& info) { return std::string(info.param.what); });

// The worlds written as a number: the worlds fall back to the first one alone, the rest holds.
TEST(OneBadFieldInSettingsWorlds, WorldsAsANumberCostsTheWorldsAlone) {
    json stored = laterSettings();
    stored["worlds"] = 1111;
    Started s({{settingsFile, base64(stored.dump())}});
    EXPECT_FALSE(s.askedFirstStartQuestion);
    EXPECT_EQ(s.run->gs().cash, 4321);
    EXPECT_EQ(s.run->gs().worlds, "1000 ");
}

// The deep shapes as real files, not built through the library: the first a 268 KB cash field
// of nested lists, the second an unknown field that every save used to write back.
TEST(OneBadFieldInSettingsDeep, HugeNestingInTheFileItself) {
    const std::string good = laterSettings().dump();
    const std::string deepCash = "{\"cash\":" + std::string(100000, '[') + std::string(100000, ']') + "," + good.substr(1);
    const std::string deepExtra =
        good.substr(0, good.size() - 1) + ",\"zzz\":" + std::string(20000, '[') + std::string(20000, ']') + "}";
    for (const auto& [text, cash] : {std::pair{deepCash, 4321}, std::pair{deepExtra, 4321}}) {
        Started s({{settingsFile, base64(text)}});
        ASSERT_EQ(s.run->current(), scenes::menu);
        EXPECT_FALSE(s.askedFirstStartQuestion);
        EXPECT_EQ(s.run->gs().cash, cash);
        EXPECT_TRUE(s.run->gs().store([](json& rec) { rec["rated"] = true; })) << "a save after it failed";
        EXPECT_EQ(s.aside(settingsFile), base64(text));
    }
}

// A record that reads, however odd, is kept: the player's grains and worlds come back.
TEST(OddSettingsFile, HugeButValidIsKept) {
    json rec = laterSettings();
    rec["playerName"] = std::string(8u << 20, 'h');
    Started s({{settingsFile, base64(rec.dump())}});
    ASSERT_EQ(s.run->current(), scenes::menu);
    EXPECT_FALSE(s.askedFirstStartQuestion);
    EXPECT_EQ(s.run->gs().cash, 4321);
    EXPECT_TRUE(s.run->gs().IsUnlocked(4));
    EXPECT_FALSE(s.aside(settingsFile).has_value());
}

struct DamagedAchievements {
    const char* what;
    std::string content;
    bool unlocksKept;  // the unlocked achievement of the file is still unlocked after start-up
    bool scoresKept;   // and its best score still listed
};

void PrintTo(const DamagedAchievements& c, std::ostream* os) { *os << c.what; }

class DamagedAchievementsFile : public ::testing::TestWithParam<DamagedAchievements> {};

// Start-up and the first menu never fail over it; what reads is kept, the rest comes from the
// initial table, and the file as it was is kept aside before anything replaces it.
TEST_P(DamagedAchievementsFile, KeepsWhatReadsAndSetsTheFileAside) {
    const auto& c = GetParam();
    Started s({{settingsFile, base64(laterSettings().dump())}, {Achiev::kFile, c.content}});
    ASSERT_EQ(s.run->current(), scenes::menu);
    EXPECT_FALSE(s.askedFirstStartQuestion) << "a damaged achievements file cost the settings";
    EXPECT_EQ(s.run->gs().cash, 4321);
    ASSERT_NE(s.run->gs().achiev, nullptr);
    const Achiev& a = *s.run->gs().achiev;
    EXPECT_EQ(s.aside(Achiev::kFile), c.content) << "the damaged file was not kept aside as it was";
    ASSERT_NE(a.find("Flawless"), nullptr);
    EXPECT_EQ(a.find("Flawless")->showed, c.unlocksKept);
    EXPECT_EQ(a.record().achievements.size(), initialRecord().achievements.size())
        << "every achievement of the table is there, read or rebuilt";
    if (c.scoresKept) {
        ASSERT_EQ(a.getScore().size(), 2u) << "the two good scores are kept, the bad ones dropped";
        EXPECT_EQ(a.getScore().front().score, 3120);
    } else {
        EXPECT_TRUE(a.getScore().empty());
    }
    const auto now = s.run->save.loadTable1(Achiev::kFile);
    ASSERT_TRUE(now.has_value());
    const auto read = readRecord(*now);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->repaired) << "the file written at start-up needs repair itself";
}

std::vector<DamagedAchievements> damagedAchievements() {
    json good = toJson(initialRecord());
    good["Flawless"]["showed"] = true;
    good["Scores"]["scores"] = json::array({json::array({3120, "06/15/2013"}), json::array({870, "06/14/2013"})});
    const std::string text = good.dump();

    json wrongParts = good;
    wrongParts["Hunter"]["showed"] = "yes";
    wrongParts["Quick"]["typ"] = "2";
    wrongParts["Camper"] = json::array({1, 2});
    wrongParts["Scores"]["scores"].push_back(json::array({"lots", "06/15/2013"}));
    wrongParts["Scores"]["scores"].push_back(json::object({{"score", 5}}));

    json scoresAsList = good;
    scoresAsList["Scores"] = json::array({json::array({3120, "06/15/2013"})});
    json flawlessAsText = good;
    flawlessAsText["Hunter"] = "unlocked";

    return {
        {"truncated", text.substr(0, text.size() / 2), false, false},
        {"empty", "", false, false},
        {"binary", binaryJunk(4096, 2), false, false},
        {"huge_junk", std::string(24u << 20, '['), false, false},
        {"base64_instead_of_json", base64(text), false, false},
        {"record_is_a_list", json::array({good}).dump(), false, false},
        {"empty_record", "{}", false, false},
        {"wrongly_typed_parts", wrongParts.dump(), true, true},
        {"text_for_an_achievement", flawlessAsText.dump(), true, true},
        {"list_for_the_scores_map", scoresAsList.dump(), true, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedAchievementsFile, ::testing::ValuesIn(damagedAchievements()),
                         [](const auto& info) { return std::string(info.param.what); });

// Two hundred thousand scores: start-up keeps the six best and carries on.
TEST(OddAchievementsFile, HugeScoreListKeepsTheSixBest) {
    json rec = toJson(initialRecord());
    json& scores = rec["Scores"]["scores"];
    for (int i = 0; i < 200000; ++i) scores.push_back(json::array({(i * 7919) % 200000, "01/01/2020"}));
    Started s({{settingsFile, base64(laterSettings().dump())}, {Achiev::kFile, rec.dump()}});
    ASSERT_EQ(s.run->current(), scenes::menu);
    const auto& list = getScore(s.run->gs());
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.front().score, 199999);
    EXPECT_EQ(list.back().score, 199994);
}

}  // namespace
}  // namespace qh::hardening
