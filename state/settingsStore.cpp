// The write-back of "settings.json": the one place the stored settings meet the save folder.
#include <iostream>

#include "state/save.h"
#include "state/settings.h"

using nlohmann::json;

namespace {

void logLine(const std::string& line) { std::cerr << line << '\n'; }

}  // namespace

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
            if (isSettingsRecord(currentRecord)) {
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
