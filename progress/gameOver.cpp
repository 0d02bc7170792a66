#include "progress/gameOver.h"
#include "state/cover.h"

#include <algorithm>
#include <chrono>

#include "state/settings.h"
#include "state/curtain.h"
#include "state/replays.h"
#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "state/achiev.h"
#include "menus/replayControls.h"
#include "menus/scoremenu.h"
#include "services/config/config.h"
#include "services/gamenet/gameNetwork.h"

namespace qh {

namespace {

// A stored count, or the fallback when the record lacks it or holds something else. Start-up
// repairs the file, but it may have been changed since; a value beyond the bound the reader
// pulls counts into would overflow once the pay is added.
int storedInt(const nlohmann::json& rec, const char* key, int fallback) {
    auto it = rec.find(key);
    if (it == rec.end() || !it->is_number()) return fallback;
    const double d = it->get<double>();
    if (!(d >= 0)) return fallback;
    return d >= kMaxCash ? kMaxCash : static_cast<int>(d);
}

// Names one finished game, so the score list can tell whether it has filed that game already.
std::string newGameId(int gameplayed) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(gameplayed) + "-" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// The page the rate prompt opens: the store link of the build, or the Play page of the
// package id when a build leaves the link empty.
std::string rateUrlOf(const Config& config) {
    std::string link = config.storeLink();
    if (!link.empty()) return link;
    return "https://play.google.com/store/apps/details?id=" + config.packageId();
}

struct EndAchievement {
    const char* key;
    bool (*earned)(const GameState&);
};

// In this order, so their banners follow one another the same way every time.
constexpr EndAchievement kEndAchievements[] = {
    {"Flawless", [](const GameState& g) { return g.flawless && g.fcounter2 > 10; }},
    {"ColorBlind", [](const GameState& g) { return g.ColorBlind && g.fcounter2 > 10; }},
    {"ColorBlinder", [](const GameState& g) { return g.ColorBlinder && g.fcounter2 > 10; }},
    {"ColorBlinderer", [](const GameState& g) { return g.ColorBlinderer && g.fcounter2 > 10; }},
    {"LowScorer", [](const GameState& g) { return g.score > 500; }},
    {"MediumScorer", [](const GameState& g) { return g.score > 1500; }},
    {"HighScorer", [](const GameState& g) { return g.score > 3000; }},
    {"PointGrinder", [](const GameState& g) { return g.score > 5000; }},
};

}  // namespace

int64_t grainsFor(int64_t score, int gamestyle) {
    if (score <= 0) return 0;
    return score * gamestyle / 70;
}

// The place in the list the player can look at: a score it leaves off has no rank.
int rankOf(GameState& gs, int64_t score) {
    const auto list = shownScores(gs);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].score == score) return static_cast<int>(i + 1);
    return 0;
}

std::string rankText(int rank) { return rank > 0 ? std::to_string(rank) : "---"; }

GameOverScene::GameOverScene(GameState& gs, const Config& config, GameOverAds ads)
    : gs_(gs), rateUrl_(rateUrlOf(config)), ads_(std::move(ads)) {}

void GameOverScene::pay() {
    const int world = gs_.gamestyle.value_or(1);
    grains_ = grainsFor(gs_.score, world);
    // Built on what the file holds, not on memory, and written before anything is shown: the
    // player may leave the app the moment the reward message opens.
    // The score goes into the same write as the grains and the count (the score list's own
    // file follows at once, and the next start files it from here if the game ended in
    // between), so a game is never paid without its score or the other way round.
    const int64_t pay = std::min<int64_t>(grains_, kMaxCash);
    int gameplayed = std::min(gs_.gameplayed, kMaxCount - 1) + 1;
    int cash = static_cast<int>(std::min<int64_t>(int64_t{gs_.cash} + pay, kMaxCash));
    const std::string date = scoreDate(gs_);
    std::string gameId;
    const bool stored = gs_.store([&](nlohmann::json& rec) {
        gameplayed = std::min(storedInt(rec, "gameplayed", gs_.gameplayed), kMaxCount - 1) + 1;
        cash = static_cast<int>(std::min<int64_t>(int64_t{storedInt(rec, "cash", gs_.cash)} + pay, kMaxCash));
        gameId = newGameId(gameplayed);
        rec["gameplayed"] = gameplayed;
        rec["cash"] = cash;
        rec["lastGame"] = {{"id", gameId}, {"score", gs_.score}, {"date", date}};
    });
    if (!stored) log("gameOver: the grains could not be written to " + std::string(settingsFile));
    gs_.gameplayed = gameplayed;
    gs_.cash = cash;

    // The score list is written now as well as when the scene goes: a player who closes the app
    // on this screen keeps the score just filed.
    fileGame(gs_, gameId, gs_.score, date);
    gs_.rank = rankOf(gs_, gs_.score);
}

void GameOverScene::create(Group& view) {
    view_ = &view;
    if (gs_.gameOverAgain) {
        // Back from watching the game again: the same screen, paid and filed already.
        again_ = true;
        gs_.score = gs_.gameOverAgain->score;
        gs_.rank = gs_.gameOverAgain->rank;
        gs_.gameOverAgain.reset();
    } else {
        pay();
        // The grains, the score and the unlocks are on the disk: only now the replay, with what
        // room is left (and before the screen, whose "watch again" plays it).
        if (gs_.replays) gs_.replays->progressSaved();
    }
    build(view);
}

void GameOverScene::build(Group& view) {
    const int world = gs_.gamestyle.value_or(1);
    const double cx = Letterbox::kContentW / 2;

    newCover(&view, gs_.sheet, gs_.svc.engine.letterbox());
    auto veil = newRect(&view, cx, Letterbox::kContentH / 2, gs_.wh[0], gs_.wh[1]);
    veil->setFillColor(255, 255, 255, 80);

    // Classic's second atlas keeps the big title under the other name.
    if (auto title = newImage(&view, gs_.sheet1, world == 1 ? "GameOver2" : "GameOver1")) {
        title->x = cx;
        title->y = 110;
    }

    // The value windows of the plates are not at the same height in every world: Cemetery's
    // sits a little lower, Winter's icicle rim pushes it a little up.
    const double rowY = 260;
    const double textY = rowY + (world == 4 ? 4 : world == 3 ? -2 : 0);
    const Color ink{static_cast<uint8_t>(gs_.fontColor.r), static_cast<uint8_t>(gs_.fontColor.g),
                    static_cast<uint8_t>(gs_.fontColor.b), 255};
    auto plate = [&](const char* frame, double x, const std::string& text, const char* name) {
        double w = 0;
        if (auto img = newImage(&view, gs_.sheet1, frame)) {
            img->x = x;
            img->y = rowY;
            w = img->width;
        }
        // The label is printed on the left of the plate; the value fills its right part.
        auto t = newText(&view, text, x + w / 4, textY, gs_.font2, 40, 0, 0, TextAlign::Center);
        t->color = ink;
        t->name = name;
    };
    plate("Score1", cx - 190, std::to_string(gs_.score), "score");
    plate("Rank", cx + 190, rankText(gs_.rank), "rank");

    auto button = [&](SheetPtr sheet, const char* frame, double y, std::function<void()> onTap) {
        auto img = newImage(&view, std::move(sheet), frame);
        if (!img) return img;
        img->x = cx;
        img->y = y;
        img->name = frame;
        img->onTap = [fn = std::move(onTap)](const TapEvent&) {
            fn();
            return true;
        };
        return img;
    };
    button(gs_.sheet, "Back to menu", 400, [this] {
        if (leaving_ || gs_.showViewOn || gs_.foxShowed) return;
        leaving_ = true;
        curtainTo(gs_, scenes::menu);
    });
    // The game just played, watched again (or made into a video); the way back leads here, to
    // this screen as it stands, which then pays and files nothing.
    if (Replays* replays = replaysOf(gs_); replays && !replays->lastWritten().empty())
        addReplayControls(gs_, view, replays->lastWritten(), cx, 568, scenes::gameOver, "watch again", "gameOver.",
                          [&gs = gs_, shown = GameOverAgain{gs_.score, gs_.rank}] { gs.gameOverAgain = shown; });
    // The achievements view does not block a restart: the relay scene takes it down with us.
    // The keyboard starts on the next game, what most players want here.
    auto again = button(gs_.sheet1, "restart", 490, [this] {
        if (leaving_ || gs_.foxShowed) return;
        leaving_ = true;
        Engine& engine = gs_.svc.engine;
        engine.timers.performWithDelay(
            kRestartDelayMs, [&engine](const TimerEvent&) { engine.scenes.gotoScene(scenes::tempScene); }, 1,
            lifetime());
    });
    if (again) again->focusDefault = true;
}

void GameOverScene::enter() {
    removePreviousScene(gs_);
    if (again_) return;  // the achievements, the reward and what follows it came the first time
    handOutAchievements();
    showReward();
}

void GameOverScene::handOutAchievements() {
    for (const auto& a : kEndAchievements)
        if (a.earned(gs_)) showAchiev(gs_, a.key);
}

void GameOverScene::showReward() {
    Engine& engine = gs_.svc.engine;
    const std::string message = "You have earned   " + std::to_string(grains_) + " grains\n Now You have   " +
                                std::to_string(gs_.cash);
    // The answer may come after this scene has gone (the back key dismisses the alert too), so
    // it keeps only what outlives the scene.
    LifeToken alive = lifetime();
    engine.alerts.show("Congratulations!", message, {"OK"}, [this, alive](int) {
        if (alive.expired()) return;
        afterReward();
    });
    if (gs_.svc.gamenet) gs_.svc.gamenet->setHighScore(GameNetwork::kHighScore, gs_.score);
}

void GameOverScene::askToRate() {
    GameState& gs = gs_;
    const std::string url = rateUrl_;
    auto rated = [&gs] {
        gs.rated = true;
        gs.store([](nlohmann::json& rec) { rec["rated"] = true; });
    };
    // The answer keeps only what outlives the scene: the prompt may be answered after it has gone.
    gs.svc.engine.alerts.show("Rate Quillhaven",
                              "If you enjoy using Quillhaven, would you mind taking a moment to rate it? ",
                              {"Rate Quillhaven", "Remind me later", "No, thank you"}, [&gs, url, rated](int button) {
                                  if (button == kRateNow) {
                                      gs.svc.engine.system().openUrl(url);
                                      rated();
                                  } else if (button == kNoThanks) {
                                      rated();
                                  }
                              });
}

void GameOverScene::afterReward() {
    Engine& engine = gs_.svc.engine;
    if (gs_.gameplayed > 1 && !gs_.rated) {
        engine.timers.performWithDelay(kRatePromptDelayMs, [this](const TimerEvent&) { askToRate(); }, 1, lifetime());
        return;
    }
    if (ads_.initCloud) ads_.initCloud(kAdGame);
    if (ads_.getAd) ads_.getAd();
}

void GameOverScene::destroy() {
    gs_.foxShowed = false;
    gs_.points.reset();
    gs_.restart();
    saveAll(gs_);
}

std::unique_ptr<Scene> makeGameOverScene(GameState& gs, const Config& config, GameOverAds ads) {
    return std::make_unique<GameOverScene>(gs, config, std::move(ads));
}

}  // namespace qh
