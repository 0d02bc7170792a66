#pragma once
// The achievements record as it is stored in "achievements.json": every achievement and the
// local list of best scores, read and written with nothing of the game around them, so the
// reader can be fuzzed on its own.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qh {

// The score list keeps this many, the best first.
inline constexpr size_t kMaxScoreEntries = 6;

struct Achievement {
    std::string name;            // the entry's key, repeated
    std::string filename;        // picture in "achievements/"
    std::string description;     // shown once unlocked, in the view and on the banner
    std::string preDescription;  // the hint the view shows while it is locked
    std::string id;              // the achievement's id at the game network
    bool showed = false;         // unlocked: the game network has answered its report
    int typ = 1;                 // tier 1..3: which medal the view draws behind the picture
    friend bool operator==(const Achievement&, const Achievement&) = default;
};

struct ScoreEntry {
    int64_t score = 0;
    std::string date;  // local date of filing, "%m/%d/%Y"
    friend bool operator==(const ScoreEntry&, const ScoreEntry&) = default;
};

struct AchievRecord {
    std::map<std::string, Achievement, std::less<>> achievements;
    std::vector<ScoreEntry> scores;  // highest first, at most six
    // The last finished game whose score is in the list (the id game over wrote into
    // "settings.json" with its pay); empty before the first.
    std::string lastGame;
};

// The stored form: every achievement under its key, and "Scores": {"scores": [[score, date]...],
// "game": lastGame}.
nlohmann::json toJson(const AchievRecord& record);

struct ReadRecord {
    AchievRecord record;
    // Something in the file could not be used as it stood and was left out or taken from the
    // initial table; the file should be kept aside before it is written again.
    bool repaired = false;
};
// Nothing when the text holds no achievements and no scores at all: nothing there to keep.
std::optional<ReadRecord> readRecord(const nlohmann::json& stored);

// What a first start writes: all 35 achievements, locked, and no scores.
AchievRecord initialRecord();
// Where a key stands in the initial table (the order the view lists them in); keys the table
// does not know come after all of them.
int tableOrder(std::string_view key);

// Highest first. Equal scores keep the order they were filed in, so a new score that ties an
// old one ranks below it.
void sortScores(std::vector<ScoreEntry>& scores);

// Where the score list's dates come from: today as "%m/%d/%Y" in local time.
using DateSource = std::function<std::string()>;
std::string localDate();

// Sorts the list and keeps the kMaxScoreEntries best.
void keepBest(std::vector<ScoreEntry>& scores);
// A score written as text: all digits and within range, or nothing.
std::optional<int64_t> parseDigits(std::string_view text);
// A stored score as any encoder may have written it (integer, whole float or digits).
std::optional<int64_t> readScore(const nlohmann::json& v);

}  // namespace qh
