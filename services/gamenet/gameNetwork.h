#pragma once

// Our local game network: the stand-in for the phone's game service (Google Play game services
// on Android) on a machine that has none. It signs the player in, keeps the best value of each
// leaderboard ("HighScore" is the one the game uses) and the achievements unlocked, and keeps
// all of it in "gamenet.json" in the documents directory.
//
// Like the real service it answers later: every request's listener is called from an engine
// timer a short delay after the request, on the main thread, never from inside the request
// itself. Answers still due when the network is destroyed are dropped.
//
// Faults for tests and for trying the game's failure paths by hand: the options make the
// initialisation or every login answer with an error (see GameNetworkOptions::fromConfig).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/core/lifetime.h"
#include "engine/core/timers.h"

namespace qh {

class Config;

struct GameNetworkEvent {
    std::string type;  // "init", "login", "setHighScore", "unlockAchievement"
    bool isError = false;
    std::string errorMessage;
};
using GameNetworkListener = std::function<void(const GameNetworkEvent&)>;

struct GameNetworkOptions {
    static constexpr int64_t kDefaultAnswerDelayMs = 50;

    std::filesystem::path documentsDir;
    bool failInit = false;
    bool failLogin = false;
    int64_t answerDelayMs = kDefaultAnswerDelayMs;

    // The gamenet_* keys of the build configuration.
    static GameNetworkOptions fromConfig(const Config& config, std::filesystem::path documentsDir);
};

class GameNetwork {
public:
    static constexpr const char* kFileName = "gamenet.json";
    static constexpr const char* kProvider = "google";      // the only one we stand in for
    static constexpr const char* kHighScore = "HighScore";  // the game's one leaderboard

    // Reads gamenet.json; a damaged one is kept aside as gamenet.json.bad and the network
    // starts empty.
    GameNetwork(Timers& timers, GameNetworkOptions options);
    ~GameNetwork();
    GameNetwork(const GameNetwork&) = delete;
    GameNetwork& operator=(const GameNetwork&) = delete;

    // Answers "init": an error for an unknown provider or when made to fail.
    void init(const std::string& provider, GameNetworkListener listener);
    // Answers "login": an error before a successful init, when made to fail, or when the login
    // was not started by the player and this player has never signed in here (the real service
    // signs in silently only someone it already knows).
    void login(bool userInitiated, GameNetworkListener listener);

    // Keeps the best value per leaderboard. Answers an error when nobody is signed in, and
    // then nothing is kept, as with the real service.
    void setHighScore(const std::string& leaderboard, int64_t value, GameNetworkListener listener = {});
    // Unlocking twice is harmless; the answer is the same success. An error when nobody is
    // signed in.
    void unlockAchievement(const std::string& id, GameNetworkListener listener = {});

    // The service's own screens. Here they are only counted (the game draws its own later);
    // false, and nothing counted, when nobody is signed in.
    bool showLeaderboards();
    bool showAchievements();

    bool initialised() const { return initialised_; }
    bool signedIn() const { return signedIn_; }
    std::optional<int64_t> highScore(const std::string& leaderboard) const;
    bool isUnlocked(const std::string& id) const { return achievements_.count(id) != 0; }
    const std::set<std::string>& unlockedAchievements() const { return achievements_; }
    int leaderboardsShown() const { return leaderboardsShown_; }
    int achievementsShown() const { return achievementsShown_; }

    void setFailInit(bool on) { options_.failInit = on; }
    void setFailLogin(bool on) { options_.failLogin = on; }

    std::filesystem::path statePath() const { return options_.documentsDir / kFileName; }

private:
    Timers& timers_;
    GameNetworkOptions options_;
    // Guards the answer timers: once this is gone, answers still due are dropped.
    Lifetime alive_;

    bool initialised_ = false;
    bool signedIn_ = false;
    // Persisted:
    bool knownPlayer_ = false;  // has signed in here before
    std::map<std::string, int64_t> leaderboards_;
    std::set<std::string> achievements_;
    int leaderboardsShown_ = 0;
    int achievementsShown_ = 0;

    void answer(GameNetworkListener listener, std::string type, std::string error);
    void loadState();
    void saveState() const;
};

}  // namespace qh
