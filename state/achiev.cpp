#include "state/achiev.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "state/gameState.h"
#include "state/settings.h"
#include "state/replayHooks.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/sheets.h"
#include "services/gamenet/gameNetwork.h"

namespace qh {

using nlohmann::json;

// --- loading and the score list ------------------------------------------------------------

Achiev::Achiev(GameState& gs, GameNetwork& net, DateSource today)
    : gs_(gs), net_(net), today_(today ? std::move(today) : DateSource(localDate)) {
    load();
    gs_.svc.engine.system().setActivityIndicator(false);
}

Achiev::~Achiev() {
    if (backKey_) gs_.svc.engine.input.removeKeyListener(backKey_);
    view_.reset();
    if (auto b = banner_.lock()) {
        gs_.svc.engine.tweens.cancelAll(b.get());
        b->removeSelf();
    }
}

void Achiev::load() {
    Save& save = gs_.svc.save;
    std::optional<ReadRecord> read;
    if (auto stored = save.loadTable1(kFile)) read = readRecord(*stored);
    if (read) {
        record_ = std::move(read->record);
        keepBest(record_.scores);
        if (read->repaired || save.wasTrimmed(kFile)) {
            // What could be read is kept; the file as it was goes aside, so nothing the player
            // had is lost for good, and the record is written again whole.
            log("achievements: parts of " + std::string(kFile) + " could not be read and were left out");
            save.keepAside(kFile);
            save.saveTable1(toJson(record_), kFile);
        }
    } else {
        // A first start, or a file that holds nothing usable: the initial record replaces it,
        // but a damaged file is kept aside first rather than overwritten.
        if (save.keepAside(kFile)) log("achievements: " + std::string(kFile) + " is damaged, starting afresh");
        record_ = initialRecord();
        save.saveTable1(toJson(record_), kFile);
    }
    fileUnfiledGame();
}

void Achiev::fileUnfiledGame() {
    const auto settings = gs_.svc.save.loadTable(settingsFile);
    if (!settings || !settings->is_object()) return;
    const auto it = settings->find("lastGame");
    if (it == settings->end() || !it->is_object()) return;
    const json& game = *it;
    const auto id = game.find("id");
    const auto score = game.find("score");
    const auto date = game.find("date");
    if (id == game.end() || !id->is_string() || id->get<std::string>().empty()) return;
    if (id->get<std::string>() == record_.lastGame) return;
    std::optional<int64_t> value = score != game.end() ? readScore(*score) : std::nullopt;
    if (!value) return;
    log("achievements: the score " + std::to_string(*value) +
        " of the last game was paid but not filed (the game ended in between); filing it now");
    fileGame(id->get<std::string>(), *value, date != game.end() && date->is_string() ? date->get<std::string>() : "");
}

void Achiev::fileGame(const std::string& gameId, int64_t score, const std::string& date) {
    if (!gameId.empty() && gameId == record_.lastGame) return;
    net_.setHighScore(GameNetwork::kHighScore, score);
    record_.scores.push_back(ScoreEntry{score, date});
    keepBest(record_.scores);
    record_.lastGame = gameId;
    saveAll();
}

void Achiev::addScore(int64_t score) {
    const std::string date = today_();
    // The leaderboard's answer does not matter here: the local list is filed either way.
    net_.setHighScore(GameNetwork::kHighScore, score);
    record_.scores.push_back(ScoreEntry{score, date});
    keepBest(record_.scores);
}

bool Achiev::addScore(std::string_view digits) {
    const auto score = parseDigits(digits);
    if (!score) {
        log("achievements: not a score: \"" + std::string(digits) + "\"");
        return false;
    }
    addScore(*score);
    return true;
}

bool Achiev::saveAll() {
    json out = toJson(record_);
    for (const auto& key : earned_)
        if (out.contains(key)) out[key]["showed"] = true;
    return gs_.svc.save.saveTable1(out, kFile);
}

bool Achiev::resetAll() {
    for (auto& [key, a] : record_.achievements) a.showed = false;
    earned_.clear();
    return saveAll();
}

void Achiev::unlockAll() {
    for (auto& [key, a] : record_.achievements) a.showed = true;
}

const Achievement* Achiev::find(std::string_view key) const {
    const auto it = record_.achievements.find(key);
    return it == record_.achievements.end() ? nullptr : &it->second;
}

// --- the banner queue ----------------------------------------------------------------------

void Achiev::showAchiev(std::string_view key) {
    const auto it = record_.achievements.find(key);
    // Until the game network has answered, a new trigger queues it again: the same achievement
    // may stand in the queue more than once.
    if (it != record_.achievements.end() && !it->second.showed) {
        gs_.achievStash.push_back(it->first);
        // Earned is kept: the file has it now, not only when its banner (perhaps the fourth in
        // the queue) has slid out and the game network has answered.
        if (earned_.insert(it->first).second && !saveAll())
            log("achievements: " + it->first + " could not be written to " + std::string(kFile) + " yet");
    }
    showAchiev();
}

void Achiev::showAchiev() {
    if (gs_.achievStash.empty()) return;
    const std::string head = gs_.achievStash.front();  // onShow may change the queue
    onShow(head);
}

namespace {
// The banner's look: the board squeezed to 0.7 across and 1.25 high, the picture at 35 % of its
// 100 x 100 units, 90 right of the board's centre, and the description in a box left of it.
constexpr double kBoardXScale = 0.7, kBoardYScale = 1.25;
constexpr double kPictureDx = 90, kPictureScale = 0.35, kPictureSize = 100 * kPictureScale;
constexpr double kTextInset = 16, kTextGap = 8, kFontSize = 20;
}  // namespace

void Achiev::onShow(const std::string& key) {
    if (bannerOn_) return;  // it waits in the queue
    auto& stash = gs_.achievStash;
    std::string head = key;
    // Whatever was unlocked while it waited is dropped from the head, and the next one tried.
    for (;;) {
        const Achievement* a = find(head);
        if (a && !a->showed) break;
        if (stash.empty() || stash.front() != head) return;
        stash.erase(stash.begin());
        if (stash.empty()) return;
        head = stash.front();
    }
    const Achievement& a = *find(head);
    bannerOn_ = true;

    Engine& engine = gs_.svc.engine;
    const auto hostLayer = host_.layer.lock();
    const bool hosted = hostLayer && !hostLayer->removed();
    auto g = newGroup(hosted ? hostLayer.get() : &engine.overlay());
    g->name = "achievBanner";
    // It says something and goes by itself; what lands on it meanwhile is its own, and the
    // button or field under it never hears of it.
    g->onTap = [](const TapEvent&) { return true; };
    g->onTouch = [](const TouchEvent&) { return true; };
    double boardW = 420 * kBoardXScale, boardH = 84 * kBoardYScale;
    auto board = newImage(g.get(), gs_.sheet1, "board");
    if (board) {
        board->scale(kBoardXScale, kBoardYScale);
        boardW = board->width * kBoardXScale;
        boardH = board->height * kBoardYScale;
    }
    // The slide runs along y = -40; the board hangs below that line so that its top edge lies
    // on the content area's top edge and the whole banner is on screen.
    const double cx = boardW / 2, cy = -kBannerY + boardH / 2;
    if (board) {
        board->x = cx;
        board->y = cy;
    }
    if (SheetPtr picture = gs_.svc.sheets.loadImage("achievements/" + a.filename)) {
        auto img = newImage(g.get(), picture, 1);
        img->x = cx + kPictureDx;
        img->y = cy;
        img->scale(kPictureScale, kPictureScale);
    }
    const double textRight = cx + kPictureDx - kPictureSize / 2 - kTextGap;
    auto text = newText(g.get(), a.description, kTextInset, cy, gs_.font2, kFontSize, textRight - kTextInset);
    text->anchorX = 0;
    text->setFillColor(static_cast<uint8_t>(gs_.fontColor.r), static_cast<uint8_t>(gs_.fontColor.g),
                       static_cast<uint8_t>(gs_.fontColor.b));
    // The game network draws its own banner on Android; ours still runs, unseen, to keep time.
    g->visible = gs_.device != "Android";
    const Letterbox& lb = engine.letterbox();
    const double gone = lb.ox - boardW - 10;
    g->x = gone;
    g->y = lb.oy + kBannerY;
    banner_ = g;

    TweenParams in;
    in.time = kSlideMs;
    in.x = lb.ox + kBannerAtX;
    if (hosted) {
        // In a game: still, at the host's place and size, fading in and out on the same clock.
        g->scale(host_.scale, host_.scale);
        g->x = host_.x - (host_.fromRight ? 2 * cx : cx) * host_.scale;
        g->y = host_.y + kBannerY * host_.scale;
        g->alpha = 0;
        in = TweenParams{};
        in.time = kSlideMs;
        in.alpha = 1;
    }
    engine.tweens.to(g, in);
    // The steps run on timers, not on the tweens' completions: a banner that someone else took
    // off the screen must still report its unlock and let the queue go on.
    std::weak_ptr<Group> weak = g;
    engine.timers.performWithDelay(
        kSlideMs + kStayMs,
        [&engine, weak, hosted, gone](const TimerEvent&) {
            if (auto b = weak.lock()) {
                TweenParams out;
                out.time = kSlideMs;
                if (hosted)
                    out.alpha = 0;
                else
                    out.x = gone;
                engine.tweens.to(b, out);
            }
        },
        1, alive_.token());
    engine.timers.performWithDelay(kBannerMs, [this, head](const TimerEvent&) { finishBanner(head); }, 1, alive_.token());
}

void Achiev::finishBanner(const std::string& key) {
    if (auto b = banner_.lock()) {
        gs_.svc.engine.tweens.cancelAll(b.get());
        b->removeSelf();
    }
    banner_.reset();
    if (const Achievement* a = find(key)) {
        LifeToken alive = alive_.token();
        // Unlocked in memory once the game network answers, whatever the answer; the file
        // gets it at the next saveAll().
        net_.unlockAchievement(a->id, [this, alive, key](const GameNetworkEvent&) {
            if (alive.expired()) return;
            if (auto it = record_.achievements.find(key); it != record_.achievements.end()) it->second.showed = true;
        });
    }
    auto& stash = gs_.achievStash;
    if (auto it = std::find(stash.begin(), stash.end(), key); it != stash.end()) stash.erase(it);
    bannerOn_ = false;
    showAchiev();
}

// --- the view ------------------------------------------------------------------------------

bool Achiev::showView(const std::string& sceneName, const AchievPanelMaker& make) {
    Engine& engine = gs_.svc.engine;
    System& sys = engine.system();
    if (gs_.showViewOn) {
        sys.setActivityIndicator(false);
        return false;
    }
    Group* host = engine.scenes.view(sceneName);
    if (!host) {
        log("achievements: no scene \"" + sceneName + "\" to show the view over");
        sys.setActivityIndicator(false);
        return false;
    }
    gs_.showViewOn = true;

    // The view shows what the file holds, not the unlocks still only in memory. The record in
    // memory is left as it is: it is what the next saveAll() writes.
    std::optional<ReadRecord> stored;
    if (auto text = gs_.svc.save.loadTable1(kFile)) stored = readRecord(*text);
    if (!stored) log("achievements: " + std::string(kFile) + " could not be read, showing the record in memory");
    const AchievRecord& shown = stored ? stored->record : record_;

    LifeToken alive = alive_.token();
    view_ = make(*host, shown, [this, alive] {
        if (!alive.expired()) closeView();
    });
    // The back key closes the view, the topmost thing on the screen, and nothing more: the
    // scene below stays. Arrows and the mouse wheel scroll the list.
    if (!backKey_)
        backKey_ = engine.input.addKeyListener([this](const KeyEvent& e) {
            if (!view_) return false;
            if (e.keyName == "back") {
                if (e.down) closeView();
                return true;
            }
            return view_->key(e);
        });

    sys.setActivityIndicator(false);
    engine.timers.performWithDelay(
        kIndicatorAgainMs, [&sys](const TimerEvent&) { sys.setActivityIndicator(false); }, 1, alive_.token());
    return true;
}

void Achiev::closeView() {
    if (!view_) return;
    view_.reset();
    if (backKey_) {
        gs_.svc.engine.input.removeKeyListener(backKey_);
        backKey_ = 0;
    }
    gs_.svc.engine.timers.performWithDelay(
        kViewFlagMs, [this](const TimerEvent&) { gs_.showViewOn = false; }, 1, alive_.token());
}

// --- the operations as the scenes call them -----------------------------------------------

Achiev& loadAchiev(GameState& gs, GameNetwork& net, DateSource today) {
    if (!gs.achiev) gs.achiev = std::make_shared<Achiev>(gs, net, std::move(today));
    return *gs.achiev;
}

void showAchiev(GameState& gs, std::string_view key) {
    if (gs.replays && gs.replays->watching()) return;  // a replay unlocks nothing
    if (gs.achiev) gs.achiev->showAchiev(key);
}

void addScore(GameState& gs, int64_t score) {
    if (gs.achiev) gs.achiev->addScore(score);
}

void fileGame(GameState& gs, const std::string& gameId, int64_t score, const std::string& date) {
    if (gs.achiev) gs.achiev->fileGame(gameId, score, date);
}

std::string scoreDate(const GameState& gs) { return gs.achiev ? gs.achiev->today() : localDate(); }

const std::vector<ScoreEntry>& getScore(const GameState& gs) {
    static const std::vector<ScoreEntry> kNone;
    return gs.achiev ? gs.achiev->getScore() : kNone;
}

bool saveAll(GameState& gs) { return gs.achiev && gs.achiev->saveAll(); }

bool resetAll(GameState& gs) { return gs.achiev && gs.achiev->resetAll(); }

void unlockAll(GameState& gs) {
    if (gs.achiev) gs.achiev->unlockAll();
}

void setBannerHost(GameState& gs, BannerHost host) {
    if (gs.achiev) gs.achiev->setBannerHost(std::move(host));
}

}  // namespace qh
