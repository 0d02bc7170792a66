#pragma once
// The achievements view: the scene below dimmed, its title with the count unlocked ("12 / 35"),
// a list of every achievement that scrolls with a finger, the arrows and the mouse wheel, and a
// "Back" button. Every row names its achievement and its tier (bronze, silver, gold); an
// unlocked one shows its picture on the medal of its tier and its description, a locked one the
// hidden medal and the hint of how to earn it.
//
// The view draws the record it is given and nothing else; Achiev hands it the one read from
// the file. It lives in the view of the scene it was opened over, so if that scene goes, the
// view goes with it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/display.h"
#include "engine/core/input.h"
#include "state/achiev.h"

namespace qh {

struct GameState;

// The name an achievement is shown under: its key written out for a reader ("sixsWonder" is
// "Six's Wonder", "Windowshoper" "Window Shopper"). The key itself stays what the record and
// the game network file it under.
std::string achievementTitle(std::string_view key);

class AchievView : public AchievPanel {
public:
    // The list scrolls in the screen's whole width below the title, from kAreaTop down.
    static constexpr double kAreaTop = 132;
    // Room left under the last row, so it can be scrolled up clear of the "Back" button.
    static constexpr double kBottomSpace = 300;
    // The first row's centre and the step down to the next.
    static constexpr double kRowX = 960.0 / 2 - 55, kFirstRowY = kAreaTop + 72, kRowStep = 130;
    static constexpr double kBoardXScale = 1.25, kBoardYScale = 1.35;
    // The medal, from the board's centre, and the picture on it.
    static constexpr double kMedalDx = 330, kMedalDy = -5, kPictureScale = 0.45;
    // The name's and the description's top-left corners, from the board's centre; the
    // description has two lines' room.
    static constexpr double kTextDx = -236, kNameDy = -46, kNameSize = 24;
    static constexpr double kTextDy = -14, kFontSize = 20, kTextW = 472, kTextH = 60;
    static constexpr double kBackX = 80, kBackY = 640 - 70;
    static constexpr double kWheelStep = 65;  // half a row for a notch of the wheel or an arrow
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
    int unlockedCount() const { return unlocked_; }
    // Up/down and page up/down scroll (the wheel too, by its own listener); true when the key
    // was one of those.
    bool key(const KeyEvent& e) override;
    void scrollBy(double dy);

private:
    bool drag(const TouchEvent& e);
    void addRow(const Achievement& a, double y);

    GameState& gs_;
    std::shared_ptr<Shape> veil_;
    GroupPtr area_, content_;
    std::shared_ptr<Image> back_;
    GroupPtr heading_;
    ListenerId wheel_ = 0;
    int unlocked_ = 0;
    double dragStartY_ = 0;
    double maxScroll_ = 0;
};

// Opens the achievements view over the scene of that name (see Achiev::showView). Before the
// record is loaded there is nothing to show: false.
bool showView(Achiev& achiev, const std::string& sceneName);
bool showView(GameState& gs, const std::string& sceneName);
// The view the record has open, if any.
AchievView* viewOf(const Achiev& achiev);

}  // namespace qh
