#pragma once
// achiev: the game's achievements and its local list of best scores, kept together in one
// record and stored as plain JSON in "achievements.json".
//
// The record is loaded once, by the first menu, and lives for the rest of the run. An
// achievement reaches the file as unlocked the moment it is earned, so a player who leaves
// while its banner is still queued keeps it; in memory it counts as unlocked (no more banners)
// once the game network has answered its report. The achievements view reads the file, so it
// shows what was last written.
//
// Banners: every achievement earned goes into GameState::achievStash and gets a banner that
// slides in at the top-left corner, stays and slides out again, 4.5 s in all. Banners follow
// each other and never overlap; on Android they are built but kept invisible, because the game
// network shows its own, and the queue, the timing and the reports run exactly the same.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/display.h"
#include "state/achievRecord.h"
#include "engine/core/input.h"
#include "engine/core/lifetime.h"

namespace qh {

struct GameState;
class GameNetwork;


// The achievements view is a screen (menus/achievView.h); the record opens it through this face,
// so the record itself sits below every screen.
class AchievPanel {
public:
    virtual ~AchievPanel() = default;
    // Arrows, page keys and the wheel's keys; true when the view took the key.
    virtual bool key(const KeyEvent& e) = 0;
};
// Builds the view over `host`, showing `shown`; onBack runs when its "Back" is tapped.
using AchievPanelMaker =
    std::function<std::unique_ptr<AchievPanel>(Group& host, const AchievRecord& shown, std::function<void()> onBack)>;

// Where banners go while a game is on: into a layer of the game scene (under the foxes' rows, so
// no banner ever hides a colour), at a place that covers no control, at a smaller size. There
// the banner fades in and out where it stands instead of sliding over the top-left corner, where
// the pause button is. Without a host, or once its layer is gone, banners take the overlay's
// top-left corner as always.
struct BannerHost {
    std::weak_ptr<Group> layer;
    double x = 0, y = 0;  // the top centre of the board (its top right corner with `fromRight`)
    double scale = 1;
    bool fromRight = false;
};

class Achiev {
public:
    static constexpr const char* kFile = "achievements.json";
    static constexpr size_t kMaxScores = kMaxScoreEntries;

    // The banner's path, from the real screen's top-left corner: in along y = -40 from wholly
    // off the screen to x = 70, a stay, and out to wholly off again. (On the content area's own
    // corner a wide window would show it pop up in the middle of the screen, and lie on what
    // the scene shows at its top.)
    static constexpr int64_t kSlideMs = 1000, kStayMs = 2500;
    static constexpr int64_t kBannerMs = kSlideMs + kStayMs + kSlideMs;
    static constexpr double kBannerY = -40, kBannerAtX = 70;
    // After the view's "Back", its flag stays up this long, so the tap that closed it cannot
    // also land on the button of the scene below.
    static constexpr int64_t kViewFlagMs = 100;
    // The view switches the activity indicator off again this long after it opened.
    static constexpr int64_t kIndicatorAgainMs = 2000;

    // Loading: reads "achievements.json" and sorts its scores, or writes the initial record
    // when there is no usable file (a damaged one is kept aside first). Then switches the
    // activity indicator off.
    Achiev(GameState& gs, GameNetwork& net, DateSource today = localDate);
    ~Achiev();
    Achiev(const Achiev&) = delete;
    Achiev& operator=(const Achiev&) = delete;

    // The live score list, highest first. Read it, do not keep it.
    const std::vector<ScoreEntry>& getScore() const { return record_.scores; }
    // Files a finished game's score with today's date, keeps the six best and submits it to
    // the leaderboard. Nothing is written here; saveAll() does that.
    void addScore(int64_t score);
    // The same for a score given as text; false (and nothing filed) unless it is all digits.
    bool addScore(std::string_view digits);
    // Files the score of the finished game `gameId` with its date, as addScore does, unless
    // that game is filed already, and writes the record.
    void fileGame(const std::string& gameId, int64_t score, const std::string& date);
    std::string today() const { return today_(); }

    // Writes the whole record. False when the file could not be written.
    bool saveAll();
    // Locks every achievement again (earned ones too) and writes the record.
    bool resetAll();
    // Unlocks every achievement, in memory only.
    void unlockAll();

    // Queues the achievement of that key for its banner, unless it is unlocked already, and
    // shows the head of the queue if no banner is on screen. A key the record lacks queues
    // nothing, like showAchiev() with no key, which only tries the head.
    void showAchiev(std::string_view key);
    void showAchiev();
    // Shows one banner, for the queue's head; waits while another is up, skips what has been
    // unlocked meanwhile.
    void onShow(const std::string& key);

    // Opens the achievements view over the scene of that name, as the file last stored it.
    // The caller switched the activity indicator on; this switches it off. False when the view
    // is already open (or just closed) or there is no such scene on screen.
    bool showView(const std::string& sceneName, const AchievPanelMaker& make);

    const AchievRecord& record() const { return record_; }
    const Achievement* find(std::string_view key) const;
    bool bannerOnScreen() const { return bannerOn_; }
    void setBannerHost(BannerHost host) { host_ = std::move(host); }
    // The banner on screen, if any: for looking at it.
    GroupPtr banner() const { return banner_.lock(); }
    AchievPanel* panel() const { return view_.get(); }
    GameState& state() const { return gs_; }

private:
    void load();
    // A game over writes its score into "settings.json" together with its pay; when the
    // achievements file did not get it (the game ended in between), it is filed now.
    void fileUnfiledGame();
    void finishBanner(const std::string& key);
    void closeView();

    GameState& gs_;
    GameNetwork& net_;
    DateSource today_;
    AchievRecord record_;
    // Earned in this run and already in the file as unlocked, whether or not the game network
    // has answered.
    std::set<std::string, std::less<>> earned_;
    bool bannerOn_ = false;
    std::weak_ptr<Group> banner_;  // the overlay (or the host's layer) owns it
    BannerHost host_;
    std::unique_ptr<AchievPanel> view_;
    ListenerId backKey_ = 0;
    // Guards the timers and the game network's answers: none of them reaches a freed record.
    Lifetime alive_;
};

// Loads the component the first time it is asked for (the first menu) and hands out the same
// one for the rest of the run.
Achiev& loadAchiev(GameState& gs, GameNetwork& net, DateSource today = localDate);

// The operations as the scenes call them. Before loadAchiev() has run they do nothing, answer an
// empty list or false.
void showAchiev(GameState& gs, std::string_view key);
void addScore(GameState& gs, int64_t score);
// Game over's filing: see Achiev::fileGame.
void fileGame(GameState& gs, const std::string& gameId, int64_t score, const std::string& date);
// Today as the score list dates it (the component's source when it is loaded).
std::string scoreDate(const GameState& gs);
const std::vector<ScoreEntry>& getScore(const GameState& gs);
bool saveAll(GameState& gs);
bool resetAll(GameState& gs);
void unlockAll(GameState& gs);
// The game scene's place for banners while it is on; a default BannerHost gives the overlay back.
void setBannerHost(GameState& gs, BannerHost host);

}  // namespace qh
