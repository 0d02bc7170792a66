#include "menus/scoremenu.h"
#include "state/cover.h"

#include <algorithm>
#include <string>

#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "state/replays.h"
#include "state/achiev.h"
#include "menus/replayControls.h"

namespace qh {

namespace {

// Two worlds' boards sit their letters differently: Cemetery's rank and score move right, and
// Steampunk's whole row moves right. The date stays at the board's right end, which the sideways
// shift would push over the frame. (Steampunk's row once moved up as well; on its brass boards
// that put the letters on the top rim.)
void worldShift(int gamestyle, double& dx, double& dy) {
    dx = dy = 0;
    if (gamestyle == 4) dx = 40;
    if (gamestyle == 2) dx = 10;
}

}  // namespace

std::vector<ScoreEntry> shownScores(const GameState& gs) {
    std::vector<ScoreEntry> out;
    for (const ScoreEntry& e : getScore(gs))
        if (e.score > 0) out.push_back(e);
    return out;
}

void ScoreMenuScene::create(Group& view) {
    const Letterbox& lb = gs_.svc.engine.letterbox();
    const double cx = Letterbox::kContentW / 2, cy = Letterbox::kContentH / 2;
    newCover(&view, gs_.sheet, lb);
    if (auto house = newImage(&view, gs_.sheet, "kurnik")) {
        house->x = cx - 17;
        house->y = cy - 17;
        house->rotation = -90;
    }
    auto veil = newRect(&view, lb.ox + lb.whW / 2, lb.oy + lb.whH / 2, lb.whW, lb.whH);
    veil->setFillColor(255, 255, 255, 80);
    if (auto title = newImage(&view, gs_.sheet1, "High scores")) {
        title->x = cx;
        title->y = 50;
        title->xScale = 1.2;
    }

    // Read once: the list on show is the one of this visit.
    const std::vector<ScoreEntry> scores = shownScores(gs_);
    // A row whose game kept its replay can be watched again (and made into a video) from here.
    Replays* replays = replaysOf(gs_);
    std::vector<std::string> taken;
    double dx = 0, dy = 0;
    worldShift(gs_.gamestyle.value_or(1), dx, dy);
    const Tint& c = gs_.fontColor;
    const TextMetrics& metrics = gs_.svc.engine.metrics();
    // Every date is drawn at one size: the largest that keeps each clear of its own score.
    double dateScale = 1;
    std::vector<std::pair<std::shared_ptr<Text>, std::shared_ptr<Text>>> rows;  // score, date
    for (int i = 1; i <= kRows; ++i) {
        const double rowY = kFirstRowY + kRowStep * (i - 1);
        double boardLeft = cx, boardRight = cx;
        if (auto board = newImage(&view, gs_.sheet1, "board")) {
            board->name = "board" + std::to_string(i);
            board->x = cx;
            board->y = rowY;
            board->xScale = kBoardXScale;
            board->yScale = kBoardYScale;
            boardLeft = cx - board->width * kBoardXScale / 2;
            boardRight = cx + board->width * kBoardXScale / 2;
        }
        const bool filled = static_cast<size_t>(i) <= scores.size();
        const ScoreEntry* entry = filled ? &scores[static_cast<size_t>(i - 1)] : nullptr;
        const double y = rowY - kTextRaise + dy;
        auto put = [&](const std::string& text, double x, double anchorX, const char* name) {
            auto t = newText(&view, text, x, y, gs_.font, kTextSize);
            t->name = name + std::to_string(i);
            t->anchorX = anchorX;
            t->setFillColor(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
            return t;
        };
        auto rank = put(std::to_string(i) + ".    ", boardLeft + kRankInset + dx, 0, "rank");
        // The rank's trailing blanks are the gap before the score: at this size a rank is wider
        // than the 12 units between the two insets, so the score starts where the rank ends.
        double rw = 0, rh = 0;
        rank->contentSize(metrics, rw, rh);
        const double scoreX = std::max(boardLeft + kScoreInset + dx, rank->x + rw);
        auto score = put(entry ? " " + std::to_string(entry->score) : " ", scoreX, 0, "score");
        // The date keeps to the right end of the board; centred near the middle it ran into
        // every score of four digits or more. A score long enough to reach it makes the date
        // smaller rather than let the two overlap.
        auto date = put(entry ? entry->date : "", boardRight - kDateInset, 1, "date");
        double sw = 0, sh = 0, dw = 0, dh = 0;
        score->contentSize(metrics, sw, sh);
        date->contentSize(metrics, dw, dh);
        const double room = date->x - (score->x + sw + kColumnGap);
        if (dw > 0 && dw > room) dateScale = std::min(dateScale, std::max(kMinDateScale, room / dw));
        rows.emplace_back(score, date);
        if (entry && replays)
            if (auto file = replays->replayFor(entry->score, entry->date, &taken))
                addReplayControls(gs_, view, *file, boardRight + kReplayGap + kReplayWidth / 2, rowY, scenes::scoremenu,
                                  "watch", "row" + std::to_string(i) + ".");
    }

    // A score so long that even the smallest date would meet it is set smaller itself.
    for (const auto& [score, date] : rows) {
        date->xScale = date->yScale = dateScale;
        double sw = 0, sh = 0, dw = 0, dh = 0;
        score->contentSize(metrics, sw, sh);
        date->contentSize(metrics, dw, dh);
        const double room = date->x - dw * dateScale - kColumnGap - score->x;
        if (sw > room && room > 0) score->xScale = score->yScale = room / sw;
    }

    if (auto back = newImage(&view, gs_.sheet, "Back")) {
        back->name = "Back";
        back->x = cx;
        back->y = 560;
        GameState& gs = gs_;
        back->onTap = [&gs](const TapEvent&) {
            curtainTo(gs, scenes::menu);
            return true;
        };
    }
}

void ScoreMenuScene::enter() { removePreviousScene(gs_); }

std::unique_ptr<Scene> makeScoreMenuScene(GameState& gs) { return std::make_unique<ScoreMenuScene>(gs); }

}  // namespace qh
