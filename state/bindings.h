#pragma once
// The player's controls: which key and which pad button does each of the game's twelve actions
// (the eight colours, the two power-up slots, pause and the key hints). Stored with the settings
// under "bindings"; the controls page changes it, the game scene and its key hints read it.
//
// A control is named as the input path names it: a keyboard key by its key name ("1", "q",
// "space", "left"...), a pad button by "pad:" and SDL's name for it ("pad:dpup", "pad:a",
// "pad:lefttrigger"...). Every action always has one key and one pad button, and no two actions
// share one: giving an action a control another action holds swaps the two, so a control is
// never lost and the table never ends up with an action nobody can reach.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qh {

struct Binding {
    std::string key;  // a key name
    std::string pad;  // a pad control, "pad:..."
    bool operator==(const Binding&) const = default;
};

class Bindings {
public:
    static constexpr size_t kCount = 12;
    // In the order the controls page lists them; the colours by their names in the world's tints,
    // the left column of buttons first, as the default keys 1 2 3 4 run.
    static constexpr std::array<const char*, kCount> kActions{
        "red", "green", "blue", "white", "cyan", "magenta", "yellow", "black",
        "powerLeft", "powerRight", "pause", "hints"};
    static constexpr std::string_view kPadPrefix = "pad:";

    // What the game has always had: 1 2 3 4 / 7 8 9 0 for the colours, 5 and 6 for the slots, P
    // and H; the d-pad and the face buttons, the triggers, Start and a press of the left stick.
    Bindings();

    const Binding& of(std::string_view action) const;
    // The action a control does, or "" for none. A shoulder button that no action holds does what
    // its trigger does, for pads whose triggers are missing or worn.
    std::string actionOf(std::string_view control) const;

    // Gives the action the key (or pad control); the action that held it takes the action's old
    // one. False, and nothing changes, for an unknown action or a control that cannot be bound.
    bool assignKey(std::string_view action, const std::string& key);
    bool assignPad(std::string_view action, const std::string& pad);
    void reset() { *this = Bindings(); }

    // The keys and pad controls that can be bound. Escape (the back key) and the fullscreen keys
    // never can: the way out of every screen must stay where the player knows it. Nor the pad's
    // Back and Guide buttons, for the same reason.
    static bool bindableKey(std::string_view key);
    static bool bindablePad(std::string_view pad);

    // {"red": {"key": "1", "pad": "pad:dpup"}, ...}
    nlohmann::json toJson() const;
    // Reads a stored table; whatever is missing or damaged (an entry, or one control of it) is
    // the default for that entry alone, with a log line for each damaged one. Entries are taken in
    // the order of kActions, each by the swapping rule, so even a table that gives two actions the
    // same key loads as one where every control is held once.
    // damaged, when given, is set when anything stored had to be replaced (not merely missing).
    static Bindings fromJson(const nlohmann::json& stored, bool* damaged = nullptr);

    bool operator==(const Bindings&) const = default;

private:
    static std::optional<size_t> indexOf(std::string_view action);
    std::array<Binding, kCount> table_;
};

// What a key hint or the controls page shows for a control: "1", "Q", "Space", "Pad A", "D-pad up".
std::string controlLabel(std::string_view control);

}  // namespace qh
