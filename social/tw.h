#pragma once
// tw: one promotional tweet from the player's account, for 100 grains the first time. The
// free-grains screen's Twitter card calls postTo(); the Twitter client (TF) authorizes the
// game on the first use and posts. A player who has tweeted already gets the same "Ooops!"
// as on the Facebook card and nothing is posted.

#include <array>
#include <memory>
#include <string>

#include "state/gameState.h"
#include "social/twitterFacade.h"
#include "engine/core/lifetime.h"

namespace qh {

struct TwConfig {
    std::string consumerKey;
    std::string consumerSecret;
    std::string callbackUrl;
    std::string storeLink;  // ends every message
};

inline constexpr int kTwReward = 100;
// The tweet did not go out: the service or the browser could not be reached, or it refused.
inline constexpr const char* kTwFailed = "Could not post to Twitter. Nothing was sent; please try again later.";

// The six messages, without the store link that follows each.
inline constexpr std::array<const char*, 6> komunikaty{
    "Check out this #cool #arcade #game for #ios #iphone @Quillhaven #awesome DL HERE: ",
    "Do you like #arcade #games? @Quillhaven is the #best CHECK: ",
    "#crazy #game for #iphone #ipad download from #iTunes #AppStore : ",
    "The #best #arcade game ever #download for #iPhone @Quillhaven ",
    "Dude, check it out! This #game is #awesome #iOS #iphone @Quillhaven ",
    "Wow! #gr8 #arcade #game #crazy #ios #iphone #ipad ",
};

class Tw {
public:
    Tw(GameState& gs, TwitterFacade& client, TwConfig config);
    Tw(const Tw&) = delete;
    Tw& operator=(const Tw&) = delete;

    void postTo();
    // One of the six messages, link included, drawn uniformly.
    std::string losuj();
    // Message n (1 to 6) with the link.
    std::string message(int n) const;

    TwitterFacade& TF;

private:
    void onSuccess();

    GameState& gs_;
    TwConfig config_;
    Lifetime life_;
};

}  // namespace qh
