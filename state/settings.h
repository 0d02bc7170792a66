#pragma once

// The persisted part of GameState, the content of "settings.json".
//
// The typed record is for reading the file at start-up and for building the defaults. Writers
// of a single field do not go through it: they use writeBack, which changes only their own keys
// in the stored JSON so that every other stored field stays as the file had it.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/bindings.h"

class Save;

namespace powerups {
inline constexpr const char* BulletTime = "BulletTime";
inline constexpr const char* GooseSquadron = "GooseSquadron";
inline constexpr const char* HenGuard = "HenGuard";
inline constexpr const char* Frenzy = "Frenzy";
inline constexpr const char* Nuke = "Nuke";
inline constexpr const char* CDD = "CDD";
inline constexpr const char* multiPoints = "multiPoints";
}  // namespace powerups

inline constexpr const char* settingsFile = "settings.json";

struct PowerEntry {
    std::string name;   // shown in the shop
    std::string desc;   // shown in the shop
    std::string hand = "none";  // "left" or "none"; kept only because it is stored
    int level = 1;      // 1 to 9
    std::optional<int> coolDown;  // ms; the passive Cooldowns Decreaser has none
    double active = 0.5;  // 1 owned, 0.5 not owned (the shop also uses it as icon opacity)
    int cost = 0;       // price unit in the shop
    int worldNr = 1;
    std::optional<int> turnOn;  // only Nuke carries it

    bool operator==(const PowerEntry&) const = default;
};

struct Slot {
    std::string left = powerups::BulletTime;
    std::string right = powerups::GooseSquadron;

    bool operator==(const Slot&) const = default;
};

struct Settings {
    Slot slot;
    std::map<std::string, PowerEntry> powers;
    int cash = 100;
    std::string playerName = "Player 1";
    bool muted = false;
    double soundVolume = 1;
    double musicVolume = 1;
    std::map<std::string, std::string> twitterusers;  // user name -> "logged" / "unlogged"
    bool fblogged = false;
    nlohmann::json facebook = nlohmann::json::object();
    bool tutorial = false;
    bool tw = false;
    std::optional<bool> twitted;  // absent until the first tweet
    bool isFirstShop = true;
    bool isFirstStore = true;
    std::string worlds = "1000 ";  // character n is "1" when world n is open
    bool rated = false;
    std::optional<int> gamestyle = 1;  // absent in some stored records; read as world 1
    int gameplayed = 0;
    // The desktop's key hints in a game, as the options screen last set them; absent until then,
    // which means shown wherever a keyboard is the rule.
    std::optional<bool> keyHints;
    // Classic's buttons and slots wear a symbol per colour, as the other worlds' do; off keeps
    // Classic by colour alone, as it always was.
    bool colourSymbols = false;
    // The wave banner's thud and the Nuke move the whole field; off keeps it still.
    bool screenShake = true;
    // The player's keys and pad buttons (state/bindings.h).
    qh::Bindings bindings;

    bool operator==(const Settings&) const = default;
};

// What a first start writes: the values above plus the seven power-ups of the catalogue.
Settings defaultSettings();

// An absent optional field is absent from the JSON.
nlohmann::json toJson(const Settings& settings);

// The bounds a stored number is pulled into: far beyond what play ever reaches, and far enough
// below INT_MAX that a game's pay added to them cannot overflow.
inline constexpr int kMaxCash = 1'000'000'000;
inline constexpr int kMaxCount = 1'000'000'000;

// Whether a stored value can stand for a record: an object, or [] (empty maps come back from
// the file as [], see save.cpp).
bool isSettingsRecord(const nlohmann::json& v);

// Reads a stored record. Missing fields are filled in (see the definition for which value). A
// field of the wrong type or out of range costs that field alone: it takes its default, or the
// nearest value in range, with one log line that names it; `repaired`, when given, lists those
// fields. Nothing only when the record is not a record at all. Never throws.
std::optional<Settings> settingsFromJson(const nlohmann::json& record,
                                         std::vector<std::string>* repaired = nullptr);

// The stored record with every field the game knows replaced by its value in `settings`, and
// the fields the game does not know kept as they were: what start-up writes back after a read
// that had to repair fields.
nlohmann::json repairedRecord(const nlohmann::json& stored, const Settings& settings);

// The write-back rule: load "settings.json", let `change` set its own fields on the loaded
// record, save it whole. currentRecord (the caller's full record, normally built from
// GameState) is used only when the file does not load; see the definition for why.
bool writeBack(Save& save, const nlohmann::json& currentRecord,
               const std::function<void(nlohmann::json&)>& change);
