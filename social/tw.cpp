/*
 * Posts one of several prepared texts through the Twitter client and pays grains for it once.
 * postTo() sends the request with a callback for each outcome, and only success leads to the
 * payment. Two saved flags guard this: twitted stops a further post, tw a further payment.
 */
#include "social/tw.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "progress/cash.h"

namespace qh {

Tw::Tw(GameState& gs, TwitterFacade& client, TwConfig config) : TF(client), gs_(gs), config_(std::move(config)) {}

std::string Tw::message(int n) const {
    // n counts from 1, so 3 reads index 2; 0 or a number past the end takes the first text.
    if (n < 1 || n > static_cast<int>(komunikaty.size())) n = 1;
    std::string text = komunikaty[static_cast<size_t>(n - 1)] + config_.storeLink;
    if (n == 3) text += " ";
    return text;
}

std::string Tw::losuj() {
    // Which words go out changes nothing in a game: the cosmetic generator draws them.
    return message(gs_.svc.engine.cosmetic.random(1, static_cast<int>(komunikaty.size())));
}

void Tw::postTo() {
    TF.init(config_.consumerKey, config_.consumerSecret, config_.callbackUrl);
    // A missing twitted counts as not yet posted, so a record holding only tw can post again but
    // earns nothing.
    if (gs_.twitted.value_or(false)) {
        gs_.svc.engine.alerts.show("Ooops!", "It looks like you are already logged in.", {"OK"}, [](int) {});
        return;
    }
    // The token lets a callback that comes after this object's end leave its members alone.
    LifeToken alive = life_.token();
    TwitterRequest r;
    r.message = losuj();
    r.onSuccess = [this, alive] {
        if (!alive.expired()) onSuccess();
    };
    r.onUserCancel = [] { log("Twitter: the player did not authorize the game; nothing posted"); };
    r.onFail = [this, alive] {
        log("Twitter: the tweet did not go out");
        if (!alive.expired()) gs_.svc.engine.alerts.show("Twitter", kTwFailed, {"OK"}, [](int) {});
    };
    r.onBusy = [] { log("Twitter: still busy with the last request"); };
    TF.tweet(r);
}

void Tw::onSuccess() {
    // Paid once: a record that says so (tw) wins over a missing twitted.
    if (gs_.tw) return;
    // The flags change in memory before the write, so a failed write still cannot bring a second
    // payment in this run.
    gs_.twitted = true;
    gs_.cash += kTwReward;
    gs_.tw = true;
    const int cash = gs_.cash;
    if (!gs_.store([cash](nlohmann::json& rec) {
            rec["twitted"] = true;
            rec["cash"] = cash;
            rec["tw"] = true;
        }))
        log("Twitter reward: settings.json could not be written; the grains stay for this run");
    updateCash(gs_);
}

}  // namespace qh
