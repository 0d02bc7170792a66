#pragma once

// Signing in to the game network at start-up, as `loggedInStatus` tracks it:
//   0  not signed in       at the start, and again when the initialisation answers an error
//   1  initialised         the initialisation succeeded; a login (started by the player) follows
//   2  signed in           the login succeeded
//   3  login failed        the login answered an error
// Every step is written to the log with the game's own lines. Nothing retries: a failed step
// stays where it is until someone starts the sign-in again (the options screen does).
//
// GameState does not own this; the caller hands in where the status goes.

#include <functional>
#include <memory>

namespace qh {

class GameNetwork;
struct GameNetworkEvent;

class GameNetworkSignIn {
public:
    using StatusSink = std::function<void(int status)>;

    static constexpr int kNotSignedIn = 0;
    static constexpr int kInitialised = 1;
    static constexpr int kSignedIn = 2;
    static constexpr int kLoginFailed = 3;

    GameNetworkSignIn(GameNetwork& network, StatusSink setStatus);
    ~GameNetworkSignIn();
    GameNetworkSignIn(const GameNetworkSignIn&) = delete;
    GameNetworkSignIn& operator=(const GameNetworkSignIn&) = delete;

    // Start-up: status 0, "initialising google play", initialise with the provider "google".
    void start();
    // The options screen: initialise again with the same handler, leaving the status as it is
    // until the network answers.
    void initAgain();

    int status() const;

private:
    struct Shared;
    // The network's answers hold this weakly, so a sign-in that is gone hears nothing.
    std::shared_ptr<Shared> shared_;
};

}  // namespace qh
