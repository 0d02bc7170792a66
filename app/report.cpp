#include "app/report.h"

#include <filesystem>

#include "app/GameState.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "services/files/AtomicFile.h"

namespace qh {

nlohmann::json reportJson(const GameState& gs) {
    const Engine& engine = gs.svc.engine;
    return nlohmann::json{{"scene", engine.scenes.current()},
                          {"gameTimeMs", engine.now()},
                          {"score", gs.score},
                          {"lifes", gs.lifes},
                          {"waveCount", gs.waveCount},
                          {"fcounter2", gs.fcounter2},
                          {"bcounter", gs.bcounter},
                          {"scounter", gs.scounter},
                          {"cash", gs.cash},
                          {"gamestyle", gs.gamestyle.value_or(1)}};
}

bool writeReport(const GameState& gs, const std::string& file) {
    if (file.empty()) return false;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::absolute(file, ec);
    if (ec) {
        log("report: cannot place " + file);
        return false;
    }
    // writeFileAtomically says itself what went wrong.
    return writeFileAtomically(target, reportJson(gs).dump(2) + "\n");
}

}  // namespace qh
