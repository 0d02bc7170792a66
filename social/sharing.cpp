/*
 * Builds both reward flows from the configuration, each with its own sign-in pop-up but one shared
 * HTTP client, and exposes them as callbacks.
 */
#include "social/sharing.h"

namespace qh {

std::string twitterPageMarker(const std::string& apiBase) {
    std::string host = apiBase;
    if (const std::size_t scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
    // The scheme must be gone by now, or this slash would be the one in "://" and leave only
    // "https:".
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) host.erase(slash);
    if (host.rfind("api.", 0) == 0) host.erase(0, 4);
    // An empty marker would be found in every address.
    return host.empty() ? std::string("twitter") : host;
}

namespace {

TwitterService twitterService(const Config& config) {
    TwitterService s;
    s.baseUrl = config.twitterApiBase();
    s.pageMarker = twitterPageMarker(s.baseUrl);
    return s;
}

facebook::Service facebookService(const Config& config) {
    facebook::Service s;
    s.dialogBase = config.facebookDialogBase();
    s.graphBase = config.facebookGraphBase();
    s.redirectUrl = config.facebookRedirectUrl();
    return s;
}

}  // namespace

// Members are built in the header's order: http and each pop-up must stay declared before the
// client that receives them.
Sharing::Sharing(Engine& engine, GameState& gs, const Config& config)
    : twitterPopup(engine, config.twitterCallbackUrl()),
      twitter(engine, twitterPopup, http, twitterService(config)),
      tw(gs, twitter,
         TwConfig{config.twitterConsumerKey(), config.twitterConsumerSecret(), config.twitterCallbackUrl(),
                  config.storeLink()}),
      facebookPopup(engine, config.facebookRedirectUrl()),
      facebook(engine, facebookPopup, http, facebookService(config)),
      fb(gs, facebook, FbConfig{config.facebookAppId(), config.storeLink(), {}}) {}

SocialHooks Sharing::hooks() {
    // Both callbacks hold this object's address, so it must outlive them.
    return SocialHooks{[this] { fb.postScreen(); }, [this] { tw.postTo(); }};
}

}  // namespace qh
