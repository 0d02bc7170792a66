/*
 * Shows the achievements as a modal list over a host group, built whole in the constructor and
 * taken down in the destructor. Rows sit in one content group inside a clipped area, so scrolling
 * changes nothing but that group's y. Finger, wheel and keys all end in the same clamp, between
 * -maxScroll_ and 0. The free functions at the end give Achiev a factory for the view and find the
 * open one again.
 */
#include "menus/achievView.h"

#include <algorithm>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/engine.h"
#include "engine/core/sheets.h"

namespace qh {

namespace {

// The medal behind an unlocked achievement's picture, by tier.
const char* medalFrame(int typ) {
    // Frame numbers don't follow the tier numbers: 2 takes "shadow1", 3 takes "shadow2", and
    // anything else falls back to "shadow3". tierName splits the values the same way, so a new
    // tier has to go into both.
    switch (typ) {
        case 2: return "shadow1";
        case 3: return "shadow2";
        default: return "shadow3";
    }
}

// The board's frame as drawn unscaled; the text box is measured from it.
constexpr double kBoardW = 420, kBoardH = 84;

}  // namespace

std::string achievementTitle(std::string_view key) {
    // The keys that camel case alone cannot spell out.
    static const std::pair<std::string_view, std::string_view> kWritten[] = {
        {"sixsWonder", "Six's Wonder"},
        {"Windowshoper", "Window Shopper"},
        {"ImHereToStay", "I'm Here to Stay"},
        {"ImTotallyTakingAdumpRightNow", "I'm Totally Taking a Dump Right Now"},
        {"DtpDesigner", "DTP Designer"},
        {"DestroyerOfWorlds", "Destroyer of Worlds"},
        {"TwoMinutesTheCharm", "Two Minutes the Charm"},
        {"Eager to shoot", "Eager to Shoot"},
        {"Military chicken", "Military Chicken"},
        {"Pest control", "Pest Control"},
        {"Quick fingers", "Quick Fingers"},
    };
    // The match is exact, case included; a key that differs in one letter falls through to the
    // camel case rule.
    for (const auto& [k, v] : kWritten)
        if (k == key) return std::string(v);
    std::string out;
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        const bool upper = c >= 'A' && c <= 'Z';
        // A space goes before a capital unless a space or another capital precedes it, so
        // "quickFox" becomes "Quick Fox" while a run such as "ABC" stays together. Only the very
        // first letter is raised, which is why keys with lower-case words after spaces need the
        // table.
        if (upper && i > 0 && key[i - 1] != ' ' && !(key[i - 1] >= 'A' && key[i - 1] <= 'Z')) out += ' ';
        out += (i == 0 && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

AchievView::AchievView(GameState& gs, Group& host, const AchievRecord& shown, std::function<void()> onBack)
    : gs_(gs) {
    const Letterbox& lb = gs.svc.engine.letterbox();
    // Two units larger than the visible area, so it reaches one unit past each edge.
    veil_ = newRect(&host, lb.ox + lb.whW / 2, lb.oy + lb.whH / 2, lb.whW + 2, lb.whH + 2);
    veil_->name = "achievements veil";
    veil_->setFillColor(0, 0, 0, 200);
    // The list is modal: nothing it covers, the bands included, takes a touch meanwhile.
    veil_->onTouch = [](const TouchEvent&) { return true; };
    veil_->onTap = [](const TapEvent&) { return true; };

    area_ = newGroup(&host);
    area_->name = "achievements list";
    const double areaH = Letterbox::kContentH - lb.oy - kAreaTop;
    area_->clip = ClipRect{lb.ox, kAreaTop, lb.whW, areaH};
    // No background: an invisible catcher makes the whole area take the finger, rows or not.
    auto catcher = newRect(area_.get(), lb.ox + lb.whW / 2, kAreaTop + areaH / 2, lb.whW, areaH);
    catcher->visible = false;
    catcher->isHitTestable = true;
    content_ = newGroup(area_.get());
    area_->onTouch = [this](const TouchEvent& e) { return drag(e); };
    area_->onTap = [](const TapEvent&) { return true; };

    // Pointers into the caller's record, used only while the constructor runs. The stable sort
    // leaves achievements of equal table order in the map's order.
    std::vector<const Achievement*> rows;
    for (const auto& [key, a] : shown.achievements) rows.push_back(&a);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Achievement* l, const Achievement* r) { return tableOrder(l->name) < tableOrder(r->name); });
    double y = kFirstRowY;
    for (const Achievement* a : rows) {
        addRow(*a, y);
        if (a->showed) ++unlocked_;
        y += kRowStep;
    }
    // After the loop y is one step too far. With three rows it is 594, so the last centre is 464,
    // its board ends at 520.7, and with kBottomSpace the list needs 820.7. An area ending at 640
    // would then give a maxScroll_ of 180.7. The floor of 0 also keeps the bounds of the later
    // std::clamp calls in order when the list is short or empty.
    const double lastBottom = rows.empty() ? 0 : y - kRowStep + kBoardH * kBoardYScale / 2;
    maxScroll_ = std::max(0.0, lastBottom + kBottomSpace - (kAreaTop + areaH));

    // The title and the count stay put above the list.
    heading_ = newGroup(&host);
    heading_->name = "achievements title";
    const std::string font = gs.font.empty() ? "system-bold" : gs.font;
    // On a board of its own: over the veil alone it read as written on the screen's own title,
    // which shows faintly through.
    auto plate = newRoundedRect(heading_.get(), 480, 72, 470, 108, 16);
    plate->name = "achievements title board";
    plate->setFillColor(40, 28, 18, 240);
    plate->setStrokeColor(255, 244, 220, 200);
    plate->strokeWidth = 2;
    auto title = newText(heading_.get(), "Achievements", 480, 48, font, 44, 0, 0, TextAlign::Center);
    title->setFillColor(255, 244, 220);
    // Has to come after the row loop, which counts unlocked_.
    auto count = newText(heading_.get(), std::to_string(unlocked_) + " / " + std::to_string(rows.size()) + " unlocked",
                         480, 100, gs.font2, 24, 0, 0, TextAlign::Center);
    count->name = "achievements count";
    count->setFillColor(235, 225, 205);

    // The mouse wheel scrolls the list wherever the mouse is: the list is all there is meanwhile.
    wheel_ = gs.svc.engine.input.addWheelListener([this](const WheelEvent& e) {
        scrollBy(e.dy * kWheelStep);
        return true;
    });

    back_ = newImage(&host, gs.sheet, "Back");
    if (back_) {
        back_->name = "achievements back";
        back_->x = std::max(kBackX, lb.ox + kBackX);
        // The lower limit is 570, or 45 above the visible bottom edge if that is higher up: an
        // edge at 600 puts the button at 555.
        back_->y = std::min(kBackY, Letterbox::kContentH - lb.oy - 45);
        // Captures the action alone and not the view, so nothing here reads a member after onBack
        // has run.
        back_->onTap = [onBack = std::move(onBack)](const TapEvent&) {
            if (onBack) onBack();
            return true;
        };
    }
}

// The wheel listener captures this, so it must be removed before the view is gone.
AchievView::~AchievView() {
    gs_.svc.engine.input.removeWheelListener(wheel_);
    // A touch still under way may hold the list a moment longer; it must not reach back here.
    area_->onTouch = nullptr;
    area_->removeSelf();
    veil_->removeSelf();
    heading_->removeSelf();
    if (back_) back_->removeSelf();
}

namespace {
const char* tierName(int typ) {
    switch (typ) {
        case 2: return "Silver";
        case 3: return "Gold";
        default: return "Bronze";
    }
}
}  // namespace

// The row's origin is the board's centre, and every offset counts from there. Children are added
// back to front: board, medal, picture, then the texts.
void AchievView::addRow(const Achievement& a, double y) {
    auto row = newGroup(content_.get());
    row->name = a.name;
    row->x = kRowX;
    row->y = y;
    if (auto board = newImage(row.get(), gs_.sheet1, "board")) board->scale(kBoardXScale, kBoardYScale);

    if (a.showed) {
        if (auto medal = newImage(row.get(), gs_.sheet1, medalFrame(a.typ))) {
            medal->x = kMedalDx;
            medal->y = kMedalDy;
        }
        if (SheetPtr picture = gs_.svc.sheets.loadImage("achievements/" + a.filename)) {
            auto img = newImage(row.get(), picture, 1);
            img->x = kMedalDx;
            img->y = kMedalDy;
            img->scale(kPictureScale, kPictureScale);
        }
    } else if (auto hidden = newImage(row.get(), gs_.sheet1, "hiddenAchievement")) {
        hidden->x = kMedalDx;
        hidden->y = kMedalDy;
    }

    const Color ink{static_cast<uint8_t>(gs_.fontColor.r), static_cast<uint8_t>(gs_.fontColor.g),
                    static_cast<uint8_t>(gs_.fontColor.b), 255};
    const std::string font = gs_.font.empty() ? "system-bold" : gs_.font;
    auto name = newText(row.get(), achievementTitle(a.name), kTextDx, kNameDy, font, kNameSize);
    name->name = "name";
    name->anchorX = 0;
    name->anchorY = 0;
    name->color = ink;
    // Anchored by its right edge at +236, mirroring the name's left edge at -236.
    auto tier = newText(row.get(), tierName(a.typ), -kTextDx, kNameDy + 4, gs_.font2, 18, 0, 0, TextAlign::Right);
    tier->name = "tier";
    tier->anchorX = 1;
    tier->anchorY = 0;
    tier->color = ink;
    tier->alpha = 0.8;
    auto text = newText(row.get(), a.showed ? a.description : a.preDescription, kTextDx, kTextDy, gs_.font2,
                        kFontSize, kTextW, kTextH);
    text->name = "description";
    text->anchorX = 0;
    text->anchorY = 0;
    text->color = ink;
}

// A negative dy moves the rows up and so shows later ones. At -150 with a maxScroll_ of 180.7, a
// step of -65 stops at -180.7.
void AchievView::scrollBy(double dy) { content_->y = std::clamp(content_->y + dy, -maxScroll_, 0.0); }

bool AchievView::key(const KeyEvent& e) {
    const std::string& k = e.keyName;
    if (k != "up" && k != "down" && k != "pageup" && k != "pagedown") return false;
    // Releases of the scrolling keys are claimed too, but only the press scrolls.
    if (!e.down) return true;
    // A page is three rows, 390 units, against 65 for an arrow.
    const double step = k.rfind("page", 0) == 0 ? kRowStep * 3 : kWheelStep;
    scrollBy(k == "up" || k == "pageup" ? step : -step);
    return true;
}

bool AchievView::drag(const TouchEvent& e) {
    Input& input = gs_.svc.engine.input;
    switch (e.phase) {
        case TouchPhase::Began:
            input.setFocus(area_.get(), e.id);
            dragStartY_ = content_->y;
            break;
        case TouchPhase::Moved:
            // Measured from where the drag began rather than added up per event: a start at -100
            // and a finger 50 higher give -150. A wheel or key scroll during a drag is therefore
            // overwritten by the next move.
            content_->y = std::clamp(dragStartY_ + (e.y - e.yStart), -maxScroll_, 0.0);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            content_->y = std::clamp(dragStartY_ + (e.y - e.yStart), -maxScroll_, 0.0);
            input.setFocus(nullptr, e.id);
            break;
    }
    return true;
}

bool showView(Achiev& achiev, const std::string& sceneName) {
    return achiev.showView(sceneName, [&achiev](Group& host, const AchievRecord& shown, std::function<void()> onBack) {
        return std::make_unique<AchievView>(achiev.state(), host, shown, std::move(onBack));
    });
}

bool showView(GameState& gs, const std::string& sceneName) {
    if (!gs.achiev) {
        gs.svc.engine.system().setActivityIndicator(false);
        return false;
    }
    return showView(*gs.achiev, sceneName);
}

// The cast is unchecked and relies on the panel being one made by the factory above; a null panel
// stays null.
AchievView* viewOf(const Achiev& achiev) { return static_cast<AchievView*>(achiev.panel()); }

}  // namespace qh
