/*
 * Plays a game service locally: a request changes the in-memory record at once, while its outcome
 * reaches the listener later through a timer. The constructor loads the stored record, and a
 * change to a persisted field writes the whole record back before the answer is queued. Calls
 * build on one another: a successful init opens the way to login, and a successful login to
 * scores, achievements and the counted screens. Those two steps are not stored, so a new object
 * has to go through them again. An empty error string stands for success until answer() turns it
 * into an event.
 */
#include "services/gamenet/gameNetwork.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/boundedJson.h"
#include "engine/core/log.h"
#include "services/config/config.h"
#include "services/files/atomicFile.h"

namespace qh {

using nlohmann::json;

namespace {

// The stored record: {"knownPlayer": bool, "leaderboards": {name: best}, "achievements": [id]}.
// Every field may be missing; a field of the wrong kind makes the whole file damaged, because
// guessing at half a record could hand the player someone else's scores.
struct StoredState {
    bool knownPlayer = false;
    std::map<std::string, int64_t> leaderboards;
    std::set<std::string> achievements;
};

// Checks and copies field by field into a fresh state, so the caller gets a complete record or
// nothing. A missing field keeps its default; text whose root is not an object gives nothing.
std::optional<StoredState> decode(const std::string& text) {
    const json root = parseBoundedJson(text).value;
    if (!root.is_object()) return std::nullopt;
    StoredState s;
    if (const auto it = root.find("knownPlayer"); it != root.end()) {
        if (!it->is_boolean()) return std::nullopt;
        s.knownPlayer = it->get<bool>();
    }
    if (const auto it = root.find("leaderboards"); it != root.end()) {
        if (!it->is_object()) return std::nullopt;
        for (const auto& [name, value] : it->items()) {
            // A number with a fraction or exponent, such as 12.0, is held as floating point and
            // refused here.
            if (!value.is_number_integer()) return std::nullopt;
            // The JSON library holds large positive integers as unsigned. 9223372036854775807
            // still fits and passes; 9223372036854775808 would turn negative in the conversion
            // below, so it is refused.
            if (value.is_number_unsigned() &&
                value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return std::nullopt;
            s.leaderboards[name] = value.get<int64_t>();
        }
    }
    if (const auto it = root.find("achievements"); it != root.end()) {
        if (!it->is_array()) return std::nullopt;
        for (const auto& id : *it) {
            if (!id.is_string()) return std::nullopt;
            s.achievements.insert(id.get<std::string>());
        }
    }
    return s;
}

}  // namespace

GameNetworkOptions GameNetworkOptions::fromConfig(const Config& config, std::filesystem::path documentsDir) {
    GameNetworkOptions o;
    o.documentsDir = std::move(documentsDir);
    o.failInit = config.gameNetworkFailInit();
    o.failLogin = config.gameNetworkFailLogin();
    o.answerDelayMs = config.gameNetworkAnswerDelayMs();
    return o;
}

GameNetwork::GameNetwork(Timers& timers, GameNetworkOptions options) : timers_(timers), options_(std::move(options)) {
    // A negative delay would make an answer due before its request; the answer is always later.
    options_.answerDelayMs = std::max<int64_t>(options_.answerDelayMs, 1);
    loadState();
}

GameNetwork::~GameNetwork() = default;

// An error leaves initialised_ as it was, so a failed repeat does not undo an earlier success.
void GameNetwork::init(const std::string& provider, GameNetworkListener listener) {
    std::string error;
    if (provider != kProvider)
        error = "unknown provider \"" + provider + "\"";
    else if (options_.failInit)
        error = "initialisation failed";
    else
        initialised_ = true;
    answer(std::move(listener), "init", std::move(error));
}

// The checks run in order and the first that applies names the error. A failed login leaves
// signedIn_ unchanged.
void GameNetwork::login(bool userInitiated, GameNetworkListener listener) {
    std::string error;
    if (!initialised_)
        error = "not initialised";
    else if (options_.failLogin)
        error = "login failed";
    else if (!userInitiated && !knownPlayer_)
        error = "the player has not signed in here before";
    if (error.empty()) {
        signedIn_ = true;
        // Only the first successful login changes the persisted flag, so later ones need no write.
        if (!knownPlayer_) {
            knownPlayer_ = true;
            saveState();
        }
    }
    answer(std::move(listener), "login", std::move(error));
}

void GameNetwork::setHighScore(const std::string& leaderboard, int64_t value, GameNetworkListener listener) {
    std::string error;
    if (!signedIn_) {
        error = "not signed in";
    } else {
        const auto it = leaderboards_.find(leaderboard);
        // The first value is kept whatever it is, even zero or negative. After that only a
        // strictly greater one counts: with 500 stored, 500 writes nothing and 501 replaces it and
        // saves.
        if (it == leaderboards_.end() || value > it->second) {
            leaderboards_[leaderboard] = value;
            saveState();
        }
    }
    answer(std::move(listener), "setHighScore", std::move(error));
}

// insert() reports whether the id was new, so a repeated unlock skips the save and still answers
// success.
void GameNetwork::unlockAchievement(const std::string& id, GameNetworkListener listener) {
    std::string error;
    if (!signedIn_)
        error = "not signed in";
    else if (achievements_.insert(id).second)
        saveState();
    answer(std::move(listener), "unlockAchievement", std::move(error));
}

bool GameNetwork::showLeaderboards() {
    if (!signedIn_) return false;
    ++leaderboardsShown_;
    return true;
}

bool GameNetwork::showAchievements() {
    if (!signedIn_) return false;
    ++achievementsShown_;
    return true;
}

// Needs no sign-in: it reads the loaded record, and sees a new best as soon as setHighScore
// returns.
std::optional<int64_t> GameNetwork::highScore(const std::string& leaderboard) const {
    const auto it = leaderboards_.find(leaderboard);
    if (it == leaderboards_.end()) return std::nullopt;
    return it->second;
}

void GameNetwork::answer(GameNetworkListener listener, std::string type, std::string error) {
    if (!listener) return;
    // Braced initialisers are evaluated left to right, so the error flag is read before the string
    // is moved away.
    GameNetworkEvent event{std::move(type), !error.empty(), std::move(error)};
    // The callback owns its listener and event, since the request's arguments are gone by the time
    // it runs.
    timers_.performWithDelay(
        options_.answerDelayMs,
        [listener = std::move(listener), event = std::move(event)](const TimerEvent&) { listener(event); }, 1,
        alive_.token());
}

void GameNetwork::loadState() {
    const std::filesystem::path path = statePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;  // nobody has played here yet
    const auto text = readWholeFile(path);
    const auto state = text ? decode(*text) : std::nullopt;
    if (!state) {
        log("game network: " + path.string() + " is damaged, starting with no scores or achievements");
        keepAside(path);
        return;
    }
    // Assigned only after the whole file decoded, so a refused record leaves the members at their
    // empty defaults.
    knownPlayer_ = state->knownPlayer;
    leaderboards_ = state->leaderboards;
    achievements_ = state->achievements;
}

void GameNetwork::saveState() const {
    json root = json::object();
    root["knownPlayer"] = knownPlayer_;
    root["leaderboards"] = json::object();
    for (const auto& [name, best] : leaderboards_) root["leaderboards"][name] = best;
    root["achievements"] = json::array();
    for (const auto& id : achievements_) root["achievements"].push_back(id);
    try {
        // dump() runs before the writer is called, so text it cannot encode throws while the file
        // is still untouched.
        writeFileAtomically(statePath(), root.dump(2) + "\n");
    } catch (const json::exception& e) {
        // Only an id or leaderboard name that is not UTF-8 gets here; the old file stays.
        log(std::string("game network: not saving ") + statePath().string() + ": " + e.what());
    }
}

}  // namespace qh
