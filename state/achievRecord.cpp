/*
 * Turns the stored achievements JSON into an AchievRecord and back, keeping what it can of a
 * damaged store. readRecord walks the stored object, sends "Scores" to readScores and the other
 * keys to readAchievement, then fills the gaps from the initial table. One repaired flag is passed
 * through these steps by reference and is only ever raised. Reading keeps the scores in their
 * stored order and number; ordering and trimming are the work of sortScores and keepBest.
 */
#include "state/achievRecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "engine/core/log.h"

namespace qh {

using nlohmann::json;

namespace {

struct InitialEntry {
    const char* key;
    const char* filename;
    const char* description;
    const char* preDescription;
    const char* id;
    int typ;
};

// The order here is the order the view lists them in: the odd ones first, then score, kills,
// colours, bears, skunks and time survived, each from the easiest up.
constexpr InitialEntry kInitial[] = {
    {"Socializer", "Socializer.png", "Quick, flood your board with your sick scores!", "Playing alone isn't fun at all!",
     "Socializer", 1},
    {"Windowshoper", "Windowshoper.png", "Just looking? Sure you are.", "Window shopping is free. Go and have a look.",
     "Windowshoper", 1},
    {"Flawless", "Flawless.png", "Check out those accurate fingers on this guy!", "Don't make mistakes!", "Flawless",
     2},
    {"ColorBlind", "ColorBlind.png", "Red, green, whatever. They're all dead.",
     "Let no one-colour fox reach the hen house and kill more than ten.", "ColorBlind", 1},
    {"ColorBlinder", "ColorBlinder.png", "Two colours, zero chances.",
     "Let no two-colour fox reach the hen house and kill more than ten.", "ColorBlinder", 2},
    {"ColorBlinderer", "ColorBlinderer.png", "Three colours and not one hen lost to them!",
     "Let no three-colour fox reach the hen house and kill more than ten.", "ColorBlinderer", 3},
    {"LowScorer", "LowScorer.png", "Five hundred points. Everyone starts somewhere.", "Score more than 500 points.",
     "LowScorer", 1},
    {"MediumScorer", "MediumScorer.png", "Now we're talking!", "Score more than 1500 points.", "MediumScorer", 1},
    {"HighScorer", "HighScorer.png", "Three thousand! The hens are impressed.", "Score more than 3000 points.",
     "HighScorer", 2},
    {"PointGrinder", "PointGrinder.png", "Do you ever sleep?", "Score more than 5000 points.", "PointGrinder", 3},
    {"Hunter", "Hunter.png", "Ten foxes down, yay!", "Destroy ten foxes.", "10_foxes", 1},
    {"EagerToShoot", "Eager to shoot.png", "Twenty foxes down, yay.", "Obliterate twenty foxes.", "20_foxes", 1},
    {"MilitaryChicken", "Military chicken.png", "Fifty foxes down, um, yay?", "Kill fifty foxes.", "50_foxes", 2},
    {"PanzerFaust", "Panzerfaust.png", "One hundred foxes down, come on now!", "Murder one hundred foxes.",
     "100_foxes", 2},
    {"FatBoy", "Fat Boy.png", "Two hundred?! Somebody stop this chicken!", "Annihilate two hundred foxes.",
     "200_foxes", 2},
    {"RanzebyClucky", "Ranzeby Clucky.png", "Okay, come on, three hundred?!", "Eradicate three hundred foxes.",
     "300_foxes", 2},
    {"PestControl", "Pest control.png", "You make me sick.", "Extirpate four hundred foxes.", "400_foxes", 2},
    {"MassGenocide", "MassGenocide.png", "Five hundred foxes. The forest has gone very quiet.",
     "Wipe out five hundred foxes.", "500_foxes", 3},
    {"DestroyerOfWorlds", "DestroyerOfWorlds.png", "Now I am become Death, the destroyer of foxes.",
     "Exterminate one thousand foxes.", "1000_foxes", 3},
    {"Quick", "Quick fingers.png", "Oh, you fighter from stainless steel!", "Kill fifty foxes without losing a life.",
     "QuickFingers", 2},
    {"DtpDesigner", "DtpDesigner.png", "RGB is all a designer needs.",
     "Make your fiftieth kill a fox of red, green, blue or white.", "DtpDesigner", 2},
    {"Printer", "Printer.png", "Cyan, magenta, yellow, black. The printer is happy.",
     "Make your fiftieth kill a fox of cyan, magenta, yellow or black.", "Printer", 2},
    {"DieHard", "DieHard.png", "Down to your last life and still swinging!",
     "Make your fiftieth kill with only one life left.", "DieHard", 2},
    {"Camper", "Camper.png", "One bear down. Smells like a camp fire.", "Kill a bear.", "Camper", 1},
    {"Grylls", "Grylls.png", "Bear Grylls would be proud.", "Kill two bears in one game.", "Grylls", 2},
    {"Daddy", "Daddy.png", "Who's your daddy now, bear?", "Kill three bears in one game.", "Daddy", 3},
    {"Stinker", "Stinker.png", "Ugh, what's that smell?", "Tap skunks five times in one game.", "Stinker", 1},
    {"SuperStinker", "SuperStinker.png", "You really like that smell, don't you?",
     "Tap skunks eight times in one game.", "SuperStinker", 1},
    {"MegaSuperStinker", "MegaSuperStinker.png", "Nobody will sit next to you now.",
     "Tap skunks ten times in one game.", "MegaSuperStinker", 2},
    {"UltraMegaSuperStinker", "UltraMegaSuperStinker.png", "You are the skunk now.",
     "Tap skunks fifteen times in one game.", "UltraMegaSuperStinker", 3},
    {"QuickShooter", "QuickShooter.png", "Thirty seconds and the hens still stand!", "Survive thirty seconds.",
     "QuickShooter", 1},
    {"sixsWonder", "sixsWonder.png", "A whole minute! Wonderful.", "Survive one minute.", "sixsWonder", 1},
    {"TwoMinutesTheCharm", "TwoMinutesTheCharm.png", "Ninety seconds. Close enough to two minutes.",
     "Survive ninety seconds.", "TwoMinutesTheCharm", 2},
    {"ImHereToStay", "ImHereToStay.png", "Two minutes in and going nowhere.", "Survive two minutes.", "ImHereToStay",
     2},
    {"ImTotallyTakingAdumpRightNow", "ImTotallyTakingAdumpRightNow.png",
     "Two and a half minutes. Is anyone even holding this phone?", "Survive two and a half minutes.",
     "ImTotallyTakingAdumpRightNow", 3},
};

const InitialEntry* initialEntry(std::string_view key) {
    for (const auto& e : kInitial)
        if (key == e.key) return &e;
    return nullptr;
}

// Turns a table row into a record entry, locked because showed is false. The braces fill
// Achievement by position, so a change to its member order has to be followed here and in
// readAchievement.
Achievement fromTable(const InitialEntry& e) {
    return Achievement{e.key, e.filename, e.description, e.preDescription, e.id, false, e.typ};
}



// One stored achievement. A field that is missing or of the wrong kind takes the initial
// table's value (or stays empty for a key the table does not know) and marks the record as
// repaired. An entry that is no record at all is dropped, or rebuilt locked from the table.
std::optional<Achievement> readAchievement(const std::string& key, const json& v, bool& repaired) {
    const InitialEntry* known = initialEntry(key);
    if (!v.is_object()) {
        repaired = true;
        if (known) return fromTable(*known);
        return std::nullopt;
    }
    // Starting from a full entry means a failed read below needs no fallback of its own: the
    // starting value simply stays. An unknown key starts with empty texts, itself as the id, and
    // tier 1.
    Achievement a = known ? fromTable(*known) : Achievement{key, "", "", "", key, false, 1};
    // The key decides the name; a stored "name" is neither read nor checked, so a differing one
    // raises no repair.
    a.name = key;
    auto text = [&](const char* field, std::string& into) {
        const auto it = v.find(field);
        if (it != v.end() && it->is_string())
            into = it->get<std::string>();
        else
            repaired = true;
    };
    text("filename", a.filename);
    text("description", a.description);
    text("preDescription", a.preDescription);
    text("id", a.id);
    if (const auto it = v.find("showed"); it != v.end() && it->is_boolean())
        a.showed = it->get<bool>();
    else
        repaired = true;
    // The order of the tests matters: get<int64_t> is reached only for an integer, so 2.0 or "2"
    // is refused by its type, and 0 or 4 by the range. The tier then stays as it started.
    if (const auto it = v.find("typ"); it != v.end() && it->is_number_integer() && it->get<int64_t>() >= 1 &&
                                       it->get<int64_t>() <= 3)
        a.typ = static_cast<int>(it->get<int64_t>());
    else
        repaired = true;
    return a;
}

// Appends the usable scores to the record and leaves out the rest. When the list itself is missing
// or no array, it returns before reading "game", so lastGame stays empty as well.
void readScores(const json& v, AchievRecord& record, bool& repaired) {
    std::vector<ScoreEntry>& into = record.scores;
    const auto list = v.is_object() ? v.find("scores") : v.end();
    if (!v.is_object() || list == v.end() || !list->is_array()) {
        repaired = true;
        return;
    }
    // A missing "game" is no damage, because toJson leaves it out while lastGame is empty.
    if (const auto game = v.find("game"); game != v.end()) {
        if (game->is_string())
            record.lastGame = game->get<std::string>();
        else
            repaired = true;
    }
    for (const auto& item : *list) {
        std::optional<int64_t> score;
        // The empty test protects item[0]: indexing a const array past its end is undefined.
        if (item.is_array() && !item.empty()) score = readScore(item[0]);
        if (!score) {
            repaired = true;
            continue;
        }
        // A score outlives a bad date: [900] is kept as 900 with an empty date and marks a repair,
        // while ["x", "y"] has no readable score and was skipped above.
        ScoreEntry e{*score, ""};
        if (item.size() >= 2 && item[1].is_string())
            e.date = item[1].get<std::string>();
        else
            repaired = true;
        into.push_back(std::move(e));
    }
}


}  // namespace

std::optional<int64_t> parseDigits(std::string_view text) {
    // all_of is true for an empty text, so that is tested apart. The digit test also keeps out a
    // minus sign, which from_chars would accept: "-5" gives nothing, "007" gives 7.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still be too large: "9223372036854775808" is one above the int64_t maximum,
    // so from_chars reports an error and nothing is returned.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int64_t> readScore(const json& v) {
    // Unsigned has to come first, since is_number_integer is true for unsigned values as well, and
    // get<int64_t> would wrap one above the int64_t maximum to a negative score.
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_float()) {
        // A table-based encoder may well have written a whole score as 1234.0.
        const double d = v.get<double>();
        // Casting a double outside the range of int64_t is undefined, so the limit sits a little
        // below the maximum of about 9.22e18. Infinity and NaN are refused for the same reason.
        if (!std::isfinite(d) || std::abs(d) > 9.0e18) return std::nullopt;
        // A fraction is rounded down: 1234.9 becomes 1234 and -0.5 becomes -1.
        return static_cast<int64_t>(std::floor(d));
    }
    if (v.is_string()) return parseDigits(v.get<std::string>());
    return std::nullopt;
}

void keepBest(std::vector<ScoreEntry>& scores) {
    // Sorting has to come before the cut, which drops from the end. With six scores held and a
    // seventh appended that ties the lowest, the seventh is the one dropped.
    sortScores(scores);
    if (scores.size() > kMaxScoreEntries) scores.resize(kMaxScoreEntries);
}


// --- the record ----------------------------------------------------------------------------

json toJson(const AchievRecord& record) {
    json out = json::object();
    for (const auto& [key, a] : record.achievements)
        out[key] = json{{"name", a.name},   {"filename", a.filename}, {"description", a.description},
                        {"preDescription", a.preDescription}, {"id", a.id}, {"showed", a.showed},
                        {"typ", a.typ}};
    json scores = json::array();
    for (const auto& s : record.scores) scores.push_back(json::array({s.score, s.date}));
    out["Scores"] = json{{"scores", scores}};
    // Has to follow the line that assigns "Scores", which would replace the object and lose
    // "game".
    if (!record.lastGame.empty()) out["Scores"]["game"] = record.lastGame;
    return out;
}

std::optional<ReadRecord> readRecord(const json& stored) {
    if (!stored.is_object()) return std::nullopt;
    ReadRecord out;
    bool scoresSeen = false;
    for (const auto& [key, value] : stored.items()) {
        if (key == "Scores") {
            scoresSeen = true;
            readScores(value, out.record, out.repaired);
        } else if (auto a = readAchievement(key, value, out.repaired)) {
            out.record.achievements[key] = std::move(*a);
        }
    }
    // Tested before the table fills the gaps, since afterwards no record would be empty. {} gives
    // nothing here, while {"Hunter": 5} gives a rebuilt Hunter and goes on to get the other 34
    // entries from the table.
    if (out.record.achievements.empty() && out.record.scores.empty()) return std::nullopt;
    if (!scoresSeen) out.repaired = true;
    // An entry the file lacks is not gone for good: it comes back from the table, locked.
    std::string missing;
    size_t count = 0;
    for (const auto& e : kInitial) {
        if (out.record.achievements.count(e.key)) continue;
        out.record.achievements[e.key] = fromTable(e);
        missing += std::string(count++ ? ", " : "") + e.key;
    }
    if (count > 0) {
        out.repaired = true;
        log("achievements: " + std::to_string(count) + " missing from the file come back locked: " + missing);
    }
    return out;
}

AchievRecord initialRecord() {
    AchievRecord r;
    for (const auto& e : kInitial) r.achievements[e.key] = fromTable(e);
    return r;
}

// Counts rows up to the match: "Socializer" is 0 and "Flawless" is 2. Unknown keys all get the row
// count, 35, so they tie and their order among themselves is up to the caller.
int tableOrder(std::string_view key) {
    int i = 0;
    for (const auto& e : kInitial) {
        if (key == e.key) return i;
        ++i;
    }
    return i;
}

void sortScores(std::vector<ScoreEntry>& scores) {
    std::stable_sort(scores.begin(), scores.end(),
                     [](const ScoreEntry& a, const ScoreEntry& b) { return a.score > b.score; });
}

std::string localDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    // The text needs ten characters and a terminator, so 16 bytes are enough for a four-digit
    // year. strftime returns the length without the terminator, or 0 if the text did not fit,
    // which gives an empty string.
    const size_t n = std::strftime(text, sizeof text, "%m/%d/%Y", &local);
    return std::string(text, n);
}

}  // namespace qh
