/*
 * Drives the network through init and then login, reporting each status change to the caller's
 * sink. The second request is made from inside the first one's answer, so login is never asked for
 * before init has succeeded. Status, sink and network reference sit in one shared block that the
 * pending callbacks reach weakly.
 */
#include "services/gamenet/gameNetworkSignIn.h"

#include <utility>

#include "engine/core/log.h"
#include "services/gamenet/gameNetwork.h"

namespace qh {

struct GameNetworkSignIn::Shared {
    GameNetwork& network;
    StatusSink sink;
    int status = kNotSignedIn;

    // Stored before the sink is called, so a sink that asks for the status sees the new one.
    void set(int s) {
        status = s;
        if (sink) sink(s);
    }
};

GameNetworkSignIn::GameNetworkSignIn(GameNetwork& network, StatusSink setStatus)
    : shared_(std::make_shared<Shared>(Shared{network, std::move(setStatus)})) {}

GameNetworkSignIn::~GameNetworkSignIn() = default;

int GameNetworkSignIn::status() const { return shared_->status; }

void GameNetworkSignIn::start() {
    shared_->set(kNotSignedIn);
    log("initialising google play");
    initAgain();
}

void GameNetworkSignIn::initAgain() {
    std::weak_ptr<Shared> weak = shared_;
    shared_->network.init(GameNetwork::kProvider, [weak](const GameNetworkEvent& initEvent) {
        // The strong reference keeps the block alive until this callback ends, even if the sink
        // destroys the sign-in.
        const auto self = weak.lock();
        if (!self) return;
        if (initEvent.isError) {
            self->set(kNotSignedIn);
            log("initCallback error: Google play initialised");
            return;
        }
        self->set(kInitialised);
        log("initCallback: Google play initialised, calling login");
        // As a player-started login it also works for someone who has never signed in here.
        self->network.login(/*userInitiated=*/true, [weak](const GameNetworkEvent& loginEvent) {
            const auto me = weak.lock();
            if (!me) return;
            if (loginEvent.isError) {
                me->set(kLoginFailed);
                log("google play login failed");
            } else {
                me->set(kSignedIn);
                log("google play logged in ok");
            }
        });
    });
}

}  // namespace qh
