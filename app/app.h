#pragma once
// Start-up: prepares everything the scenes share (the settings copied into GameState, the
// current world, sounds, the back key, the game-network sign-in) and hands over to the menu.

#include <memory>

#include "state/gameState.h"
#include "engine/core/input.h"
#include "engine/core/keyFocus.h"

class Save;

namespace qh {

class Analytics;
class Config;
class GameNetwork;
class GameNetworkSignIn;
class Replays;
class Sharing;
namespace ads {
class AdStack;
}

struct AppServices {
    Engine& engine;
    SheetLoader& sheets;
    Save& save;
    const Config& config;
    Analytics& analytics;
    GameNetwork& gamenet;
};

// Said when a sign-in to the game network the player asked for did not work.
inline constexpr const char* kSignInFailed = "Could not sign in to Game Center. Please try again later.";

class App {
public:
    explicit App(AppServices services);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The start-up steps, in order. Ends by going to "menu" (after the sound question on a
    // first start).
    void start();

    GameState gs;
    GameNetworkSignIn* signIn() { return signIn_.get(); }
    // Every game recorded, and the replay being watched.
    Replays& replays() { return *replays_; }

private:
    void loadSettings();
    void startMenuMusic();
    AppServices svc_;
    std::unique_ptr<GameNetworkSignIn> signIn_;
    std::unique_ptr<ads::AdStack> ads_;  // the ad client and what it runs on, made at start-up
    std::unique_ptr<Sharing> sharing_;   // Facebook and Twitter rewards, made at start-up
    std::unique_ptr<Replays> replays_;
    ListenerId backKey_ = 0;
    bool signInAsked_ = false;  // the player asked for a sign-in from the options screen
    std::unique_ptr<KeyFocus> keyFocus_;  // arrows, Tab and Enter over whatever a finger could press
    ListenerId suspend_ = 0;
};

}  // namespace qh
