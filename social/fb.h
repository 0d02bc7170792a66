#pragma once
// fb: posting the game's picture with a challenge to the player's Facebook photos, for 100
// grains the first time it works. The free-grains screen's Facebook card starts it. Everything
// it decides lies in the order of the connector's calls and in what it makes of their events:
// an error shows "ERROR" with the connector's words, a login sends the photo (and hands out
// Socializer at once), an upload that went through shows "Success" and pays once.

#include <memory>
#include <string>

#include "state/gameState.h"
#include "services/facebook/facebookConnector.h"
#include "engine/core/lifetime.h"

namespace qh {

struct FbConfig {
    std::string appId;      // the game's application id, 15 digits
    std::string storeLink;  // appended to the message
    std::string imagePath;  // the picture to post; empty: "Icon-72@2x.png" of the resources
};

inline constexpr const char* kFbPermission = "publish_stream";
inline constexpr const char* kFbPath = "me/photos";
inline constexpr const char* kFbMessage = "Quillhaven : Yardwatch ! Can you beat my high score? ";
inline constexpr const char* kFbImage = "Icon-72@2x.png";
inline constexpr int kFbReward = 100;
// A sign-in that came back without working and without the service's own words.
inline constexpr const char* kFbSignInFailed = "The sign-in to Facebook did not work. Nothing was posted.";

class Fb {
public:
    Fb(GameState& gs, facebook::Connector& connector, FbConfig config);
    Fb(const Fb&) = delete;
    Fb& operator=(const Fb&) = delete;

    // Starts the whole flow and returns at once.
    void postScreen();
    // Sends the post; the flow calls it once the player is logged in.
    void onPhoto();

    std::string message() const { return kFbMessage + config_.storeLink; }

private:
    void onEvent(const facebook::Event& e);
    void pay();

    GameState& gs_;
    facebook::Connector& connector_;
    FbConfig config_;
    Lifetime life_;
};

}  // namespace qh
