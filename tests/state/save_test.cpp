/*
 * Exercises how a player's record survives the disk and bad input: Save as the file layer, in a
 * Base64 and a plain JSON form, and the conversion between JSON and the typed Settings. A record
 * travels from Settings through toJson into a file, and back through a load and settingsFromJson.
 * The disk tests share a fixture with its own documents path and go around Save with raw reads and
 * writes to plant damage or compare exact bytes. Empty maps come back from disk as empty arrays,
 * so whole-record comparisons after a load start from storedDefaults rather than from toJson
 * alone. The last tests leave the disk out and check the defaults and the repair of single fields.
 */
#include "state/save.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "state/settings.h"
#include "engine/core/log.h"
#include "services/files/atomicFile.h"
#include "tests/support/printers.h"
#include "tests/support/tempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Goes around Save, so a test can plant bytes that Save would not write. The folder must exist
// already: the stream does not create it, and a failed open passes silently.
void writeRaw(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as "" just like an empty one, so a comparison with "" cannot tell the two
// apart.
std::string readRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lists one level only, folders included, and throws when the directory is missing.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The default record as a file holds it, where the empty maps read back as [].
json storedDefaults() {
    // toJson gives {} for these two maps while a load gives [], and json compares the two as
    // different. Without the replacement, a correct load would fail an equality check.
    json r = toJson(defaultSettings());
    r["twitterusers"] = json::array();
    r["facebook"] = json::array();
    return r;
}

// A fresh documents directory per test; ctest runs tests of this binary in parallel processes.
class SaveTest : public ::testing::Test {
protected:
    // Must stay the first member: root is initialised from tmp.path and docs from root, in
    // declaration order.
    qh::test::TempDir tmp{"save"};
    fs::path root = tmp.path;
    // Only a path; nothing creates the folder here. Tests that call writeRaw before any save make
    // it themselves, and DocumentsDirectoryIsCreated needs it to be absent.
    fs::path docs = root / "docs";
};

// The two ways a record reaches disk, so each property is checked for both.
struct Form {
    const char* label;
    // Pointers to members, called as (save.*form.save)(...). The inner parentheses are required
    // because a call binds tighter than .* does.
    bool (Save::*save)(const json&, const std::string&);
    std::optional<json> (Save::*load)(const std::string&);
};
// A save must be paired with the load of the same entry, since EachFormRefusesTheOther holds that
// the forms do not read each other's files.
const Form forms[] = {{"Base64", &Save::saveTable, &Save::loadTable},
                      {"plain", &Save::saveTable1, &Save::loadTable1}};

TEST_F(SaveTest, SettingsRoundTripInBothForms) {
    Settings played = defaultSettings();
    played.cash = 1234;
    played.twitted = true;
    played.powers[powerups::Nuke].level = 7;
    played.twitterusers = {{"hen_lover", "logged"}};
    played.facebook = {{"token", "abc"}};
    const Settings fresh = defaultSettings();  // empty twitterusers and facebook
    // Gives &playedRef the type const Settings*, the same as &fresh. With &played the braced list
    // in the loop would mix two pointer types and its element type could not be deduced.
    const Settings& playedRef = played;

    for (const Form& form : forms) {
        for (const Settings* s : {&fresh, &playedRef}) {
            SCOPED_TRACE(form.label);
            Save save(docs);
            ASSERT_TRUE((save.*form.save)(toJson(*s), "settings.json"));
            const auto loaded = (save.*form.load)("settings.json");
            ASSERT_TRUE(loaded);
            // The fresh record's empty maps arrive here as [], so equality below also requires
            // settingsFromJson to turn an empty array back into an empty map.
            const auto back = settingsFromJson(*loaded);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, *s);
        }
    }
}

TEST_F(SaveTest, EmptyMapsAreWrittenAsEmptyArraysAtAnyDepth) {
    // The value of "d" is a list holding one empty object, not an object, because its single
    // element is not a key and value pair. That puts an empty map inside an array, next to one at
    // the top and one inside an object.
    const json record = {{"a", json::object()}, {"b", {{"c", json::object()}}}, {"d", {json::object()}}};
    Save save(docs);
    ASSERT_TRUE(save.saveTable1(record, "plain.json"));
    ASSERT_TRUE(save.saveTable(record, "coded.json"));
    EXPECT_EQ(readRaw(docs / "plain.json"), R"({"a":[],"b":{"c":[]},"d":[[]]})");
    // The same 30 bytes as the plain file: 30 divides by 3, so they give 40 Base64 characters and
    // no padding.
    EXPECT_EQ(readRaw(docs / "coded.json"), "eyJhIjpbXSwiYiI6eyJjIjpbXX0sImQiOltbXV19");

    // What was on disk comes back: the empty maps as empty arrays.
    const auto loaded = save.loadTable("coded.json");
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)["b"]["c"], json::array());
}

// Braces and quotes lie outside the Base64 alphabet, and the encoded text is not JSON, so a file
// read with the wrong method has to yield nothing instead of a wrong record.
TEST_F(SaveTest, EachFormRefusesTheOther) {
    Save save(docs);
    const json record = toJson(defaultSettings());
    ASSERT_TRUE(save.saveTable1(record, "plain.json"));
    ASSERT_TRUE(save.saveTable(record, "coded.json"));
    EXPECT_FALSE(save.loadTable("plain.json"));
    EXPECT_FALSE(save.loadTable1("coded.json"));
}

TEST_F(SaveTest, UndecodableFilesDoNotLoadAndSaySo) {
    fs::create_directories(docs);
    Save good(docs);
    ASSERT_TRUE(good.saveTable(toJson(defaultSettings()), "whole"));
    // A valid encoded file, taken as the source for the truncated case, so that only the cut makes
    // that one unreadable.
    const std::string whole = readRaw(docs / "whole");

    struct Case {
        const char* label;
        std::string content;
        bool base64;  // read with loadTable, else loadTable1
    };
    // Failures are set at successive stages: text that does not decode, text that decodes to
    // broken JSON, and sound JSON that is no record. The lists hold elements on purpose, as an
    // empty list is accepted as an empty record.
    const Case cases[] = {
        {"garbage", "%%% not a record %%%", true},
        {"garbage", "%%% not a record %%%", false},
        {"empty", "", true},
        {"empty", "", false},
        {"truncated Base64", whole.substr(0, whole.size() / 2), true},
        {"truncated JSON", R"({"cash":100,"muted":)", false},
        {"Base64 of truncated JSON", "eyJjYXNoIjo=", true},
        {"Base64 of a number", "NDI=", true},
        {"Base64 of a text", "InRleHQi", true},
        {"Base64 of a list", "WzEsMl0=", true},
        {"Base64 of null", "bnVsbA==", true},
        {"a number", "42", false},
        {"a list", "[1,2]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same name is reused, which works because writeRaw truncates: nothing of the previous
        // case is left behind.
        writeRaw(docs / "bad.json", c.content);
        Save save(docs);
        // Capture surrounds the load alone and ends before the checks. gtest allows one stderr
        // capture at a time, so nothing may leave the loop body between this call and
        // GetCapturedStderr.
        testing::internal::CaptureStderr();
        const auto loaded = c.base64 ? save.loadTable("bad.json") : save.loadTable1("bad.json");
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_NE(log.find("bad.json"), std::string::npos) << log;
        // Exactly one line: a decoding failure must not be logged once by the decoder and again by
        // its caller.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

// Not even the documents directory exists here. Absence is an ordinary state, so it gives no
// record and, unlike damage, no log line.
TEST_F(SaveTest, MissingFileLoadsNothingQuietly) {
    Save save(docs);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save.loadTable("settings.json"));
    EXPECT_FALSE(save.loadTable1("achievements.json"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SaveTest, AcceptsWrappedBase64AndAnEmptyRecord) {
    fs::create_directories(docs);
    Save save(docs);
    ASSERT_TRUE(save.saveTable(toJson(defaultSettings()), "settings.json"));
    std::string wrapped = readRaw(docs / "settings.json");
    // Breaks the text into lines of 76 characters. The step is 77 because the inserted newline
    // takes a place too: the first goes in at index 76, the next line fills 77 to 152, and the
    // second newline goes in at 153. The size is read anew each time as the string grows.
    for (std::size_t at = 76; at < wrapped.size(); at += 77) wrapped.insert(at, "\n");
    writeRaw(docs / "settings.json", wrapped + "\r\n");
    const auto loaded = save.loadTable("settings.json");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(settingsFromJson(*loaded), defaultSettings());

    ASSERT_TRUE(save.saveTable1(json::object(), "empty.json"));
    EXPECT_EQ(readRaw(docs / "empty.json"), "[]");
    // The record went in as {} and comes back as [], so the expected value is an array.
    EXPECT_EQ(save.loadTable1("empty.json"), json::array());
}

TEST_F(SaveTest, TheFileIsAlwaysTheWholeRecord) {
    Save save(docs);
    json record = toJson(defaultSettings());
    ASSERT_TRUE(save.saveTable(record, "settings.json"));
    // Saving under the same name must replace the file. Were the new record merged into the stored
    // one, the erased key would still be there after the load.
    record.erase("tw");
    ASSERT_TRUE(save.saveTable(record, "settings.json"));
    const auto loaded = save.loadTable("settings.json");
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->contains("tw"));
    EXPECT_TRUE(loaded->contains("cash"));
}

TEST_F(SaveTest, OptionalFieldsStayAbsent) {
    const json fresh = toJson(defaultSettings());
    EXPECT_FALSE(fresh.contains("twitted"));
    // fresh is const, so [] cannot add a missing key and requires it to be present: the ids used
    // here have to be in the default catalogue.
    EXPECT_FALSE(fresh["powers"][powerups::CDD].contains("coolDown"));
    EXPECT_TRUE(fresh["powers"][powerups::Nuke].contains("turnOn"));

    // An old record without gamestyle keeps lacking it on the way through the typed record.
    json old = fresh;
    old.erase("gamestyle");
    const auto s = settingsFromJson(old);
    ASSERT_TRUE(s);
    // Tests whether the optional holds a value, not what the value is. An absent gamestyle must
    // not be given a default, or the next save would write a field the old record never had.
    EXPECT_FALSE(s->gamestyle);
    EXPECT_FALSE(toJson(*s).contains("gamestyle"));
}

TEST_F(SaveTest, DocumentsDirectoryIsCreated) {
    // None of the three levels exists yet, so the save has to create the parents as well.
    Save save(docs / "deeper" / "still");
    EXPECT_TRUE(save.saveTable1(json{{"x", 1}}, "achievements.json"));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(save.loadTable1("achievements.json"), (json{{"x", 1}}));
}

// Lets writes grow a file to at most `bytes`, as a full disk would, for one scope.
class FileSizeLimit {
public:
    // The limit holds for the whole process, not for one file, so keep the scope down to the save
    // under test.
    explicit FileSizeLimit(rlim_t bytes) {
        // Has to come before the limit: by default a write past it raises SIGXFSZ, which ends the
        // process. With the signal ignored, the write fails with an error the code can report.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of a killed test
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        // Only the soft limit is lowered. The hard one stays, which lets an unprivileged process
        // raise the soft limit again in the destructor.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        // Undone in reverse order: the limit is lifted while the signal is still ignored, so no
        // write in between can kill the test.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(SaveTest, FailedSaveLeavesTheOldFileAndNoLitter) {
    json big = toJson(defaultSettings());
    // Makes the new text far longer than the 64 bytes allowed below, in either form, so the write
    // is sure to break off.
    big["playerName"] = std::string(10000, 'x');
    // Taken in its stored shape because it is compared with a loaded record further down.
    const json old = storedDefaults();

    for (const Form& form : forms) {
        SCOPED_TRACE(form.label);
        // Each form starts in an empty folder; otherwise the second would find the first one's
        // files and the list of names would prove nothing.
        fs::remove_all(root / "case");
        const fs::path dir = root / "case";
        fs::create_directories(dir);
        Save save(dir);

        // The disk fills up half-way through the new text.
        ASSERT_TRUE((save.*form.save)(old, "settings.json"));
        {
            // Set after the good save, which needs more than 64 bytes itself, and gone at the end
            // of the block, before the later writes.
            FileSizeLimit limit(64);
            EXPECT_FALSE((save.*form.save)(big, "settings.json"));
        }
        EXPECT_EQ((save.*form.load)("settings.json"), old);

        // The name is taken by a folder: the rename fails after the text was written.
        fs::create_directories(dir / "achievements.json");
        // Puts content in the folder, so that the check below notices if a save removes or
        // replaces it.
        writeRaw(dir / "achievements.json" / "keep", "mine");
        EXPECT_FALSE((save.*form.save)(old, "achievements.json"));
        EXPECT_EQ(readRaw(dir / "achievements.json" / "keep"), "mine");

        // Catches temporary files left by either failure above. It must run before "notadir" is
        // written, which would add a third name.
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"settings.json", "achievements.json"}));

        // The documents directory cannot be made: a file has its name.
        writeRaw(dir / "notadir", "old");
        Save blocked(dir / "notadir");
        // The failure has to come back as false; an exception from creating the directory would
        // fail the test.
        EXPECT_FALSE((blocked.*form.save)(old, "settings.json"));
        EXPECT_EQ(readRaw(dir / "notadir"), "old");
    }
}

// Every damaged file keeps a copy of its own, even several within one second, and the log
// says where it went; once there are more than a few, the oldest copy stays (it holds what the
// player had before the first damage) beside the newest ones, and those in between go.
TEST_F(SaveTest, KeepAsideNeverOverwritesAnEarlierCopy) {
    fs::create_directories(docs);
    Save save(docs);
    // With no file to move, the answer is false.
    EXPECT_FALSE(save.keepAside("settings.json"));
    // This name is not counted among the kept copies. It must be neither overwritten nor removed
    // when old copies are thinned out.
    writeRaw(docs / "settings.json.bad", "kept by an older build");

    // Three more than are kept, so that three copies have to go.
    const size_t damages = qh::kMaxKeptAside + 3;
    for (size_t i = 0; i < damages; ++i) {
        writeRaw(docs / "settings.json", "damage " + std::to_string(i));
        qh::LogCapture logged;
        ASSERT_TRUE(save.keepAside("settings.json"));
        const auto kept = qh::keptAside(docs / "settings.json");
        ASSERT_FALSE(kept.empty());
        // keptAside lists from oldest to newest, so back() is the copy just made.
        EXPECT_EQ(readRaw(kept.back()), "damage " + std::to_string(i)) << "the newest copy is not the last damage";
        EXPECT_TRUE(logged.contains(kept.back().string())) << "the log does not say where the copy went";
    }
    // The file is moved and not copied, which leaves its name free for a new save.
    EXPECT_FALSE(fs::exists(docs / "settings.json"));
    const auto kept = qh::keptAside(docs / "settings.json");
    // Fatal on a wrong count, because the lines below index into the list.
    ASSERT_EQ(kept.size(), qh::kMaxKeptAside);
    EXPECT_EQ(readRaw(kept[0]), "damage 0") << "the copy from before the first damage went";
    // Copy 0 is the first damage and the rest are the newest. With damages at the maximum plus 3,
    // kept[1] holds "damage 4", so 1, 2 and 3 are gone, and the last index gives damages - 1.
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_EQ(readRaw(kept[i]), "damage " + std::to_string(damages - qh::kMaxKeptAside + i));
    EXPECT_EQ(readRaw(docs / "settings.json.bad"), "kept by an older build");
    EXPECT_FALSE(save.keepAside("settings.json"));
}

TEST_F(SaveTest, WriteBackChangesOnlyItsFields) {
    Save save(docs);
    json stored = storedDefaults();
    stored["cash"] = 500;
    // A key the current record lacks. It survives only if writeBack changes the JSON as loaded
    // instead of writing the current record over it.
    stored["fromANewerVersion"] = {{"kept", true}};
    ASSERT_TRUE(save.saveTable(stored, "settings.json"));

    json current = toJson(defaultSettings());  // GameState holds other values than the file
    // Both values differ from the file's, so if anything besides "worlds" leaked from the current
    // record, the comparison would show it.
    current["cash"] = 1;
    current["muted"] = true;
    ASSERT_TRUE(writeBack(save, current, [](json& r) { r["worlds"] = "1010"; }));

    json expected = stored;
    expected["worlds"] = "1010";
    EXPECT_EQ(save.loadTable("settings.json"), expected);
    // A file that loads is changed in place; only an unreadable one is set aside.
    EXPECT_TRUE(qh::keptAside(docs / "settings.json").empty());
}

// With nothing readable on disk, the current record becomes the base and the change is applied on
// top: cash 777 comes from the record, tw from the change.
TEST_F(SaveTest, WriteBackRebuildsALostFileFromTheCurrentRecord) {
    json current = storedDefaults();
    current["cash"] = 777;
    json expected = current;
    expected["tw"] = true;
    const auto change = [](json& r) { r["tw"] = true; };

    struct Case {
        const char* label;
        std::optional<std::string> onDisk;  // nothing: the file vanished
    };
    const Case cases[] = {{"vanished", std::nullopt}, {"damaged", "eyJjYXNoIjo="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the previous case's file and its kept copies, so the count below belongs to this
        // case alone.
        fs::remove_all(docs);
        fs::create_directories(docs);
        if (c.onDisk) writeRaw(docs / "settings.json", *c.onDisk);
        Save save(docs);
        ASSERT_TRUE(writeBack(save, current, change));
        EXPECT_EQ(save.loadTable("settings.json"), expected);
        const auto kept = qh::keptAside(docs / "settings.json");
        EXPECT_EQ(kept.size(), c.onDisk ? 1u : 0u);
        // The count check above does not stop the test, and front() on an empty vector is
        // undefined, hence the second condition.
        if (c.onDisk && !kept.empty()) {
            EXPECT_EQ(readRaw(kept.front()), *c.onDisk);
        }
    }
}

TEST(SettingsTest, DefaultsHoldTheCatalogueInvariants) {
    const Settings s = defaultSettings();
    ASSERT_EQ(s.powers.size(), 7u);
    for (const char* id : {powerups::BulletTime, powerups::GooseSquadron, powerups::HenGuard,
                           powerups::Frenzy, powerups::Nuke, powerups::CDD, powerups::multiPoints}) {
        SCOPED_TRACE(id);
        // Fatal, because at() on the next line throws when the id is missing.
        ASSERT_TRUE(s.powers.count(id));
        const PowerEntry& e = s.powers.at(id);
        EXPECT_EQ(e.level, 1);
        EXPECT_EQ(e.worldNr, 1);
        EXPECT_EQ(e.coolDown.has_value(), std::string(id) != powerups::CDD);
        EXPECT_EQ(e.turnOn.has_value(), std::string(id) == powerups::Nuke);
    }
    // The starting slots carry power-ups the player owns, and not the same one twice.
    EXPECT_NE(s.slot.left, s.slot.right);
    EXPECT_EQ(s.powers.at(s.slot.left).active, 1);
    EXPECT_EQ(s.powers.at(s.slot.right).active, 1);
    // Passes when the optional is empty: a stored false would be reported, too.
    EXPECT_FALSE(s.twitted);
}

TEST(SettingsTest, MissingFieldsAreFilledIn) {
    Settings expected = defaultSettings();
    // gamestyle is the exception to filling in: when missing, it stays absent.
    expected.gamestyle.reset();
    // An empty array counts as an empty record, since that is how an empty map is written to disk.
    for (const json& empty : {json::object(), json::array()}) EXPECT_EQ(settingsFromJson(empty), expected);

    // A partial power-up map: the stored parts win, the rest comes from the catalogue.
    const json partial = {{"cash", 250.0},
                          {"powers", {{"Nuke", {{"level", 5}}}, {"Laser", {{"cost", 9}}}}},
                          {"twitterusers", json::array()}};
    const auto s = settingsFromJson(partial);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->cash, 250);
    EXPECT_EQ(s->powers.size(), 8u);
    // Built from the catalogue entry with only the level changed, so equality shows that the
    // fields not stored came from the catalogue.
    PowerEntry nuke = defaultSettings().powers.at(powerups::Nuke);
    nuke.level = 5;
    EXPECT_EQ(s->powers.at(powerups::Nuke), nuke);
    EXPECT_EQ(s->powers.at("Laser").cost, 9);
    EXPECT_EQ(s->powers.at(powerups::CDD), defaultSettings().powers.at(powerups::CDD));
}

// A player's record a long way into the game: every field away from its default.
Settings playedSettings() {
    // Values unlike the defaults make a repair visible: cash 4321 falling back to 100 can be told
    // from cash left alone.
    Settings s = defaultSettings();
    s.cash = 4321;
    s.worlds = "1101 ";
    s.gamestyle = 2;
    s.gameplayed = 57;
    s.tutorial = true;
    s.muted = true;
    s.playerName = "Hen keeper";
    s.facebook = {{"seen", true}};
    s.twitterusers = {{"bob", "logged"}};
    s.twitted = true;
    s.tw = true;
    s.isFirstShop = false;
    s.isFirstStore = false;
    s.slot = {powerups::Nuke, powerups::Frenzy};
    s.powers[powerups::Nuke].level = 5;
    // Both slots name an active power-up, the same rule the defaults keep.
    s.powers[powerups::Nuke].active = 1;
    s.powers[powerups::Frenzy].active = 1;
    s.keyHints = false;
    return s;
}

// One field of the wrong type, or out of range, costs that field alone: it takes its default
// (or the nearest value in range), one log line names it, and every other field reads as stored.
TEST(SettingsTest, AWrongFieldCostsThatFieldAlone) {
    struct Case {
        const char* field;  // as the log line and the repaired list name it
        std::function<void(json&)> damage;
        std::function<void(Settings&)> expect;  // applied to the played record
    };
    // Declared before the table because several of its lambdas hold it by reference.
    const Settings defaults = defaultSettings();
    // Wrong types take the default: cash "12" becomes 100. Numbers out of range move to the
    // nearest bound: cash -5 becomes 0 and level 12 becomes 9. A fraction is dropped, so 12.5
    // gives 12. 1e300 would overflow a plain integer conversion, and the largest 64-bit unsigned
    // value would turn into -1 if read as signed, then clamp to 0 instead of kMaxCash. twitted and
    // keyHints have no default to take and become absent.
    const Case cases[] = {
        {"tutorial", [](json& r) { r["tutorial"] = 0; }, [](Settings& s) { s.tutorial = false; }},
        {"facebook", [](json& r) { r["facebook"] = "x"; }, [](Settings& s) { s.facebook = json::object(); }},
        {"cash", [](json& r) { r["cash"] = "12"; }, [](Settings& s) { s.cash = 100; }},
        {"cash", [](json& r) { r["cash"] = 12.5; }, [](Settings& s) { s.cash = 12; }},
        {"cash", [](json& r) { r["cash"] = 3e9; }, [](Settings& s) { s.cash = kMaxCash; }},
        {"cash", [](json& r) { r["cash"] = 1e300; }, [](Settings& s) { s.cash = kMaxCash; }},
        {"cash", [](json& r) { r["cash"] = 18446744073709551615ull; }, [](Settings& s) { s.cash = kMaxCash; }},
        {"cash", [](json& r) { r["cash"] = -5; }, [](Settings& s) { s.cash = 0; }},
        {"cash", [](json& r) { r["cash"] = json::array({json::array({json::array()})}); },
         [](Settings& s) { s.cash = 100; }},
        {"playerName", [](json& r) { r["playerName"] = 5; }, [](Settings& s) { s.playerName = "Player 1"; }},
        {"worlds", [](json& r) { r["worlds"] = 1111; }, [](Settings& s) { s.worlds = "1000 "; }},
        {"gameplayed", [](json& r) { r["gameplayed"] = 3e9; }, [](Settings& s) { s.gameplayed = kMaxCount; }},
        {"muted", [](json& r) { r["muted"] = 1; }, [](Settings& s) { s.muted = false; }},
        {"slot", [](json& r) { r["slot"] = 5; }, [&](Settings& s) { s.slot = defaults.slot; }},
        {"slot.left", [](json& r) { r["slot"]["left"] = 3; }, [&](Settings& s) { s.slot.left = defaults.slot.left; }},
        {"powers.Nuke.level", [](json& r) { r["powers"]["Nuke"]["level"] = "max"; },
         [](Settings& s) { s.powers[powerups::Nuke].level = 1; }},
        {"powers.Nuke.level", [](json& r) { r["powers"]["Nuke"]["level"] = 12; },
         [](Settings& s) { s.powers[powerups::Nuke].level = 9; }},
        {"powers.Nuke", [](json& r) { r["powers"]["Nuke"] = true; },
         [&](Settings& s) { s.powers[powerups::Nuke] = defaults.powers.at(powerups::Nuke); }},
        {"powers", [](json& r) { r["powers"] = {1, 2}; }, [&](Settings& s) { s.powers = defaults.powers; }},
        {"twitterusers.bob", [](json& r) { r["twitterusers"]["bob"] = 1; }, [](Settings& s) { s.twitterusers.clear(); }},
        {"twitted", [](json& r) { r["twitted"] = "yes"; }, [](Settings& s) { s.twitted.reset(); }},
        {"keyHints", [](json& r) { r["keyHints"] = "no"; }, [](Settings& s) { s.keyHints.reset(); }},
        {"gamestyle", [](json& r) { r["gamestyle"] = 1e12; }, [](Settings& s) { s.gamestyle = 1; }},
        {"gamestyle", [](json& r) { r["gamestyle"] = 7; }, [](Settings& s) { s.gamestyle = 1; }},
        {"soundVolume", [](json& r) { r["soundVolume"] = 3; }, [](Settings& s) { s.soundVolume = 1; }},
    };
    for (const Case& c : cases) {
        json record = toJson(playedSettings());
        c.damage(record);
        SCOPED_TRACE(record.dump());
        Settings expected = playedSettings();
        // The same change is made to a fresh typed record, so the later comparison covers the
        // damaged field and all its neighbours.
        c.expect(expected);
        testing::internal::CaptureStderr();
        // Declared outside the macro, whose statement runs in a scope of its own, so the result is
        // still there for the checks.
        std::optional<Settings> s;
        std::vector<std::string> repaired;
        EXPECT_NO_THROW(s = settingsFromJson(record, &repaired));
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(s) << "the whole record was dropped over one field";
        EXPECT_EQ(toJson(*s), toJson(expected));
        EXPECT_EQ(repaired, std::vector<std::string>{c.field});
        // The quotes make the match exact: "powers.Nuke" is not found in a line that names
        // "powers.Nuke.level".
        const std::string named = std::string("\"") + c.field + "\"";
        EXPECT_NE(log.find(named), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "one line per field: " << log;
    }
    // Repair works on fields, so a record that is itself of the wrong kind gives nothing. A list
    // with an element is refused, while an empty one is accepted.
    EXPECT_FALSE(settingsFromJson(json("settings")));
    EXPECT_FALSE(settingsFromJson(json::array({1})));
}

}  // namespace
