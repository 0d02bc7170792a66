#include "social/fb.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "state/achiev.h"
#include "progress/cash.h"

namespace qh {

Fb::Fb(GameState& gs, facebook::Connector& connector, FbConfig config)
    : gs_(gs), connector_(connector), config_(std::move(config)) {
    if (config_.imagePath.empty()) config_.imagePath = gs_.resource(kFbImage);
}

void Fb::postScreen() {
    LifeToken alive = life_.token();
    connector_.login(config_.appId, {kFbPermission}, [this, alive](const facebook::Event& e) {
        if (!alive.expired()) onEvent(e);
    });
}

void Fb::onPhoto() {
    connector_.request(kFbPath, "POST",
                       {{"message", message()}, {"source", config_.imagePath, true, "image/png"}});
    // At the sending, whatever the upload then makes of it.
    showAchiev(gs_, "Socializer");
}

void Fb::onEvent(const facebook::Event& e) {
    Alerts& alerts = gs_.svc.engine.alerts;
    if (e.isError) {
        alerts.show("ERROR", e.response, {"OK"}, [](int) {});
        return;
    }
    if (e.type == facebook::Event::Type::Session && e.phase == "login") {
        onPhoto();
        return;
    }
    if (e.type == facebook::Event::Type::Request) {
        alerts.show("Success", "The photo has been uploaded.", {"OK"}, [](int) {});
        pay();
        return;
    }
    if (e.type == facebook::Event::Type::Session && e.phase == "loginFailed") {
        alerts.show("Facebook", kFbSignInFailed, {"OK"}, [](int) {});
        return;
    }
    // A cancelled login: the player simply did not go on.
}

void Fb::pay() {
    if (gs_.fblogged) return;  // a second upload of the same run pays nothing
    gs_.fblogged = true;
    gs_.cash += kFbReward;
    // Into the file before the screen shows it: grains on screen are grains on disk.
    const int cash = gs_.cash;
    if (!gs_.store([cash](nlohmann::json& rec) {
            rec["fblogged"] = true;
            rec["cash"] = cash;
        }))
        log("Facebook reward: settings.json could not be written; the grains stay for this run");
    updateCash(gs_);
}

}  // namespace qh
