#pragma once
// The achievements view: the scene below dimmed, a list of every achievement that scrolls with
// a finger, and a "Back" button. An unlocked achievement shows its picture on the medal of its
// tier and its description; a locked one the hidden medal and the hint of how to earn it.
//
// The view draws the record it is given and nothing else; Achiev hands it the one read from
// the file. It lives in the view of the scene it was opened over, so if that scene goes, the
// view goes with it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Display.h"
#include "engine/core/Input.h"
#include "menus/achiev.h"

namespace qh {

struct GameState;

// The name an achievement is shown under: its key written out for a reader ("sixsWonder" is
// "Six's Wonder", "Windowshoper" "Window Shopper"). The key itself stays what the record and
// the game network file it under.
std::string achievementTitle(std::string_view key);

class AchievView {
public:
    // The scroll area, from the content area's top-left corner.
    static constexpr double kAreaW = 1000, kAreaH = 640;
    // Room left under the last row, so it can be scrolled up clear of the "Back" button.
    static constexpr double kBottomSpace = 300;
    // The first row's centre and the step down to the next.
    static constexpr double kRowX = 960.0 / 2 - 55, kFirstRowY = 640.0 / 2 - 200 + 130, kRowStep = 130;
    static constexpr double kBoardXScale = 1.25, kBoardYScale = 1.35;
    // The medal, from the board's centre, and the picture on it.
    static constexpr double kMedalDx = 330, kMedalDy = -5, kPictureScale = 0.45;
    // The text box's top-left corner, from the board's centre.
    static constexpr double kTextDx = -200, kTextDy = -40, kFontSize = 30;
    static constexpr double kBackX = 80, kBackY = 640 - 70;

    // Builds the view on top of host's children. onBack runs when "Back" is tapped.
    AchievView(GameState& gs, Group& host, const AchievRecord& shown, std::function<void()> onBack);
    // Takes the view off the screen.
    ~AchievView();
    AchievView(const AchievView&) = delete;
    AchievView& operator=(const AchievView&) = delete;

    // False once the scene it was opened over has taken its objects down.
    bool onScreen() const { return !area_->removed(); }

    Group& area() const { return *area_; }
    // The rows, one group per achievement in the order shown; scrolling moves their parent.
    Group& content() const { return *content_; }
    const std::shared_ptr<Shape>& veil() const { return veil_; }
    const std::shared_ptr<Image>& back() const { return back_; }
    // 0 at the top; the list scrolls up to -maxScroll().
    double scrollY() const { return content_->y; }
    double maxScroll() const { return maxScroll_; }

private:
    bool drag(const TouchEvent& e);
    void addRow(const Achievement& a, double y);

    GameState& gs_;
    std::shared_ptr<Shape> veil_;
    GroupPtr area_, content_;
    std::shared_ptr<Image> back_;
    double dragStartY_ = 0;
    double maxScroll_ = 0;
};

}  // namespace qh
