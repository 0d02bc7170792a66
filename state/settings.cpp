#include "state/settings.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <iostream>
#include <vector>

#include "engine/core/boundedJson.h"

using nlohmann::json;

namespace {

void logLine(const std::string& line) { std::cerr << line << '\n'; }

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
// first. A field of the wrong type costs that field alone: it keeps that fallback, and one log
// line names it. A number out of its field's range is pulled to the nearest end.
class Reader {
public:
    std::vector<std::string> repaired;  // the fields that could not be used as they stood

    const json* find(const json& obj, const char* key) {
        if (!obj.is_object()) return nullptr;  // [] is an empty record
        const auto it = obj.find(key);
        return it == obj.end() || it->is_null() ? nullptr : &*it;
    }

    void wrong(const std::string& where, const char* expected, const json& found, const std::string& using_) {
        logLine("settings: field \"" + where + "\" should be " + expected + " but is " + qh::describeJson(found) +
                "; using " + using_);
        repaired.push_back(where);
    }

    void flag(const json& obj, const char* key, const std::string& at, bool& out) {
        if (const json* v = find(obj, key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else wrong(at + key, "true or false", *v, out ? "true" : "false");
        }
    }

    void text(const json& obj, const char* key, const std::string& at, std::string& out) {
        if (const json* v = find(obj, key)) {
            if (v->is_string()) out = v->get<std::string>();
            else wrong(at + key, "a text", *v, qh::describeJson(json(out)));
        }
    }

    void number(const json& obj, const char* key, const std::string& at, double& out) {
        if (const json* v = find(obj, key)) {
            if (v->is_number()) out = v->get<double>();
            else wrong(at + key, "a number", *v, json(out).dump());
        }
    }

    // Whole numbers may have been written as 100.0 by a number-only encoder; those still count.
    // A fraction is rounded down, a value beyond [lo, hi] (however large) becomes that end.
    void whole(const json& obj, const char* key, const std::string& at, int& out, int lo = INT_MIN,
               int hi = INT_MAX) {
        const json* v = find(obj, key);
        if (!v) return;
        if (!v->is_number()) {
            wrong(at + key, "a whole number", *v, std::to_string(out));
            return;
        }
        long double d = 0;
        // Unsigned first: nlohmann counts an unsigned number as an integer too.
        if (v->is_number_unsigned()) d = static_cast<long double>(v->get<unsigned long long>());
        else if (v->is_number_integer()) d = static_cast<long double>(v->get<long long>());
        else d = v->get<double>();
        if (d != d) {  // not a number: JSON has none, but a writer may have produced one anyway
            wrong(at + key, "a whole number", *v, std::to_string(out));
            return;
        }
        const long double whole = std::floor(d);
        if (whole < lo || whole > hi) {
            out = whole < lo ? lo : hi;
            logLine("settings: field \"" + at + key + "\" is " + qh::describeJson(*v) + ", out of range; using " +
                    std::to_string(out));
            repaired.push_back(at + key);
            return;
        }
        out = static_cast<int>(whole);
        if (whole != d) {
            logLine("settings: field \"" + at + key + "\" is " + qh::describeJson(*v) +
                    ", not a whole number; using " + std::to_string(out));
            repaired.push_back(at + key);
        }
    }

    void whole(const json& obj, const char* key, const std::string& at, std::optional<int>& out,
               int lo = INT_MIN, int hi = INT_MAX) {
        const json* v = find(obj, key);
        if (!v) return;
        if (!v->is_number()) {
            // The field's own default is to be absent.
            wrong(at + key, "a whole number", *v, out ? std::to_string(*out) : "nothing");
            return;
        }
        int value = 0;
        whole(obj, key, at, value, lo, hi);
        out = value;
    }

    // Returns the nested record, or nullptr when it is missing or of the wrong type.
    const json* record(const json& obj, const char* key, const std::string& at) {
        const json* v = find(obj, key);
        if (v && !isSettingsRecord(*v)) {
            wrong(at + key, "a record", *v, "its default");
            return nullptr;
        }
        return v;
    }
};

// Out-of-range values are not worth losing the player's grains over: they are pulled back into
// range with a note in the log.
double clampVolume(double v, const char* key, Reader& r) {
    if (v >= 0 && v <= 1) return v;
    logLine(std::string("settings: field \"") + key + "\" is " + std::to_string(v) +
            ", out of range; using the nearest of 0 and 1");
    r.repaired.push_back(key);
    return std::clamp(v, 0.0, 1.0);
}

PowerEntry readPower(Reader& r, const json& stored, const std::string& at, PowerEntry e) {
    r.text(stored, "name", at, e.name);
    r.text(stored, "desc", at, e.desc);
    r.text(stored, "hand", at, e.hand);
    r.whole(stored, "level", at, e.level, 1, 9);
    r.whole(stored, "coolDown", at, e.coolDown, 0);
    r.number(stored, "active", at, e.active);
    r.whole(stored, "cost", at, e.cost, 0);
    r.whole(stored, "worldNr", at, e.worldNr);
    r.whole(stored, "turnOn", at, e.turnOn);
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
        {"colourSymbols", s.colourSymbols},
        {"screenShake", s.screenShake},
        {"bindings", s.bindings.toJson()},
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
std::optional<Settings> settingsFromJson(const json& stored, std::vector<std::string>* repaired) {
    try {
        if (!isSettingsRecord(stored)) {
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
                    const auto known = defaults.powers.find(id);
                    if (!isSettingsRecord(value)) {
                        // A catalogue entry comes back whole; an unknown one has nothing to fall back on.
                        r.wrong("powers." + id, "a record", value,
                                known != defaults.powers.end() ? "the catalogue's entry" : "nothing");
                        continue;
                    }
                    s.powers[id] = readPower(r, value, at,
                                             known != defaults.powers.end() ? known->second : PowerEntry{});
                }
            }
        }
        r.whole(stored, "cash", "", s.cash, 0, kMaxCash);
        r.text(stored, "playerName", "", s.playerName);
        r.flag(stored, "muted", "", s.muted);
        r.number(stored, "soundVolume", "", s.soundVolume);
        r.number(stored, "musicVolume", "", s.musicVolume);
        if (const json* users = r.record(stored, "twitterusers", "")) {
            if (users->is_object()) {
                for (const auto& [user, state] : users->items()) {
                    if (state.is_string()) s.twitterusers[user] = state.get<std::string>();
                    else r.wrong("twitterusers." + user, "a text", state, "nothing");
                }
            }
        }
        r.flag(stored, "fblogged", "", s.fblogged);
        if (const json* fb = r.record(stored, "facebook", ""))
            s.facebook = fb->is_object() ? *fb : json::object();
        r.flag(stored, "tutorial", "", s.tutorial);
        r.flag(stored, "tw", "", s.tw);
        if (const json* v = r.find(stored, "twitted")) {
            if (v->is_boolean()) s.twitted = v->get<bool>();
            else r.wrong("twitted", "true or false", *v, "nothing");
        }
        r.flag(stored, "isFirstShop", "", s.isFirstShop);
        r.flag(stored, "isFirstStore", "", s.isFirstStore);
        r.text(stored, "worlds", "", s.worlds);
        r.flag(stored, "rated", "", s.rated);
        if (const json* v = r.find(stored, "gamestyle")) {
            // Not pulled to the nearest world: that one may well be locked.
            const double d = v->is_number() ? v->get<double>() : 0;
            if (d >= 1 && d <= 4 && std::floor(d) == d) {
                s.gamestyle = static_cast<int>(d);
            } else {
                logLine("settings: field \"gamestyle\" is " + qh::describeJson(*v) + ", no world; using the Classic one");
                r.repaired.push_back("gamestyle");
                s.gamestyle = 1;
            }
        }
        r.whole(stored, "gameplayed", "", s.gameplayed, 0, kMaxCount);
        if (const json* v = r.find(stored, "keyHints")) {
            if (v->is_boolean()) s.keyHints = v->get<bool>();
            else r.wrong("keyHints", "true or false", *v, "nothing");
        }
        r.flag(stored, "colourSymbols", "", s.colourSymbols);
        r.flag(stored, "screenShake", "", s.screenShake);
        if (const json* v = r.find(stored, "bindings")) {
            // Entry by entry: a damaged entry costs that entry, not the player's whole table.
            bool damaged = false;
            s.bindings = qh::Bindings::fromJson(*v, &damaged);
            if (damaged) r.repaired.push_back("bindings");
        }

        s.soundVolume = clampVolume(s.soundVolume, "soundVolume", r);
        s.musicVolume = clampVolume(s.musicVolume, "musicVolume", r);
        if (repaired) *repaired = std::move(r.repaired);
        return s;
    } catch (const std::exception& e) {
        logLine(std::string("settings: stored record not readable: ") + e.what());
        return std::nullopt;
    }
}

json repairedRecord(const json& stored, const Settings& settings) {
    json out = stored.is_object() ? stored : json::object();
    const json clean = toJson(settings);
    for (const auto& [key, value] : clean.items()) out[key] = value;
    // The optional fields: absent from the clean record means absent from the file.
    for (const char* key : {"twitted", "gamestyle", "keyHints"})
        if (!clean.contains(key)) out.erase(key);
    return out;
}

bool isSettingsRecord(const json& v) { return v.is_object() || (v.is_array() && v.empty()); }
