/*
 * Turns a read-only look at the game into JSON text and hands it to the atomic file writer.
 * writeReport() settles the path first, so a failure there returns before reportJson() counts
 * anything.
 */
#include "app/report.h"

#include <filesystem>

#include "state/gameState.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/bear.h"
#include "game/skunk.h"
#include "services/files/atomicFile.h"

namespace qh {

nlohmann::json reportJson(const GameState& gs) {
    const Engine& engine = gs.svc.engine;
    // What is on the field: a bear or a skunk that left it may still be listed.
    int skunks = 0, bears = 0, bearSlots = 0;
    for (const auto& s : gs.skunks)
        if (s && s->img.lock()) ++skunks;
    for (const auto& b : gs.bears)
        if (b && b->hasDisplay()) {
            // Taken only while the count is still zero, so it belongs to the first bear on
            // display: sizes 4 and 6 give bearSlots 4 and bears 2.
            if (!bears) bearSlots = b->size;
            ++bears;
        }
    // An unset gamestyle is reported as 1. Gooses and guard hens are plain list sizes, with no
    // display test as above. The library's default object sorts its keys, so the dumped order
    // differs from this one.
    return nlohmann::json{{"scene", engine.scenes.current()},
                          {"gameTimeMs", engine.now()},
                          {"score", gs.score},
                          {"lifes", gs.lifes},
                          {"waveCount", gs.waveCount},
                          {"fcounter2", gs.fcounter2},
                          {"bcounter", gs.bcounter},
                          {"scounter", gs.scounter},
                          {"cash", gs.cash},
                          {"gamestyle", gs.gamestyle.value_or(1)},
                          {"skunks", skunks},
                          {"bears", bears},
                          {"bearSlots", bearSlots},
                          {"gooses", gs.gooses.size()},
                          {"guardHens", gs.megaChickenT.size()},
                          {"isBulletTime", gs.isBulletTime},
                          {"frenzyMode", gs.frenzyMode}};
}

bool writeReport(const GameState& gs, const std::string& file) {
    if (file.empty()) return false;
    std::error_code ec;
    // A relative name is resolved against the working directory; passing ec makes a failure come
    // back as a code, not an exception.
    const std::filesystem::path target = std::filesystem::absolute(file, ec);
    if (ec) {
        log("report: cannot place " + file);
        return false;
    }
    // writeFileAtomically says itself what went wrong.
    return writeFileAtomically(target, reportJson(gs).dump(2) + "\n");
}

}  // namespace qh
