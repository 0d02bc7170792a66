#pragma once
// Everything the two social rewards need for a run, made from the build configuration: the
// HTTP client, a web pop-up for each service's sign-in (the system browser, with the return
// caught on this machine), the Twitter client and tw, our Facebook connector and fb. The
// application keeps one for the whole run and hands its hooks to the free-grains screen.

#include "state/gameState.h"
#include "progress/sliderScene.h"
#include "services/config/config.h"
#include "services/facebook/facebookConnector.h"
#include "services/http/httpClient.h"
#include "services/web/desktopWebPopup.h"
#include "social/fb.h"
#include "social/tw.h"
#include "social/twitterFacade.h"

namespace qh {

// The text every address of the service's own pages holds: its host (and port), without a
// leading "api." ("https://api.twitter.com" -> "twitter.com", "http://localhost:8781" ->
// "localhost:8781"). An address without it has left the service.
std::string twitterPageMarker(const std::string& apiBase);

class Sharing {
public:
    Sharing(Engine& engine, GameState& gs, const Config& config);
    Sharing(const Sharing&) = delete;
    Sharing& operator=(const Sharing&) = delete;

    SocialHooks hooks();

    http::HttpClient http;
    web::DesktopWebPopup twitterPopup;
    TwitterFacade twitter;
    Tw tw;
    web::DesktopWebPopup facebookPopup;
    facebook::Connector facebook;
    Fb fb;
};

}  // namespace qh
