// The settings loader as start-up runs it: "settings.json" read from disk, Base64 then JSON,
// the typed record, and the copy into GameState. Every input is tried twice: as the file's
// bytes (the Base64 layer meets junk) and Base64-wrapped (the JSON and the typed reader meet
// junk), so the seeds can be plain JSON records.
//
// Besides not crashing, a record that loads must survive the game's own use of it:
// - saved and loaded again it is the same record, and saving that gives the same file;
// - a write-back of one field (unlocking a world) leaves every other stored field as it was.

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/gameState.h"
#include "state/settings.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "engine/core/nullAudio.h"
#include "tests/support/fakeSystem.h"
#include "engine/core/sheets.h"
#include "fuzzSupport.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class NoSheets : public qh::SheetLoader {
public:
    qh::SheetPtr loadSheet(const std::string&, const std::string&) override { return nullptr; }
    qh::SheetPtr loadImage(const std::string&) override { return nullptr; }
};

struct World {
    fs::path docs = qh::fuzz::documentsDir("settings");
    qh::NullAudio audio;
    qh::FakeSystem system;
    qh::Engine engine{audio, system, 1};
    NoSheets sheets;
    Save save{docs};
    qh::GameState gs{qh::GameServices{engine, sheets, save}};
};

World& world() {
    static World* w = new World;  // lives for the process; the fuzzer never returns from main
    return *w;
}

std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// The store writes an empty map as [] (its records come from an encoder that cannot tell them
// apart), so stored JSON is compared in that form.
json emptyAsArray(const json& v) {
    if (v.is_object()) {
        if (v.empty()) return json::array();
        json out = json::object();
        for (const auto& [k, item] : v.items()) out[k] = emptyAsArray(item);
        return out;
    }
    if (v.is_array()) {
        json out = json::array();
        for (const auto& item : v) out.push_back(emptyAsArray(item));
        return out;
    }
    return v;
}

// facebook is read by nothing and an empty map in it is stored as [], so it is compared through
// the saved file below rather than as a value.
Settings withoutFacebook(Settings s) {
    s.facebook = json::object();
    return s;
}

void tryFile(World& w, std::string_view content) {
    const fs::path file = w.docs / settingsFile;
    qh::fuzz::writeFile(file, content);
    std::optional<Settings> loaded;
    if (auto record = w.save.loadTable(settingsFile)) loaded = settingsFromJson(*record);
    if (!loaded) return;

    // The copy start-up makes, and what the scenes then ask of it.
    qh::GameState& gs = w.gs;
    static_cast<Settings&>(gs) = *loaded;
    if (!gs.gamestyle) gs.gamestyle = 1;
    qh::fuzz::check(*gs.gamestyle >= 1 && *gs.gamestyle <= 4, "gamestyle outside 1..4 after loading");
    qh::fuzz::check(gs.soundVolume >= 0 && gs.soundVolume <= 1 && gs.musicVolume >= 0 && gs.musicVolume <= 1,
                    "a volume outside 0..1 after loading");
    for (const auto& [id, p] : gs.powers) qh::fuzz::check(p.level >= 1 && p.level <= 9, "a power level outside 1..9");
    qh::fuzz::check(gs.IsUnlocked(1) && !gs.IsUnlocked(0) && !gs.IsUnlocked(5), "IsUnlocked outside 1..4");
    (void)qh::worldStyle(*gs.gamestyle);
    (void)qh::worldTints(*gs.gamestyle);
    gs.restart();

    // Saved and loaded again: the same record, and the same file once more.
    const std::string firstName = "roundtrip1.json", secondName = "roundtrip2.json";
    qh::fuzz::check(w.save.saveTable(toJson(*loaded), firstName), "a loaded record could not be saved");
    const auto again = w.save.loadTable(firstName);
    qh::fuzz::check(again.has_value(), "a saved record does not load");
    const auto reread = settingsFromJson(*again);
    qh::fuzz::check(reread.has_value(), "a saved record does not read as settings");
    qh::fuzz::check(withoutFacebook(*reread) == withoutFacebook(*loaded), "settings changed on a save and a load");
    qh::fuzz::check(w.save.saveTable(toJson(*reread), secondName), "a reloaded record could not be saved");
    qh::fuzz::check(qh::fuzz::readFile(w.docs / firstName) == qh::fuzz::readFile(w.docs / secondName),
                    "saving a reloaded record gives another file");

    // One field written back: only that field changes in the file.
    const auto before = w.save.loadTable(settingsFile);
    gs.unlockWorld(3);
    const auto after = w.save.loadTable(settingsFile);
    qh::fuzz::check(after.has_value(), "settings.json does not load after a write-back");
    const auto afterSettings = settingsFromJson(*after);
    qh::fuzz::check(afterSettings.has_value(), "settings.json does not read as settings after a write-back");
    Settings expected = *loaded;
    expected.worlds = gs.worlds;
    qh::fuzz::check(withoutFacebook(*afterSettings) == withoutFacebook(expected),
                    "a write-back of worlds changed another field");
    json a = *after, b = before->is_object() ? *before : json::object();
    a.erase("worlds");
    b.erase("worlds");
    qh::fuzz::check(emptyAsArray(a) == emptyAsArray(b), "a write-back of worlds changed other stored keys");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qh::fuzz::quietLogs();
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return -1;
    World& w = world();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tryFile(w, bytes);
    tryFile(w, base64(bytes));
    return 0;
}
