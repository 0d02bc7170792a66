#pragma once
// replays: every game is recorded while it is played and kept as a file in the documents folder
// when it ends; any kept game (or a file from the command line) can be watched again.
//
// Recording. When a game is built the recorder takes the generators' state, the stored values,
// the world and the screen, then keeps every input the engine takes in until the game
// hands over (state/replay.h has the file). The link between a score and its replay is a file of
// its own, "replays.json", so the score list itself stays as older builds read it. The games
// of the six best scores keep their replays; of the rest only the last few are kept.
//
// Order on the disk. A game over writes the grains, the score and the unlocks first; only then
// the replay, which on a nearly full disk is dropped (with a log line), never the progress.
// Then the new list, and only after it the deleting of the replays that fell off it: a list on
// the disk never names a file that is gone. A game killed in between leaves at worst a file no
// list names, which the next start clears.
//
// Watching. The stored values of the player are put aside and the recorded ones take their
// place; the save store refuses every write; the engine's inputs go to the replay's own
// controls and never to the game; the recorded inputs are handed back at their recorded
// moments, and the clock is driven from here (paused, x1, x2, x4). A stretch in which the
// recorded game stood paused is no dead time: the game's clock runs through it as it did, every
// frame and timer included, but the viewer sees it for at most kPauseShownMs, under a "paused"
// mark that covers the pause menu (the menu answers only the recorded inputs). When the game
// hands over, its result is compared with the recorded one, everything the player had comes
// back, and the player returns to the scene the replay was started from, whether it ended or
// was left. A replay never reaches the game-over scene, so it pays nothing and files nothing;
// achievements are not shown while it runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "state/replay.h"
#include "state/replayHooks.h"
#include "state/replayVideo.h"
#include "engine/core/display.h"

namespace qh {

struct ReplayLink {
    std::string file;  // inside the replays folder
    int64_t score = 0;
    std::string date;
    std::string end;   // "over" for a game that reached the score list
    int64_t number = 0;
};

class Replays final : public ReplayHooks {
public:
    static constexpr size_t kBest = 6;    // the high-score list's length
    static constexpr size_t kRecent = 5;  // the last games kept whatever their score
    static constexpr const char* kLinkFile = "replays.json";
    static constexpr const char* kFolder = "replays";
    // A replay that goes on this long past its recorded end, with no input left, has lost its way.
    static constexpr int64_t kOverrunMs = 60000;
    // The most of real time a paused stretch of the game is shown for, at every speed (and in
    // a video); a shorter pause is shown as long as it was.
    static constexpr int64_t kPauseShownMs = 600;

    enum class Outcome { None, Same, Differs, Refused };

    Replays(GameState& gs, std::string version = buildVersion());
    ~Replays() override;
    Replays(const Replays&) = delete;
    Replays& operator=(const Replays&) = delete;

    // --- ReplayHooks ---
    void gameStarting() override;
    bool gameEnding(const char* end) override;
    void progressSaved() override;
    bool watching() const override { return static_cast<bool>(player_); }

    // --- the kept games ---
    std::filesystem::path folder() const;
    std::vector<ReplayLink> links() const;
    // The replay of a high-score row, if it is kept: the first link of that score and date that
    // `taken` does not hold yet (two rows of one score on one day get one replay each).
    std::optional<std::filesystem::path> replayFor(int64_t score, const std::string& date,
                                                   std::vector<std::string>* taken = nullptr) const;
    // The last game kept, if any (the game-over screen's "watch again").
    std::optional<std::filesystem::path> lastReplay() const;
    // Where the last game's replay went; empty before the first game of this run.
    const std::filesystem::path& lastWritten() const { return lastWritten_; }

    // --- watching ---
    struct WatchOptions {
        std::string back = "menu";  // the scene to return to
        // Called just before the way back once the scene the replay started from has gone (a
        // replay left before its game was built leaves that scene standing): where that scene
        // notes what it must show again.
        std::function<void()> returning;
        bool controls = true;       // the banner and the controls over the game
        bool exitWhenDone = false;  // the process ends with the replay (the command line's)
        // Called once the game is laid out, with the screen it was laid out for (the window
        // shows that screen fitted to itself).
        std::function<void(const Letterbox&)> laidOut;
        // Called when the controls change while the clock may stand still (paused).
        std::function<void()> redraw;
    };
    // The window's part in watching (the fitted screen, a redraw), for every replay started in
    // the game (the high scores' and the game-over screen's controls); a watch's own options
    // go first.
    void setWindowHooks(std::function<void(const Letterbox&)> laidOut, std::function<void()> redraw);
    // "save as video": the game's own executable makes it as a child process (state/replayVideo.h).
    ReplayVideo& video();
    // Where the videos of kept games go: documents/videos/<the replay's name>.mp4.
    std::filesystem::path videoFor(const std::filesystem::path& replay) const;

    // Starts watching; false (and `error()` says why) when the file does not read or its
    // stored values do not.
    bool watch(const std::filesystem::path& file, WatchOptions options);
    bool watch(Replay replay, WatchOptions options);
    // Moves the clock on by `ms` of real time while a replay is watched (scaled by its speed,
    // handing back the recorded inputs on the way, and passing over the paused stretches); the
    // engine's own advance otherwise.
    void drive(int64_t ms);
    void setSpeed(int speed);  // 1, 2 or 4
    int speed() const;
    void setPaused(bool paused);
    bool paused() const;
    // Leaves the replay at once: everything the player had comes back.
    void leave();

    Outcome outcome() const { return outcome_; }
    const std::string& error() const { return error_; }
    // The result the replayed game reached (after it ended).
    const std::optional<ReplayResult>& replayed() const { return replayed_; }

private:
    class Player;
    void keep(Replay replay);
    bool writeLinks(const std::vector<ReplayLink>& links, int64_t next) const;
    // Start-up: the replay files that no list names (left by a game killed between writing its
    // replay and the list, or between the list and the deleting) go.
    void clearUnlisted() const;
    void finish(std::optional<ReplayResult> result);

    GameState& gs_;
    std::string version_;
    // The game being recorded, and a finished one waiting for its pay to be written.
    std::optional<Replay> recording_;
    std::optional<Replay> unpaid_;
    int64_t recStartMs_ = 0, recStartFrame_ = 0;
    std::filesystem::path lastWritten_;
    std::unique_ptr<Player> player_;
    Outcome outcome_ = Outcome::None;
    std::string error_;
    std::optional<ReplayResult> replayed_;
    std::function<void(const Letterbox&)> laidOut_;
    std::function<void()> redraw_;
    std::unique_ptr<ReplayVideo> video_;
};

}  // namespace qh
