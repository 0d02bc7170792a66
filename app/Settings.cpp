#include "app/Settings.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <iostream>

#include "app/save.h"

using nlohmann::json;

namespace {

void logLine(const std::string& line) { std::cerr << line << '\n'; }

// Empty maps come back from the file as [] (see save.cpp), so [] counts as an empty record.
bool isRecord(const json& v) { return v.is_object() || (v.is_array() && v.empty()); }

PowerEntry entry(const char* name, const char* desc, const char* hand, std::optional<int> coolDown,
                 double active, int cost) {
    PowerEntry e;
    e.name = name;
    e.desc = desc;
    e.hand = hand;
    e.coolDown = coolDown;
    e.active = active;
    e.cost = cost;
    return e;
}

// Reads typed fields out of a stored record. A field that is missing (or null) leaves the
// value it is read into untouched, so the caller decides the fallback by what it puts there
// first; a field of the wrong type marks the whole read as failed and says where.
class Reader {
public:
    bool ok = true;

    const json* find(const json& obj, const char* key) {
        if (!obj.is_object()) return nullptr;  // [] is an empty record
        const auto it = obj.find(key);
        return it == obj.end() || it->is_null() ? nullptr : &*it;
    }

    void wrong(const std::string& where, const char* expected, const json& found) {
        logLine("settings: field \"" + where + "\" should be " + expected + " but is " +
                found.dump().substr(0, 40) + "; settings not loaded");
        ok = false;
    }

    void flag(const json& obj, const char* key, const std::string& at, bool& out) {
        if (const json* v = find(obj, key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else wrong(at + key, "true or false", *v);
        }
    }

    void text(const json& obj, const char* key, const std::string& at, std::string& out) {
        if (const json* v = find(obj, key)) {
            if (v->is_string()) out = v->get<std::string>();
            else wrong(at + key, "a text", *v);
        }
    }

    void number(const json& obj, const char* key, const std::string& at, double& out) {
        if (const json* v = find(obj, key)) {
            if (v->is_number()) out = v->get<double>();
            else wrong(at + key, "a number", *v);
        }
    }

    // Whole numbers may have been written as 100.0 by a number-only encoder; those still count.
    void whole(const json& obj, const char* key, const std::string& at, int& out) {
        const json* v = find(obj, key);
        if (!v) return;
        const double d = v->is_number() ? v->get<double>() : NAN;
        if (v->is_number_integer() && v->get<long long>() >= INT_MIN && v->get<long long>() <= INT_MAX)
            out = static_cast<int>(v->get<long long>());
        else if (v->is_number_unsigned() && v->get<unsigned long long>() <= INT_MAX)
            out = static_cast<int>(v->get<unsigned long long>());
        else if (v->is_number_float() && std::trunc(d) == d && d >= INT_MIN && d <= INT_MAX)
            out = static_cast<int>(d);
        else
            wrong(at + key, "a whole number", *v);
    }

    void whole(const json& obj, const char* key, const std::string& at, std::optional<int>& out) {
        if (!find(obj, key)) return;
        int value = 0;
        whole(obj, key, at, value);
        out = value;
    }

    // Returns the nested record, or nullptr when it is missing or of the wrong type.
    const json* record(const json& obj, const char* key, const std::string& at) {
        const json* v = find(obj, key);
        if (v && !isRecord(*v)) {
            wrong(at + key, "a record", *v);
            return nullptr;
        }
        return v;
    }
};

// Out-of-range values are not worth losing the player's grains over: they are pulled back into
// range with a note in the log.
double clampVolume(double v, const char* key) {
    if (v >= 0 && v <= 1) return v;
    logLine(std::string("settings: ") + key + " out of range, using the nearest of 0 and 1");
    return std::clamp(v, 0.0, 1.0);
}

PowerEntry readPower(Reader& r, const json& stored, const std::string& at, PowerEntry e) {
    r.text(stored, "name", at, e.name);
    r.text(stored, "desc", at, e.desc);
    r.text(stored, "hand", at, e.hand);
    r.whole(stored, "level", at, e.level);
    r.whole(stored, "coolDown", at, e.coolDown);
    r.number(stored, "active", at, e.active);
    r.whole(stored, "cost", at, e.cost);
    r.whole(stored, "worldNr", at, e.worldNr);
    r.whole(stored, "turnOn", at, e.turnOn);
    if (r.ok && (e.level < 1 || e.level > 9)) {
        logLine("settings: " + at + "level out of range, using the nearest of 1 and 9");
        e.level = std::clamp(e.level, 1, 9);
    }
    return e;
}

json powerToJson(const PowerEntry& e) {
    json j = {{"name", e.name},   {"desc", e.desc}, {"hand", e.hand},      {"level", e.level},
              {"active", e.active}, {"cost", e.cost}, {"worldNr", e.worldNr}};
    if (e.coolDown) j["coolDown"] = *e.coolDown;
    if (e.turnOn) j["turnOn"] = *e.turnOn;
    return j;
}

}  // namespace

Settings defaultSettings() {
    using namespace powerups;
    Settings s;
    s.powers[BulletTime] = entry("Time Stop", "Stop time to make fighting foxes a lot easier.",
                                 "left", 60000, 1, 20);
    s.powers[GooseSquadron] = entry("Goose Squadron", "Call in an air strike!", "left", 60000, 1, 40);
    s.powers[HenGuard] = entry("Hen Guard",
                               "The bravest of hens will help you protect the Hen House.", "left",
                               60000, 0.5, 60);
    s.powers[Frenzy] = entry("Frenzy", "Forget about colours! Hit buttons as fast as you can!",
                             "left", 60000, 0.5, 60);
    s.powers[Nuke] = entry("Nuke",
                           "A powerful weapon. Get rid of all enemies in the blink of an eye!",
                           "none", 60000, 0.5, 100);
    s.powers[Nuke].turnOn = 0;
    s.powers[CDD] = entry("Cooldowns Decreaser", "Global warming! Cooldowns last shorter.", "none",
                          std::nullopt, 0.5, 40);
    s.powers[multiPoints] = entry("Points multiplier",
                                  "Greed is good! Beat your record with points multiplier.", "none",
                                  60000, 0.5, 40);
    return s;
}

json toJson(const Settings& s) {
    json powers = json::object();
    for (const auto& [id, e] : s.powers) powers[id] = powerToJson(e);
    json j = {
        {"slot", {{"left", s.slot.left}, {"right", s.slot.right}}},
        {"powers", powers},
        {"cash", s.cash},
        {"playerName", s.playerName},
        {"muted", s.muted},
        {"soundVolume", s.soundVolume},
        {"musicVolume", s.musicVolume},
        {"twitterusers", s.twitterusers.empty() ? json::object() : json(s.twitterusers)},
        {"fblogged", s.fblogged},
        {"facebook", s.facebook.is_object() ? s.facebook : json::object()},
        {"tutorial", s.tutorial},
        {"tw", s.tw},
        {"isFirstShop", s.isFirstShop},
        {"isFirstStore", s.isFirstStore},
        {"worlds", s.worlds},
        {"rated", s.rated},
        {"gameplayed", s.gameplayed},
    };
    if (s.twitted) j["twitted"] = *s.twitted;
    if (s.gamestyle) j["gamestyle"] = *s.gamestyle;
    if (s.keyHints) j["keyHints"] = *s.keyHints;
    return j;
}

// Which value a field takes when the stored record lacks it:
// - `twitted` and `gamestyle` stay absent: `twitted` is absent until the first tweet, and start-up
//   reads an absent `gamestyle` as world 1 itself.
// - Every other top-level field takes its first-start default, so an old or hand-edited file
//   still gives a playable record.
// - `powers`: a catalogue id missing from the stored map gets its catalogue entry (the shop
//   lists all seven); ids the catalogue does not know are kept. A field missing from a stored
//   entry takes that id's catalogue value, or the plain PowerEntry default for unknown ids.
std::optional<Settings> settingsFromJson(const json& stored) {
    try {
        if (!isRecord(stored)) {
            logLine("settings: the stored record is a " + std::string(stored.type_name()) +
                    ", not a record; settings not loaded");
            return std::nullopt;
        }
        const Settings defaults = defaultSettings();
        Settings s = defaults;
        s.twitted.reset();
        s.gamestyle.reset();
        Reader r;

        if (const json* slot = r.record(stored, "slot", "")) {
            r.text(*slot, "left", "slot.", s.slot.left);
            r.text(*slot, "right", "slot.", s.slot.right);
        }
        if (const json* powers = r.record(stored, "powers", "")) {
            if (powers->is_object()) {
                for (const auto& [id, value] : powers->items()) {
                    const std::string at = "powers." + id + ".";
                    if (!isRecord(value)) {
                        r.wrong("powers." + id, "a record", value);
                        continue;
                    }
                    const auto known = defaults.powers.find(id);
                    s.powers[id] = readPower(r, value, at,
                                             known != defaults.powers.end() ? known->second : PowerEntry{});
                }
            }
        }
        r.whole(stored, "cash", "", s.cash);
        r.text(stored, "playerName", "", s.playerName);
        r.flag(stored, "muted", "", s.muted);
        r.number(stored, "soundVolume", "", s.soundVolume);
        r.number(stored, "musicVolume", "", s.musicVolume);
        if (const json* users = r.record(stored, "twitterusers", "")) {
            if (users->is_object()) {
                for (const auto& [user, state] : users->items()) {
                    if (state.is_string()) s.twitterusers[user] = state.get<std::string>();
                    else r.wrong("twitterusers." + user, "a text", state);
                }
            }
        }
        r.flag(stored, "fblogged", "", s.fblogged);
        if (const json* fb = r.record(stored, "facebook", ""))
            s.facebook = fb->is_object() ? *fb : json::object();
        r.flag(stored, "tutorial", "", s.tutorial);
        r.flag(stored, "tw", "", s.tw);
        if (r.find(stored, "twitted")) {
            bool twitted = false;
            r.flag(stored, "twitted", "", twitted);
            s.twitted = twitted;
        }
        r.flag(stored, "isFirstShop", "", s.isFirstShop);
        r.flag(stored, "isFirstStore", "", s.isFirstStore);
        r.text(stored, "worlds", "", s.worlds);
        r.flag(stored, "rated", "", s.rated);
        r.whole(stored, "gamestyle", "", s.gamestyle);
        r.whole(stored, "gameplayed", "", s.gameplayed);
        if (r.find(stored, "keyHints")) {
            bool hints = true;
            r.flag(stored, "keyHints", "", hints);
            s.keyHints = hints;
        }

        if (!r.ok) return std::nullopt;
        s.soundVolume = clampVolume(s.soundVolume, "soundVolume");
        s.musicVolume = clampVolume(s.musicVolume, "musicVolume");
        if (s.gamestyle && (*s.gamestyle < 1 || *s.gamestyle > 4)) {
            logLine("settings: gamestyle " + std::to_string(*s.gamestyle) +
                    " is no world, using the Classic one");
            s.gamestyle = 1;
        }
        return s;
    } catch (const std::exception& e) {
        logLine(std::string("settings: stored record not readable: ") + e.what());
        return std::nullopt;
    }
}

bool writeBack(Save& save, const json& currentRecord, const std::function<void(json&)>& change) {
    try {
        std::optional<json> record = save.loadTable(settingsFile);
        if (!record) {
            // Start-up always leaves a loadable file, so getting here means it vanished or was
            // damaged while the game ran. GameState still holds everything the player has, so
            // the caller's full record is rebuilt into the file along with this change; the
            // defaults would throw away all the player's grains and power-ups instead. Whatever
            // is left of the damaged file is moved aside first, never overwritten.
            save.keepAside(settingsFile);
            if (isRecord(currentRecord)) {
                record = currentRecord;
            } else {
                logLine("settings: no current record to rebuild settings.json from, using the defaults");
                record = toJson(defaultSettings());
            }
        }
        if (!record->is_object()) *record = json::object();  // an empty record comes back as []
        if (save.isBehind(settingsFile) && currentRecord.is_object()) {
            // An earlier save failed (a full or read-only disk), so the file lacks changes the
            // player has made since: a level bought, a game's pay. Building on it would undo
            // them, so what the game holds goes over it first; keys only the file knows stay.
            for (const auto& [key, value] : currentRecord.items()) (*record)[key] = value;
        }
        change(*record);
        return save.saveTable(*record, settingsFile);
    } catch (const std::exception& e) {
        logLine(std::string("settings: could not write settings.json back: ") + e.what());
        return false;
    }
}
