/*
 * Exercises the achievements component end to end: its JSON file, its list of scores, the queue of
 * banners and the scrolling view. Each test builds its own fixture, writes a file first where one
 * is needed, and only then loads the component, because the file is read, and where needed
 * repaired, at load. The component keeps its record in memory; saveAll puts it on disk, and the
 * view reads the disk again when it opens. Nothing waits for a real clock: banners, network
 * answers and the flag that blocks the view move on when a test advances the engine.
 */
#include "state/achiev.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/app_fixture.h"
#include "engine/core/log.h"
#include "menus/achievView.h"
#include "services/files/atomicFile.h"
#include "services/gamenet/gameNetwork.h"
#include "tests/support/printers.h"

namespace qh {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A sheet with just the frames the achievements draw, at the sizes of the game's art.
SheetPtr sheetWith(const std::string& name, const std::vector<std::tuple<std::string, int, int>>& frames) {
    // The frames stand side by side at y 0, each starting where the one before ended. For "tmap2"
    // that puts "board" at x 0, "shadow1" at 420, "shadow2" at 494, "shadow3" at 568 and
    // "hiddenAchievement" at 642.
    json atlas{{"name", name}, {"width", 2048}, {"height", 2048}, {"frames", json::array()}};
    int x = 0;
    for (const auto& [frame, w, h] : frames) {
        atlas["frames"].push_back({{"name", frame}, {"x", x}, {"y", 0}, {"width", w}, {"height", h}});
        x += w;
    }
    auto s = std::make_shared<Sheet>();
    s->path = name;
    std::string err;
    s->atlas = *Atlas::parse(atlas.dump(), err);
    return s;
}

// Adds nothing to Scene. It is there so that "optmenu" can be entered and gives the view a group
// to put its nodes in.
class Scene0 : public Scene {};

// The tests' common ground: the app fixture with the sheets, font and device the achievements
// read, a network of its own, and a date the test can change.
struct AchievFixture : test::AppFixture {
    std::string today = "06/15/2013";
    // The lambda runs at once and sets only the folder, so the other options, the answer delay
    // among them, keep their defaults. It reads engine and docs, which belong to the base class
    // and so exist before this member is built.
    GameNetwork net{engine.timers, [this] {
                        GameNetworkOptions o;
                        o.documentsDir = docs;
                        return o;
                    }()};

    // Everything the banner and the rows take from the game state is set here, before any
    // component is loaded. The device is "IOS" because on "Android" the banner is built unseen.
    AchievFixture() {
        gs.sheet = sheetWith("tmap1", {{"Back", 130, 62}});
        gs.sheet1 = sheetWith("tmap2", {{"board", 420, 84},
                                        {"shadow1", 74, 74},
                                        {"shadow2", 74, 74},
                                        {"shadow3", 74, 74},
                                        {"hiddenAchievement", 74, 74}});
        gs.font2 = "Cambria Italic";
        gs.fontColor = {10, 20, 30};
        gs.device = "IOS";
        engine.scenes.registerScene("optmenu", [] { return std::make_unique<Scene0>(); });
    }
    // The first call loads the component, so a test that wants its own file must write it before
    // that. Later calls give back the same component. The lambda reads today at each filing, so a
    // changed date counts from the next score on.
    Achiev& achiev() {
        return loadAchiev(gs, net, [this] { return today; });
    }
    // The advance of 0 lets the login finish while the clock stays where it was, so a banner test
    // that signs in still starts on a multiple of 100 ms.
    void signIn() {
        net.init(GameNetwork::kProvider, {});
        net.login(true, {});
        engine.advance(0);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next line loads it. Whatever the file held before is replaced.
    void writeFile(const std::string& text) { std::ofstream(docs / Achiev::kFile) << text; }
    // A file that is not there reads as "", the same as an empty one.
    std::string readFile(const std::string& name = Achiev::kFile) {
        std::ifstream in(docs / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Parsing throws on a missing, empty or broken file, which fails the test that asked.
    json stored() { return json::parse(readFile()); }
    // The newest kept-aside copy of the achievements file, "" when there is none.
    std::string aside() {
        // Only the file name is passed on, since readFile puts the folder in front itself. An
        // empty copy gives "" just as no copy does.
        const auto kept = keptAside(docs / Achiev::kFile);
        return kept.empty() ? "" : readFile(kept.back().filename().string());
    }
    // The text on the banner that is up, "" when none is.
    std::string bannerText() {
        auto b = gs.achiev->banner();
        if (!b) return "";
        for (const auto& c : b->children())
            if (c->type() == NodeType::Text) return static_cast<Text&>(*c).text;
        // A banner that is up without any text gives "?", so it is not mistaken for no banner at
        // all.
        return "?";
    }
    // Enters the scene the view opens over and returns its group. The advance lets the change of
    // scene happen first; without it there might be no view yet to dereference.
    Group& openOptions() {
        engine.scenes.gotoScene("optmenu");
        engine.advance(0);
        return *engine.scenes.view("optmenu");
    }
};

// Looks an entry up by its key. For an unknown key the failure is recorded and a blank entry is
// returned, so the test runs on instead of dereferencing null; that entry is static because a
// reference to it leaves the function.
const Achievement& entry(Achiev& a, const std::string& key) {
    const Achievement* e = a.find(key);
    EXPECT_TRUE(e) << key;
    static const Achievement none;
    return e ? *e : none;
}

// Leaves the dates out, for tests that care only about which scores are kept and in what order.
std::vector<int64_t> scoresOf(const std::vector<ScoreEntry>& list) {
    std::vector<int64_t> out;
    for (const auto& s : list) out.push_back(s.score);
    return out;
}

// --- the record on disk --------------------------------------------------------------------

TEST(AchievRecordTest, FirstStartWritesTheWholeInitialTableLocked) {
    AchievFixture f;
    // Switched on beforehand, so that finding it off afterwards shows that loading turned it off.
    f.system.activityIndicator = true;
    Achiev& a = f.achiev();
    EXPECT_FALSE(f.system.activityIndicator);

    const json file = f.stored();
    ASSERT_TRUE(file.contains("Scores"));
    EXPECT_EQ(file["Scores"]["scores"], json::array());
    EXPECT_EQ(file.size(), 36u);  // 35 achievements and the scores
    EXPECT_EQ(a.record().achievements.size(), 35u);

    std::set<std::string> ids;
    for (const auto& [key, e] : a.record().achievements) {
        SCOPED_TRACE(key);
        EXPECT_EQ(e.name, key);
        EXPECT_FALSE(e.showed);
        EXPECT_GE(e.typ, 1);
        EXPECT_LE(e.typ, 3);
        EXPECT_FALSE(e.description.empty());
        EXPECT_FALSE(e.preDescription.empty());
        // insert reports false in second when the id is already in the set, so two entries that
        // share an id fail here with the id named.
        EXPECT_TRUE(ids.insert(e.id).second) << "id used twice: " << e.id;
        // Every picture the table names is one the game ships.
        EXPECT_TRUE(fs::is_regular_file(fs::path(QH_SOURCE_DIR) / "achievements" / e.filename)) << e.filename;
        ASSERT_TRUE(file.contains(key));
        // The seven fields are name, filename, description, preDescription, id, showed and typ. A
        // field added to the stored form changes this count.
        EXPECT_EQ(file[key].size(), 7u);
        EXPECT_EQ(file[key]["filename"], e.filename);
        EXPECT_EQ(file[key]["showed"], false);
    }

    // The entries whose every word is the game's own.
    const Achievement known[] = {
        {"Socializer", "Socializer.png", "Quick, flood your board with your sick scores!",
         "Playing alone isn't fun at all!", "Socializer", false, 1},
        {"Flawless", "Flawless.png", "Check out those accurate fingers on this guy!", "Don't make mistakes!",
         "Flawless", false, 2},
        {"Quick", "Quick fingers.png", "Oh, you fighter from stainless steel!",
         "Kill fifty foxes without losing a life.", "QuickFingers", false, 2},
        {"Hunter", "Hunter.png", "Ten foxes down, yay!", "Destroy ten foxes.", "10_foxes", false, 1},
        {"EagerToShoot", "Eager to shoot.png", "Twenty foxes down, yay.", "Obliterate twenty foxes.", "20_foxes",
         false, 1},
        {"MilitaryChicken", "Military chicken.png", "Fifty foxes down, um, yay?", "Kill fifty foxes.", "50_foxes",
         false, 2},
        {"PanzerFaust", "Panzerfaust.png", "One hundred foxes down, come on now!", "Murder one hundred foxes.",
         "100_foxes", false, 2},
        {"RanzebyClucky", "Ranzeby Clucky.png", "Okay, come on, three hundred?!", "Eradicate three hundred foxes.",
         "300_foxes", false, 2},
        {"PestControl", "Pest control.png", "You make me sick.", "Extirpate four hundred foxes.", "400_foxes", false,
         2},
    };
    // Entries are looked up by key, which need not be the id: the key "Hunter" has the id
    // "10_foxes", and "Quick" has "QuickFingers".
    for (const auto& k : known) EXPECT_EQ(entry(a, k.name), k) << k.name;
    const Achievement& fat = entry(a, "FatBoy");
    EXPECT_EQ(fat.filename, "Fat Boy.png");
    EXPECT_EQ(fat.preDescription, "Annihilate two hundred foxes.");
    EXPECT_EQ(fat.id, "200_foxes");
    EXPECT_EQ(fat.typ, 2);
}

TEST(AchievRecordTest, TheFileWinsOverTheTableAndItsScoresAreSorted) {
    AchievFixture f;
    // Starting from the whole table matters: a file that lacked an entry would be repaired and
    // rewritten, and the last check, that the file is unchanged, would fail.
    json rec = toJson(initialRecord());
    rec["Flawless"]["showed"] = true;
    rec["Flawless"]["description"] = "mine";
    rec["Flawless"]["typ"] = 3;
    rec["Scores"]["scores"] = json::array({json::array({120, "01/02/2013"}), json::array({900, "03/04/2013"}),
                                           json::array({450, "05/06/2013"})});
    f.writeFile(rec.dump());
    Achiev& a = f.achiev();
    EXPECT_EQ(a.record().achievements.size(), 35u);
    EXPECT_TRUE(entry(a, "Flawless").showed);
    EXPECT_EQ(entry(a, "Flawless").description, "mine");
    EXPECT_EQ(entry(a, "Flawless").typ, 3);
    // The file lists 120, 900, 450; loading sorts them to 900, 450, 120, and each date stays with
    // its score.
    EXPECT_EQ(a.getScore(), (std::vector<ScoreEntry>{{900, "03/04/2013"}, {450, "05/06/2013"}, {120, "01/02/2013"}}));
    EXPECT_EQ(f.aside(), "");  // a sound file is not touched
    // Sorting happens in memory only. The file still has its scores as 120, 900, 450, byte for
    // byte, because being out of order does not count as damage.
    EXPECT_EQ(f.readFile(), rec.dump());
}

// Entries the file lacks come back from the table, locked, with a log line; the rest is read
// as stored, and the file is written whole again so the next run has them too.
TEST(AchievRecordTest, EntriesMissingFromTheFileComeBackLocked) {
    // One unlocked entry and one score are set, so the test can tell what was read from the file
    // from what was filled in from the table.
    json full = toJson(initialRecord());
    full["Flawless"]["showed"] = true;
    full["Scores"]["scores"] = json::array({json::array({900, "03/04/2013"})});
    json lacksOne = full;
    lacksOne.erase("Hunter");
    const json onlyScores = {{"Scores", full["Scores"]}};
    struct Case {
        const char* what;
        json file;
        bool flawlessKept;
    };
    // In the first case only "Hunter" is gone, so the unlock of "Flawless" must survive. In the
    // second no achievement is left in the file, so "Flawless" comes back from the table, locked,
    // while the score is still read.
    for (const Case& c : {Case{"lacks_one", lacksOne, true}, Case{"only_scores", onlyScores, false}}) {
        SCOPED_TRACE(c.what);
        AchievFixture f;
        f.writeFile(c.file.dump());
        // The capture has to exist before the component is loaded, since the missing entries are
        // logged during loading.
        LogCapture logged;
        Achiev& a = f.achiev();
        EXPECT_EQ(a.record().achievements.size(), 35u);
        EXPECT_FALSE(entry(a, "Hunter").showed);
        EXPECT_EQ(entry(a, "Hunter").id, "10_foxes");
        EXPECT_EQ(entry(a, "Flawless").showed, c.flawlessKept);
        EXPECT_EQ(a.getScore(), (std::vector<ScoreEntry>{{900, "03/04/2013"}}));
        EXPECT_TRUE(logged.contains("Hunter")) << "nothing said which achievements were missing";
        EXPECT_EQ(f.stored().size(), 36u) << "the file was not written whole again";
        // The file as it was is kept aside even though everything in it could be read: any rewrite
        // at load is preceded by a copy.
        EXPECT_EQ(f.aside(), c.file.dump());
    }
}

TEST(AchievRecordTest, AnUnusableFileIsKeptAsideAndReplacedByTheInitialRecord) {
    // Three ways to be unusable: text that is no JSON (cut off, or empty), JSON whose top level is
    // no object, and an object with nothing in it. An object with only the scores is not among
    // them; it is repaired instead.
    const std::string cases[] = {"{\"Flawless\": {\"showed\": tr", "[1, 2]", "\"text\"", "[]", "{}", ""};
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        AchievFixture f;
        f.writeFile(text);
        Achiev& a = f.achiev();
        EXPECT_EQ(a.record().achievements.size(), 35u);
        EXPECT_EQ(f.aside(), text);
        EXPECT_EQ(f.stored().size(), 36u);
    }
}

TEST(AchievRecordTest, APartlyDamagedFileKeepsWhatReadsAndGoesAsideBeforeItIsRewritten) {
    AchievFixture f;
    // Each entry is a different case: "Flawless" is whole, "Camper" lacks fields and has a typ
    // outside 1 to 3, "Hunter" is no object, "Mystery" is a key the table does not know, and the
    // scores mix readable and unreadable items.
    const std::string text = R"({
        "Flawless": {"name": "Flawless", "filename": "Flawless.png", "description": "d", "preDescription": "p",
                     "id": "Flawless", "showed": true, "typ": 2},
        "Camper": {"name": "Camper", "showed": true, "typ": 9},
        "Hunter": "garbage",
        "Mystery": 12,
        "Scores": {"scores": [[300, "01/01/2013"], ["x", "02/02/2013"], [700], "no", ["55", "03/03/2013"]]}})";
    f.writeFile(text);
    Achiev& a = f.achiev();
    EXPECT_TRUE(entry(a, "Flawless").showed);
    // Fields that did not read come from the table; the unlock that did read stands.
    EXPECT_TRUE(entry(a, "Camper").showed);
    EXPECT_EQ(entry(a, "Camper").filename, "Camper.png");
    EXPECT_GE(entry(a, "Camper").typ, 1);
    EXPECT_LE(entry(a, "Camper").typ, 3);
    EXPECT_FALSE(entry(a, "Hunter").showed);  // rebuilt, locked
    EXPECT_EQ(entry(a, "Hunter").id, "10_foxes");
    // A key the table does not know is dropped, not carried along.
    EXPECT_EQ(a.find("Mystery"), nullptr);
    ASSERT_NE(a.find("Socializer"), nullptr);  // missing from the file: back from the table, locked
    EXPECT_FALSE(a.find("Socializer")->showed);
    // Of the five items three are kept: [300, date] as it is, [700] with an empty date, and ["55",
    // date] with the text read as a number. "x" is no number and "no" is no pair, so both go. The
    // rest is sorted: 700, 300, 55.
    EXPECT_EQ(a.getScore(), (std::vector<ScoreEntry>{{700, ""}, {300, "01/01/2013"}, {55, "03/03/2013"}}));
    EXPECT_EQ(f.aside(), text);
    const auto back = readRecord(f.stored());
    ASSERT_TRUE(back);
    // What the repair wrote must itself read as whole. If it did not, each start would repair the
    // file again and put another copy aside.
    EXPECT_FALSE(back->repaired);
    EXPECT_EQ(back->record.achievements, a.record().achievements);
    EXPECT_EQ(back->record.scores, a.getScore());
}

TEST(AchievRecordTest, SaveAllWritesWhatTheNextRunReads) {
    {
        AchievFixture f;
        f.achiev().unlockAll();
        f.achiev().addScore(4321);
        ASSERT_TRUE(f.achiev().saveAll());
        const json file = f.stored();
        // Comparing the whole "Scores" object fixes its stored shape: an object with one list,
        // each item a pair of score and date.
        EXPECT_EQ(file["Scores"], json::parse(R"({"scores": [[4321, "06/15/2013"]]})"));
        EXPECT_EQ(file["Hunter"]["showed"], true);

        // A second run over the same folder.
        GameState gs2{GameServices{f.engine, f.sheets, f.save}};
        GameNetwork net2{f.engine.timers, GameNetworkOptions{f.docs}};
        // The component belongs to the game state, so a new state is what makes this a new load
        // from disk. No date source is passed, as this run files no score.
        Achiev& again = loadAchiev(gs2, net2);
        EXPECT_EQ(again.record().achievements, f.achiev().record().achievements);
        EXPECT_EQ(again.getScore(), f.achiev().getScore());

        // resetAll writes the file on its own; no saveAll stands between it and the read below.
        ASSERT_TRUE(again.resetAll());
        const auto reset = readRecord(f.stored());
        ASSERT_TRUE(reset);
        for (const auto& [key, e] : reset->record.achievements) EXPECT_FALSE(e.showed) << key;
    }
}

// --- the score list ------------------------------------------------------------------------

TEST(AchievScoresTest, FilingKeepsTheSixBestHighestFirst) {
    struct Case {
        std::vector<int64_t> before;
        int64_t filed;
        std::vector<int64_t> after;
    };
    const Case cases[] = {
        {{}, 40, {40}},
        {{900, 800, 700, 600, 500, 400}, 100, {900, 800, 700, 600, 500, 400}},  // below the six: unchanged
        {{900, 800, 700, 600, 500, 400}, 650, {900, 800, 700, 650, 600, 500}},  // the lowest goes
        {{900, 800, 700, 600, 500, 400}, 1000, {1000, 900, 800, 700, 600, 500}},
        {{900, 800, 700, 600, 500, 400}, 400, {900, 800, 700, 600, 500, 400}},  // a tie at the bottom
        {{300, 100}, 200, {300, 200, 100}},
        {{300, 100}, 0, {300, 100, 0}},  // every finished game is filed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.before) + " + " + std::to_string(c.filed));
        AchievFixture f;
        Achiev& a = f.achiev();
        // The starting list is filed through the same call, one score at a time. With 900 to 400
        // in place, filing 650 makes seven for a moment; sorted, the 400 is last and drops out,
        // leaving six.
        for (int64_t s : c.before) a.addScore(s);
        a.addScore(c.filed);
        EXPECT_EQ(scoresOf(a.getScore()), c.after);
    }
}

TEST(AchievScoresTest, EachEntryCarriesTheDateOfItsFilingAndTiesKeepBoth) {
    AchievFixture f;
    Achiev& a = f.achiev();
    a.addScore(500);
    // The date is asked for at each filing, so the second 500 gets this one while the first keeps
    // its own. Among equal scores the one filed earlier stays ahead.
    f.today = "12/31/2013";
    a.addScore(500);
    f.today = "01/01/2014";
    EXPECT_TRUE(a.addScore(std::string_view("1200")));
    EXPECT_EQ(a.getScore(),
              (std::vector<ScoreEntry>{{1200, "01/01/2014"}, {500, "06/15/2013"}, {500, "12/31/2013"}}));
    // Only plain digits that fit the number type are taken. The list tries an empty text, a
    // trailing letter, a sign, a decimal point, a leading space and a number too long for 64 bits.
    for (const char* bad : {"", "12a", "-5", "1.5", " 7", "99999999999999999999999"}) {
        EXPECT_FALSE(a.addScore(std::string_view(bad))) << bad;
    }
    // The three good filings are still all there is, so a refused text leaves no entry behind, not
    // even a zero.
    EXPECT_EQ(a.getScore().size(), 3u);
}

TEST(AchievScoresTest, LocalDateHasTheShapeOfMonthDayYear) {
    const std::string d = localDate();
    // An ASSERT, because the indexing and the cuts below need all ten characters: month at 0, day
    // at 3, year from 6.
    ASSERT_EQ(d.size(), 10u) << d;
    EXPECT_EQ(d[2], '/');
    EXPECT_EQ(d[5], '/');
    const int month = std::stoi(d.substr(0, 2)), day = std::stoi(d.substr(3, 2)), year = std::stoi(d.substr(6));
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(day, 1);
    EXPECT_LE(day, 31);
    // This one reads the machine's real clock, so the test needs a clock that is not set to before
    // 2024.
    EXPECT_GE(year, 2024);
}

TEST(AchievScoresTest, AScoreGoesToTheLeaderboardAtOnceAndToTheFileOnlyAtSaveAll) {
    AchievFixture f;
    f.signIn();
    Achiev& a = f.achiev();
    a.addScore(2500);
    EXPECT_EQ(f.net.highScore("HighScore"), 2500);
    // Loading wrote the initial table with an empty list, and filing the score has not touched
    // that file since.
    EXPECT_EQ(f.stored()["Scores"]["scores"], json::array());
    ASSERT_TRUE(a.saveAll());
    EXPECT_EQ(f.stored()["Scores"]["scores"], json::parse(R"([[2500, "06/15/2013"]])"));

    // Not signed in: the leaderboard keeps nothing, the local list files it all the same.
    AchievFixture g;
    g.achiev().addScore(77);
    EXPECT_FALSE(g.net.highScore("HighScore"));
    EXPECT_EQ(scoresOf(g.achiev().getScore()), std::vector<int64_t>{77});
}

TEST(AchievScoresTest, TheSceneOperationsWaitForTheComponentToBeLoaded) {
    AchievFixture f;
    // Before loading, the free functions find no component in the game state: the score is
    // dropped, the key is not queued, the list is empty, saving says false and no file appears.
    addScore(f.gs, 10);
    showAchiev(f.gs, "Hunter");
    EXPECT_TRUE(getScore(f.gs).empty());
    EXPECT_FALSE(saveAll(f.gs));
    EXPECT_FALSE(fs::exists(f.docs / Achiev::kFile));

    f.achiev();
    addScore(f.gs, 10);
    // Just one 10 is listed, so the score given before loading was not held back and filed later.
    EXPECT_EQ(scoresOf(getScore(f.gs)), std::vector<int64_t>{10});
    EXPECT_EQ(&loadAchiev(f.gs, f.net), f.gs.achiev.get());  // one component for the run
}

// --- the banner queue ----------------------------------------------------------------------

// Every time here is a multiple of 100 ms from a start at 0, so it falls on a display frame.
TEST(AchievBannerTest, TwoEarnedAtOnceShowOneAfterTheOtherEachForFourAndAHalfSeconds) {
    // One showing takes 4500 ms: 1000 to slide in, 2500 to stay, 1000 to slide out. Reporting to
    // the network comes at its end, and the entry counts as showed only once the network has
    // answered.
    AchievFixture f;
    f.signIn();
    const int64_t t0 = f.engine.now();
    ASSERT_EQ(t0 % 100, 0);
    Achiev& a = f.achiev();
    a.showAchiev("Flawless");
    a.showAchiev("LowScorer");
    // The entry on screen stays at the head of the queue until its banner is gone, so both keys
    // are listed here.
    EXPECT_EQ(f.gs.achievStash, (std::vector<std::string>{"Flawless", "LowScorer"}));
    EXPECT_EQ(f.bannerText(), "Check out those accurate fingers on this guy!");
    auto b = a.banner();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->parent(), &f.engine.overlay());
    EXPECT_TRUE(b->visible);
    // From wholly off the screen's left edge (the board is 294 wide) to 70 and back out.
    EXPECT_DOUBLE_EQ(b->x, -304);
    EXPECT_DOUBLE_EQ(b->y, -40);

    f.engine.advance(500);
    // The slide is linear: from -304 to 70 is 374, half of that is 187, and -304 + 187 = -117. The
    // way out passes the same point after its first 500 ms.
    EXPECT_NEAR(b->x, -117, 1e-9);
    f.engine.advance(500);
    EXPECT_DOUBLE_EQ(b->x, 70);
    f.engine.advance(2500);  // 3500: the stay is over
    EXPECT_DOUBLE_EQ(b->x, 70);
    f.engine.advance(500);
    EXPECT_NEAR(b->x, -117, 1e-9);
    EXPECT_DOUBLE_EQ(b->y, -40);
    f.engine.advance(499);  // 4499
    EXPECT_EQ(a.banner(), b);
    EXPECT_FALSE(f.net.isUnlocked("Flawless"));

    f.engine.advance(1);  // 4500: the first is reported, the second comes in
    EXPECT_TRUE(b->removed());
    EXPECT_TRUE(f.net.isUnlocked("Flawless"));
    EXPECT_FALSE(entry(a, "Flawless").showed);  // until the answer
    EXPECT_EQ(f.bannerText(), entry(a, "LowScorer").description);
    EXPECT_EQ(f.gs.achievStash, std::vector<std::string>{"LowScorer"});
    EXPECT_EQ(f.engine.overlay().numChildren(), 1);  // never two at once

    f.engine.advance(GameNetworkOptions::kDefaultAnswerDelayMs);
    EXPECT_TRUE(entry(a, "Flawless").showed);
    // Together with the delay above this adds 4499 to the 4500 already passed, so the clock stands
    // 1 ms before the second banner ends.
    f.engine.advance(4500 - GameNetworkOptions::kDefaultAnswerDelayMs - 1);  // 8999
    EXPECT_FALSE(f.net.isUnlocked("LowScorer"));
    f.engine.advance(1);
    EXPECT_TRUE(f.net.isUnlocked("LowScorer"));
    EXPECT_FALSE(a.bannerOnScreen());
    EXPECT_EQ(f.bannerText(), "");
    EXPECT_TRUE(f.gs.achievStash.empty());
    f.engine.advance(GameNetworkOptions::kDefaultAnswerDelayMs);
    EXPECT_TRUE(entry(a, "LowScorer").showed);
}

TEST(AchievBannerTest, EarnedTwiceBeforeTheAnswerShowsTwiceAndAfterItNeverAgain) {
    AchievFixture f;
    Achiev& a = f.achiev();  // not signed in: the answer is an error, and it unlocks all the same
    a.showAchiev("Hunter");
    a.showAchiev("Hunter");
    EXPECT_EQ(f.gs.achievStash.size(), 2u);
    // At 4500 the first showing is reported, but its answer is still to come. The entry is not yet
    // marked as showed, so the second "Hunter" is not skipped.
    f.engine.advance(4500);
    EXPECT_EQ(f.bannerText(), "Ten foxes down, yay!");  // the second showing
    f.engine.advance(4500);
    EXPECT_FALSE(a.bannerOnScreen());
    f.engine.advance(GameNetworkOptions::kDefaultAnswerDelayMs);
    ASSERT_TRUE(entry(a, "Hunter").showed);

    a.showAchiev("Hunter");
    EXPECT_TRUE(f.gs.achievStash.empty());
    EXPECT_FALSE(a.bannerOnScreen());
}

TEST(AchievBannerTest, WhatWasUnlockedWhileItWaitedIsSkippedAndUnknownKeysQueueNothing) {
    AchievFixture f;
    Achiev& a = f.achiev();
    // "Hunter" is reported at 4500 and answered during "Camper", which lasts until 9000. When the
    // second "Hunter" then comes to the head it is already marked as showed, so it is taken off
    // without a banner and the queue is empty.
    a.showAchiev("Hunter");
    a.showAchiev("Camper");
    a.showAchiev("Hunter");  // by the time it is the head, the first report has been answered
    a.showAchiev("NoSuchAchievement");
    EXPECT_EQ(f.gs.achievStash, (std::vector<std::string>{"Hunter", "Camper", "Hunter"}));
    f.engine.advance(4500);
    EXPECT_EQ(f.bannerText(), entry(a, "Camper").description);
    f.engine.advance(4500);
    EXPECT_FALSE(a.bannerOnScreen());
    EXPECT_TRUE(f.gs.achievStash.empty());

    a.showAchiev();  // no entry: only tries the head of an empty queue
    EXPECT_FALSE(a.bannerOnScreen());
    a.unlockAll();
    a.showAchiev("Daddy");
    EXPECT_TRUE(f.gs.achievStash.empty());
    EXPECT_FALSE(a.bannerOnScreen());
}

TEST(AchievBannerTest, OnAndroidTheBannerIsUnseenButKeepsTheSameTimeAndReports) {
    AchievFixture f;
    // Set before the banner is made. The node is still created and takes its 4500 ms, since the
    // reports and the turn of the next entry depend on that time passing, not on anything being
    // seen.
    f.gs.device = "Android";
    f.signIn();
    Achiev& a = f.achiev();
    a.showAchiev("Stinker");
    a.showAchiev("Grylls");
    ASSERT_TRUE(a.banner());
    EXPECT_FALSE(a.banner()->visible);
    EXPECT_FALSE(a.banner()->effectivelyVisible());
    f.engine.advance(4500);
    EXPECT_TRUE(f.net.isUnlocked("Stinker"));
    EXPECT_FALSE(f.net.isUnlocked("Grylls"));
    ASSERT_TRUE(a.banner());
    EXPECT_FALSE(a.banner()->visible);
    f.engine.advance(4500);
    EXPECT_TRUE(f.net.isUnlocked("Grylls"));
}

TEST(AchievBannerTest, ABannerTakenOffTheScreenBySomeoneElseStillLetsTheQueueGoOn) {
    AchievFixture f;
    f.signIn();
    Achiev& a = f.achiev();
    a.showAchiev("Daddy");
    a.showAchiev("Printer");
    // Only the node goes. The end of the showing must not depend on it, or "Daddy" would never be
    // reported and "Printer" would wait for ever.
    f.engine.overlay().removeAll();  // as a scene change that clears the overlay would
    f.engine.advance(4500);
    EXPECT_TRUE(f.net.isUnlocked("Daddy"));
    EXPECT_EQ(f.bannerText(), entry(a, "Printer").description);
}

// On a window wider or taller than the content area the banner keeps to the real screen's
// top-left corner: it comes in from beyond the real edge (never popping up inside the screen) and
// rests 70 from it, its top on the real top edge.
TEST(AchievBannerTest, OnAnyWindowItSlidesAlongTheRealScreensTopLeftCorner) {
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{1600, 600}, Case{800, 800}, Case{1136, 640}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        AchievFixture f;
        f.engine.setWindowSize(c.w, c.h);
        const Letterbox& lb = f.engine.letterbox();
        Achiev& a = f.achiev();
        a.showAchiev("DieHard");
        auto b = a.banner();
        ASSERT_TRUE(b);
        // lb.ox and lb.oy are the real screen's top-left corner in content coordinates. With an
        // offset of 0 this is the -304 of the first banner test; any other offset shifts the
        // start, the rest position and the half-way point alike.
        EXPECT_DOUBLE_EQ(b->x, lb.ox - 294 - 10) << "wholly beyond the real left edge";
        f.engine.advance(Achiev::kSlideMs);
        EXPECT_DOUBLE_EQ(b->x, lb.ox + 70);
        EXPECT_DOUBLE_EQ(b->y, lb.oy - 40);
        f.engine.advance(Achiev::kStayMs + Achiev::kSlideMs / 2);
        EXPECT_NEAR(b->x, (lb.ox + 70 + lb.ox - 304) / 2, 1e-9) << "half way out, the way it came";
    }
}

TEST(AchievBannerTest, AtRestTheBoardLiesOnScreenWithItsPictureAndTextInside) {
    AchievFixture f;
    Achiev& a = f.achiev();
    a.showAchiev("DieHard");
    // The slide in takes 1000 ms, so the banner has just come to rest.
    f.engine.advance(1000);
    auto b = a.banner();
    ASSERT_TRUE(b);
    std::shared_ptr<Node> board, picture, text;
    for (const auto& c : b->children()) {
        if (c->type() == NodeType::Text) text = c;
        if (c->type() == NodeType::Image) {
            // Both are images in the same group; the sheet tells them apart, as the board comes
            // from the shared sheet and the picture from a file of its own.
            const auto& img = static_cast<Image&>(*c);
            (img.sheet == f.gs.sheet1 ? board : picture) = c;
        }
    }
    ASSERT_TRUE(board && picture && text);
    EXPECT_EQ(static_cast<Image&>(*picture).sheet->path, "achievements/DieHard.png");
    EXPECT_DOUBLE_EQ(picture->xScale, 0.35);
    EXPECT_NEAR(picture->x - board->x, 90, 1e-9);  // 90 right of the board's centre
    EXPECT_EQ(static_cast<Text&>(*text).font, "Cambria Italic");
    EXPECT_EQ(static_cast<Text&>(*text).fontSize, 20);
    EXPECT_EQ(static_cast<Text&>(*text).color, (Color{10, 20, 30, 255}));

    // Takes a node's own bounds and carries two opposite corners through the transforms of its
    // parents, so nodes at different scales can be compared in content coordinates.
    auto boundsOf = [&](const Node& n) {
        double x0, y0, x1, y1;
        const Bounds l = n.localBounds(f.engine.metrics());
        n.localToContent(l.xMin, l.yMin, x0, y0);
        n.localToContent(l.xMax, l.yMax, x1, y1);
        return Bounds{x0, y0, x1, y1};
    };
    const Bounds bb = boundsOf(*board);
    // The board's frame is 420 by 84 and is drawn at 0.7 by 1.25, so 294 by 105 on screen.
    EXPECT_NEAR(bb.xMax - bb.xMin, 420 * 0.7, 1e-9);
    EXPECT_NEAR(bb.yMax - bb.yMin, 84 * 1.25, 1e-9);
    EXPECT_GE(bb.xMin, 0);
    EXPECT_GE(bb.yMin, 0);
    EXPECT_LE(bb.xMax, 480);  // the top-left corner of the screen
    EXPECT_LE(bb.yMax, 160);
    const Bounds tb = boundsOf(*text);
    EXPECT_GT(tb.xMin, bb.xMin);
    // picture->x is relative to the banner's group, so b->x is added to compare it with bounds in
    // content coordinates.
    EXPECT_LT(tb.xMax, picture->x + b->x - 35.0 / 2);  // left of the picture
}

// --- the view ------------------------------------------------------------------------------

TEST(AchievViewTest, OpensOverTheNamedSceneWithARowForEveryAchievement) {
    AchievFixture f;
    Achiev& a = f.achiev();
    Group& host = f.openOptions();
    // The count before opening makes the check independent of whatever the scene itself has in its
    // group.
    const int before = host.numChildren();
    f.system.activityIndicator = true;  // the options scene switches it on first
    ASSERT_TRUE(showView(a, "optmenu"));
    EXPECT_TRUE(f.gs.showViewOn);
    EXPECT_FALSE(f.system.activityIndicator);
    ASSERT_EQ(host.numChildren(), before + 4);  // the veil, the list, the title, "Back"

    AchievView& v = *viewOf(a);
    EXPECT_EQ(v.veil()->parent(), &host);
    EXPECT_EQ(v.veil()->fill, (Color{0, 0, 0, 200}));
    EXPECT_GE(v.veil()->width, f.gs.wh[0]);
    EXPECT_GE(v.veil()->height, f.gs.wh[1]);
    ASSERT_TRUE(v.back());
    EXPECT_EQ(v.back().get(), host.children().back().get());
    EXPECT_DOUBLE_EQ(v.back()->x, 80);
    EXPECT_DOUBLE_EQ(v.back()->y, 570);

    ASSERT_EQ(v.content().numChildren(), 35);
    std::set<std::string> keys;
    for (int i = 0; i < 35; ++i) {
        const Node& row = *v.content().child(i);
        // Each row is named after its achievement's key. With 35 rows, 35 different names mean
        // that none is missing and none is shown twice.
        keys.insert(row.name);
        EXPECT_DOUBLE_EQ(row.x, 425);
        EXPECT_DOUBLE_EQ(row.y, AchievView::kFirstRowY + 130 * i);
    }
    EXPECT_EQ(keys.size(), 35u);

    // Open already: nothing new, but the indicator goes off.
    f.system.activityIndicator = true;
    EXPECT_FALSE(showView(a, "optmenu"));
    EXPECT_FALSE(f.system.activityIndicator);
    EXPECT_EQ(host.numChildren(), before + 4);

    // And once more, a while later.
    f.system.activityIndicator = true;
    // Both calls of showView were made at the same clock time, so the 2000 ms are the same
    // whichever is counted from: at 1999 the indicator is still on, at 2000 it is off.
    f.engine.advance(1999);
    EXPECT_TRUE(f.system.activityIndicator);
    f.engine.advance(1);
    EXPECT_FALSE(f.system.activityIndicator);
}

// One row of the view boiled down to what a player would see in it, so tests can compare plain
// strings.
struct RowLook {
    std::string medal;    // frame behind the picture, or of the hidden medal
    std::string picture;  // sheet path of the picture on it, "" when none
    std::string text;     // the description, or the hint while locked
    std::string name, tier;
    // Points at a node the row owns, so it must not be used after the view is closed.
    Node* textNode = nullptr;
};

// Tells the texts apart by node name and the images by their sheet: a sheet under "achievements/"
// is the picture, and of the other frames whatever is not the "board" behind the row is the medal.
// Parts that are not found stay empty.
RowLook lookOf(const Group& row) {
    RowLook l;
    for (const auto& c : row.children()) {
        if (c->type() == NodeType::Text) {
            const std::string& t = static_cast<const Text&>(*c).text;
            if (c->name == "name") l.name = t;
            if (c->name == "tier") l.tier = t;
            if (c->name != "description") continue;
            l.text = t;
            l.textNode = c.get();
        } else if (c->type() == NodeType::Image) {
            const auto& img = static_cast<const Image&>(*c);
            const std::string frame = img.sheet->atlas.frameName(img.frame);
            // rfind with position 0 looks only at the start of the path, so this is a test for the
            // prefix.
            if (img.sheet->path.rfind("achievements/", 0) == 0)
                l.picture = img.sheet->path;
            else if (frame != "board")
                l.medal = frame;
        }
    }
    return l;
}

// Finds a row by its key, or gives null when the view has none. The cast relies on each row being
// a group.
const Group* rowOf(AchievView& v, const std::string& key) {
    for (const auto& c : v.content().children())
        if (c->name == key) return static_cast<const Group*>(c.get());
    return nullptr;
}

TEST(AchievViewTest, RowsShowWhatTheFileHoldsByTier) {
    AchievFixture f;
    Achiev& a = f.achiev();
    f.openOptions();
    // Unlocked, but not written yet: the view still shows it locked.
    a.unlockAll();
    // Opened between unlockAll and saveAll on purpose: memory says unlocked, the file still says
    // locked, and the view has to follow the file.
    ASSERT_TRUE(showView(a, "optmenu"));
    {
        const RowLook l = lookOf(*rowOf(*viewOf(a), "Flawless"));
        EXPECT_EQ(l.medal, "hiddenAchievement");
        EXPECT_EQ(l.picture, "");
        EXPECT_EQ(l.text, "Don't make mistakes!");
        EXPECT_EQ(l.name, "Flawless") << "named even while locked";
    }
    EXPECT_EQ(viewOf(a)->unlockedCount(), 0) << "the count is of what the file holds";
    f.engine.input.tap(80, 570);  // "Back"
    // Without these 100 ms the flag of the closed view would still be up and the next showView
    // would be refused.
    f.engine.advance(100);

    ASSERT_TRUE(a.saveAll());
    ASSERT_TRUE(showView(a, "optmenu"));
    EXPECT_EQ(viewOf(a)->unlockedCount(), 35);
    // An empty medal or tier is not compared; the last two cases are there for names that differ
    // from their keys.
    struct Case {
        std::string key, medal, name, tier;
    };
    // typ 1 draws "shadow3" (bronze), 2 "shadow1" (silver), 3 "shadow2" (gold).
    for (const Case& c : {Case{"Hunter", "shadow3", "Hunter", "Bronze"}, Case{"Flawless", "shadow1", "Flawless", "Silver"},
                          Case{"Daddy", "shadow2", "Daddy", "Gold"}, Case{"sixsWonder", "", "Six's Wonder", ""},
                          Case{"Windowshoper", "", "Window Shopper", ""}}) {
        SCOPED_TRACE(c.key);
        const Group* row = rowOf(*viewOf(a), c.key);
        ASSERT_TRUE(row);
        const RowLook l = lookOf(*row);
        if (!c.medal.empty()) {
            EXPECT_EQ(l.medal, c.medal);
        }
        if (!c.tier.empty()) {
            EXPECT_EQ(l.tier, c.tier);
        }
        EXPECT_EQ(l.name, c.name) << "a name for players, never the id";
        EXPECT_EQ(l.picture, "achievements/" + entry(a, c.key).filename);
        EXPECT_EQ(l.text, entry(a, c.key).description);
        const auto& t = static_cast<const Text&>(*l.textNode);
        EXPECT_EQ(t.font, "Cambria Italic");
        EXPECT_DOUBLE_EQ(t.anchorX, 0);
        EXPECT_DOUBLE_EQ(t.anchorY, 0);
    }
}

TEST(AchievViewTest, DraggingScrollsTheListWithinItsLength) {
    AchievFixture f;
    Achiev& a = f.achiev();
    f.openOptions();
    ASSERT_TRUE(showView(a, "optmenu"));
    AchievView& v = *viewOf(a);
    // Last row's centre, half the stretched board, the room below, less the area's bottom.
    const double expectedMax = AchievView::kFirstRowY + 130 * 34 + 84 * 1.35 / 2 + 300 - 640;
    EXPECT_NEAR(v.maxScroll(), expectedMax, 1e-9);

    Engine& e = f.engine;
    e.touch(TouchPhase::Began, 1, 500, 500);
    // The scroll follows the distance from where the finger came down, not from the last event.
    // 500 to 200 gives -300; 650 would give +150 and is held at 0; lifting at 100 gives -400.
    // Counted on from the held position it would have been -550.
    e.touch(TouchPhase::Moved, 1, 500, 200);
    EXPECT_DOUBLE_EQ(v.scrollY(), -300);
    e.touch(TouchPhase::Moved, 1, 900, 650);  // past the top, and anywhere the finger goes
    EXPECT_DOUBLE_EQ(v.scrollY(), 0);
    e.touch(TouchPhase::Ended, 1, 900, 100);
    EXPECT_DOUBLE_EQ(v.scrollY(), -400);

    // Ten drags of 600 each are far more than the list is long, so the last ones push against the
    // lower bound.
    for (int i = 0; i < 10; ++i) {
        e.touch(TouchPhase::Began, 2, 500, 600);
        e.touch(TouchPhase::Moved, 2, 500, 0);
        e.touch(TouchPhase::Ended, 2, 500, 0);
    }
    EXPECT_DOUBLE_EQ(v.scrollY(), -v.maxScroll());
    // The first row never comes lower than where it starts, the last never leaves the top.
    const Node& last = *v.content().child(34);
    // At the lower bound the last row's centre is at 283.3: kFirstRowY + 4420 less the kFirstRowY
    // + 4136.7 scrolled.
    EXPECT_GT(last.y + v.scrollY(), 0);

    // The wheel and the arrows scroll it too, within the same bounds; Escape closes the view and
    // leaves the options screen where it is.
    e.input.wheel(WheelEvent{500, 400, 0, 1});
    EXPECT_DOUBLE_EQ(v.scrollY(), -v.maxScroll() + AchievView::kWheelStep);
    e.key({"down", true});
    e.key({"down", true});
    // Two presses bring back at least the one wheel step and are then stopped at the bound.
    EXPECT_DOUBLE_EQ(v.scrollY(), -v.maxScroll());
    for (int i = 0; i < 200; ++i) e.input.wheel(WheelEvent{500, 400, 0, 1});
    EXPECT_DOUBLE_EQ(v.scrollY(), 0);
    e.key({"back", true});
    EXPECT_EQ(viewOf(a), nullptr);
    e.advance(1500);
    EXPECT_EQ(e.scenes.current(), std::string("optmenu"));
}

TEST(AchievViewTest, BackClosesItAndItsFlagFallsATenthOfASecondLater) {
    AchievFixture f;
    Achiev& a = f.achiev();
    Group& host = f.openOptions();
    const int before = host.numChildren();
    ASSERT_TRUE(showView(a, "optmenu"));
    EXPECT_TRUE(f.engine.input.tap(80, 570));
    // The nodes and the view object go at once; only the flag stays up for 100 ms, and it is the
    // flag, not the view, that showView asks.
    EXPECT_EQ(host.numChildren(), before);
    EXPECT_EQ(viewOf(a), nullptr);
    EXPECT_TRUE(f.gs.showViewOn);
    EXPECT_FALSE(showView(a, "optmenu"));  // still blocked meanwhile
    f.engine.advance(99);
    EXPECT_TRUE(f.gs.showViewOn);
    f.engine.advance(1);
    EXPECT_FALSE(f.gs.showViewOn);
    EXPECT_TRUE(showView(a, "optmenu"));
}

TEST(AchievViewTest, TheBackKeyClosesItAndNothingBelow) {
    AchievFixture f;
    Achiev& a = f.achiev();
    int sceneSaw = 0;
    // Added before the view opens, so the view's own listener is the newer of the two and must get
    // the key first and keep it from this one.
    f.engine.input.addKeyListener([&](const KeyEvent& e) {
        if (e.keyName == "back") ++sceneSaw;
        return true;
    });
    Group& host = f.openOptions();
    const int before = host.numChildren();
    ASSERT_TRUE(showView(a, "optmenu"));
    f.engine.key(KeyEvent{"back", true});
    EXPECT_EQ(sceneSaw, 0) << "the topmost thing closes first, and only it";
    EXPECT_EQ(host.numChildren(), before);
    f.engine.advance(100);
    EXPECT_FALSE(f.gs.showViewOn);
    f.engine.key(KeyEvent{"back", true});  // closed: it no longer listens
    EXPECT_EQ(sceneSaw, 1);
}

TEST(AchievViewTest, TheSceneGoingFirstTakesTheViewWithItAndTheBackKeyStillClearsTheFlag) {
    AchievFixture f;
    Achiev& a = f.achiev();
    f.openOptions();
    ASSERT_TRUE(showView(a, "optmenu"));
    f.engine.touch(TouchPhase::Began, 1, 500, 500);  // a finger on the list as the scene goes
    f.engine.scenes.removeScene("optmenu");
    // The view object outlives its nodes when the scene is removed. It stays reachable through
    // viewOf until the back key ends it, so it has to cope with touches and keys while nothing of
    // it is on screen.
    EXPECT_FALSE(viewOf(a)->onScreen());
    f.engine.touch(TouchPhase::Moved, 1, 500, 100);
    f.engine.touch(TouchPhase::Ended, 1, 500, 100);
    f.engine.key(KeyEvent{"back", true});
    EXPECT_EQ(viewOf(a), nullptr);
    f.engine.advance(100);
    EXPECT_FALSE(f.gs.showViewOn);
}

TEST(AchievViewTest, TouchesAndTapsStayInTheViewWhileItIsOpen) {
    AchievFixture f;
    Achiev& a = f.achiev();
    Group& host = f.openOptions();
    int taps = 0;
    // Added to the scene before the view is opened, so it lies beneath the veil and the list.
    auto button = newRect(&host, 700, 300, 200, 200);
    button->onTap = [&](const TapEvent&) {
        ++taps;
        return true;
    };
    ASSERT_TRUE(showView(a, "optmenu"));
    f.engine.input.tap(700, 300);
    f.engine.input.tap(990, 630);  // outside the list, on the veil
    EXPECT_EQ(taps, 0);
    f.engine.input.tap(80, 570);
    f.engine.advance(100);
    // The same tap now reaches the button, which shows that the view alone kept the count at 0
    // before.
    f.engine.input.tap(700, 300);
    EXPECT_EQ(taps, 1);
}

TEST(AchievViewTest, NoSceneOfThatNameMeansNoViewAndNoFlag) {
    AchievFixture f;
    Achiev& a = f.achiev();
    f.system.activityIndicator = true;
    // The scene is registered but was never entered, so there is no group to open in. The flag
    // must stay down, or it would block every later attempt, and the indicator goes off even
    // though nothing opens.
    EXPECT_FALSE(showView(a, "optmenu"));  // not entered
    EXPECT_FALSE(f.gs.showViewOn);
    EXPECT_FALSE(f.system.activityIndicator);
}

TEST(AchievViewTest, AnUnreadableFileShowsTheRecordInMemory) {
    AchievFixture f;
    Achiev& a = f.achiev();
    f.openOptions();
    ASSERT_TRUE(a.saveAll());
    // Written after the component was loaded, so no repair has run on it. The view cannot read the
    // file and builds its rows from the record in memory.
    f.writeFile("not json");
    ASSERT_TRUE(showView(a, "optmenu"));
    EXPECT_EQ(viewOf(a)->content().numChildren(), 35);
}

}  // namespace
}  // namespace qh
