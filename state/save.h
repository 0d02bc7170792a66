#pragma once

// The settings store: one record per file in the documents directory.
//
// saveTable/loadTable keep the record as Base64 of its JSON text ("settings.json");
// saveTable1/loadTable1 keep the plain JSON text ("achievements.json"). Nothing is cached:
// every load reads the file and every save rewrites it whole.
//
// A save never damages what is on disk: the text goes to a temporary file in the same folder,
// is flushed to the device and then renamed over the old file, so a crash or a full disk
// leaves either the old file or the new one. No operation throws.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

class Save {
public:
    explicit Save(std::filesystem::path documentsDir);

    // True when the file was written and is in place; false leaves the old file as it was.
    bool saveTable(const nlohmann::json& record, const std::string& fileName);
    // Nothing when the file is missing, unreadable, not Base64 or not a JSON record. Values
    // nested deeper than the JSON bound are left out of what loads (see wasTrimmed).
    std::optional<nlohmann::json> loadTable(const std::string& fileName);

    bool saveTable1(const nlohmann::json& record, const std::string& fileName);
    std::optional<nlohmann::json> loadTable1(const std::string& fileName);

    // Moves a file that did not load (or loaded only in part) aside under a name of its own
    // (see qh::keepAside), so a file about to be overwritten with fresh data is not lost. False
    // when there is no such file or it could not be moved.
    bool keepAside(const std::string& fileName);

    // True when the last load of that file left out parts nested too deep: what loaded is not
    // all the file held, so the file should be kept aside before it is written again.
    bool wasTrimmed(const std::string& fileName) const { return trimmed_.count(fileName) > 0; }

    const std::filesystem::path& documentsDir() const { return dir_; }

    // While a replay is watched nothing it does may reach the player's files: every save and
    // keep-aside is refused (the files stay as they are) until this is lifted.
    void setReplaying(bool on) { replaying_ = on; }
    bool replaying() const { return replaying_; }

    // True while the last save of that file through this store failed: the file on disk is
    // behind what the game holds, so a write-back must not build on it.
    bool isBehind(const std::string& fileName) const { return behind_.count(fileName) > 0; }

private:
    std::filesystem::path dir_;
    std::set<std::string> behind_;
    std::set<std::string> trimmed_;
    bool replaying_ = false;

    bool writeAtomically(const std::string& fileName, const std::string& content);
    std::optional<std::string> readWhole(const std::string& fileName);
    std::optional<nlohmann::json> decode(const std::string& text, const std::string& fileName);
};
