/*
 * Keeps a table of twelve actions, each with one key and one pad control, and translates between
 * controls and actions. The constructor fills the table from kDefaults; after that assignKey and
 * assignPad change it by swapping, so no control is held twice. fromJson goes through the same two
 * calls, which puts stored values through the same checks. kDefaults, kActions and table_ share
 * one index, so their orders must change together.
 */
#include "state/bindings.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/core/boundedJson.h"
#include "engine/core/log.h"

namespace qh {

namespace {

struct DefaultBinding {
    const char* key;
    const char* pad;
};
// Row i belongs to kActions[i]: row 8 gives "powerLeft" the key 5 and the left trigger. std::array
// also accepts fewer rows and would fill the rest with null pointers, from which the constructor
// cannot make strings.
constexpr std::array<DefaultBinding, Bindings::kCount> kDefaults{{
    {"1", "pad:dpup"},  {"2", "pad:dpleft"}, {"3", "pad:dpright"}, {"4", "pad:dpdown"},
    {"7", "pad:y"},     {"8", "pad:x"},      {"9", "pad:b"},       {"0", "pad:a"},
    {"5", "pad:lefttrigger"}, {"6", "pad:righttrigger"}, {"p", "pad:start"}, {"h", "pad:leftstick"},
}};

// The pad controls the input path names (engine/sdl/gamepad.cpp), with what the page shows.
const std::map<std::string, std::string, std::less<>>& padNames() {
    static const std::map<std::string, std::string, std::less<>> names{
        {"a", "Pad A"},
        {"b", "Pad B"},
        {"x", "Pad X"},
        {"y", "Pad Y"},
        {"dpup", "D-pad up"},
        {"dpdown", "D-pad down"},
        {"dpleft", "D-pad left"},
        {"dpright", "D-pad right"},
        {"leftshoulder", "Left shoulder"},
        {"rightshoulder", "Right shoulder"},
        {"lefttrigger", "Left trigger"},
        {"righttrigger", "Right trigger"},
        {"leftstick", "Left stick"},
        {"rightstick", "Right stick"},
        {"start", "Start"},
    };
    return names;
}

const std::map<std::string, std::string, std::less<>>& namedKeys() {
    static const std::map<std::string, std::string, std::less<>> names{
        {"space", "Space"}, {"tab", "Tab"},   {"enter", "Enter"}, {"left", "Left"},
        {"right", "Right"}, {"up", "Up"},     {"down", "Down"},
    };
    return names;
}

}  // namespace

Bindings::Bindings() {
    for (size_t i = 0; i < kCount; ++i) table_[i] = Binding{kDefaults[i].key, kDefaults[i].pad};
}

std::optional<size_t> Bindings::indexOf(std::string_view action) {
    for (size_t i = 0; i < kCount; ++i)
        if (action == kActions[i]) return i;
    return std::nullopt;
}

const Binding& Bindings::of(std::string_view action) const {
    static const Binding none;
    auto i = indexOf(action);
    return i ? table_[*i] : none;
}

std::string Bindings::actionOf(std::string_view control) const {
    if (control.empty()) return {};
    const bool pad = control.starts_with(kPadPrefix);
    for (size_t i = 0; i < kCount; ++i)
        if ((pad ? table_[i].pad : table_[i].key) == control) return kActions[i];
    // Reached only when no action holds the shoulder itself. By default "pad:leftshoulder"
    // therefore gives "powerLeft"; once assigned to "red" it gives "red".
    if (control == "pad:leftshoulder") return actionOf("pad:lefttrigger");
    if (control == "pad:rightshoulder") return actionOf("pad:righttrigger");
    return {};
}

bool Bindings::bindableKey(std::string_view key) {
    if (key.size() == 1) {
        // std::islower and std::isdigit are undefined for negative values, which a plain char can
        // have.
        const auto c = static_cast<unsigned char>(key[0]);
        return std::islower(c) || std::isdigit(c);
    }
    return namedKeys().count(key) != 0;
}

bool Bindings::bindablePad(std::string_view pad) {
    if (!pad.starts_with(kPadPrefix)) return false;
    return padNames().count(pad.substr(kPadPrefix.size())) != 0;
}

bool Bindings::assignKey(std::string_view action, const std::string& key) {
    auto i = indexOf(action);
    if (!i || !bindableKey(key)) return false;
    // With the defaults, giving "red" the key "2" hands "green" the "1". The new key is stored
    // only after the loop, because the loop still needs the old one. Taking a key nobody holds,
    // such as "q", simply frees the old one.
    for (auto& b : table_)
        if (b.key == key) b.key = table_[*i].key;  // the holder takes the old one (itself: no change)
    table_[*i].key = key;
    return true;
}

bool Bindings::assignPad(std::string_view action, const std::string& pad) {
    auto i = indexOf(action);
    if (!i || !bindablePad(pad)) return false;
    for (auto& b : table_)
        if (b.pad == pad) b.pad = table_[*i].pad;
    table_[*i].pad = pad;
    return true;
}

nlohmann::json Bindings::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (size_t i = 0; i < kCount; ++i) j[kActions[i]] = {{"key", table_[i].key}, {"pad", table_[i].pad}};
    return j;
}

Bindings Bindings::fromJson(const nlohmann::json& stored, bool* damaged) {
    Bindings b;
    auto hurt = [damaged] {
        if (damaged) *damaged = true;
    };
    if (!stored.is_object()) {
        hurt();
        log("settings: the stored controls are not a table; the default controls are used");
        return b;
    }
    // Goes by kActions and not by the stored order, because later entries win: if red and green
    // are both stored with "2", red takes it first, then green takes it back and red ends with
    // "1".
    for (const char* action : kActions) {
        auto it = stored.find(action);
        if (it == stored.end()) continue;  // an older or partial table: this one keeps its default
        if (!it->is_object()) {
            hurt();
            log(std::string("settings: the stored controls of ") + action + " are damaged; its defaults are used");
            continue;
        }
        auto take = [&](const char* field, auto assign) {
            auto f = it->find(field);
            if (f == it->end()) return;
            // A missing field was no damage, but a bad one is. The type test has to come first,
            // since get<std::string> throws on other types; a refused assign leaves the table
            // unchanged.
            if (f->is_string() && assign(f->template get<std::string>())) return;
            hurt();
            log(std::string("settings: the stored ") + field + " of " + action + " is not one it can have (" +
                    describeJson(*f) + "); its default is used");
        };
        take("key", [&](const std::string& k) { return b.assignKey(action, k); });
        take("pad", [&](const std::string& p) { return b.assignPad(action, p); });
    }
    return b;
}

// What has no display name falls through: an unknown pad control is returned whole with its
// prefix, and a longer key name unchanged. A single letter is raised, "q" to "Q".
std::string controlLabel(std::string_view control) {
    if (control.starts_with(Bindings::kPadPrefix)) {
        auto it = padNames().find(control.substr(Bindings::kPadPrefix.size()));
        return it != padNames().end() ? it->second : std::string(control);
    }
    if (auto it = namedKeys().find(control); it != namedKeys().end()) return it->second;
    std::string s(control);
    if (s.size() == 1) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

}  // namespace qh
