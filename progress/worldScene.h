#pragma once
// worldScene: the four worlds as full-screen pages to flip through by swiping or with the arrows.
// Classic is always open; the others are bought once with grains. Choosing an open world applies
// its look, stores it, and opens the shop in it.
//
// The pages are held by `slideView`, a page view that knows nothing of worlds: it slides, turns
// and tells its owner which page is showing. The scene decides what a page means (open or locked,
// its price) through setSlideNumber.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/lifetime.h"
#include "engine/core/scenes.h"
#include "engine/core/tweens.h"
#include "progress/cash.h"

namespace qh {

class SlideView {
public:
    static constexpr double kSwipeThreshold = 40;  // a drag must go further than this to turn
    static constexpr int64_t kSlideMs = 400;
    static constexpr int64_t kPulseMs = 600;  // each half of the arrows' breathing

    // Builds the page view into parent: a black background that takes the swipes, the pages
    // stretched over the whole screen, and the two arrows. onTurn runs whenever a page becomes
    // the current one.
    // titles are drawn on their pages, at kTitleY on the content area.
    SlideView(GameState& gs, Group& parent, std::vector<SheetPtr> images, std::function<void(int)> onTurn,
              std::vector<SheetPtr> titles = {});
    static constexpr double kTitleY = 160;

    GroupPtr group() const { return group_; }
    int current() const { return current_; }
    int count() const { return static_cast<int>(pages_.size()); }

    void jumpToImage(int n);  // shows page n at once
    void nextImage();         // slides one page on, when there is one
    void prevImage();
    void cancelSlide();

private:
    bool onTouch(const TouchEvent& e);
    void slideTo(int n);  // n = current +-1, or current to slide back
    void turnTo(int n);
    void pulse(const std::shared_ptr<Image>& arrow, bool grow);
    double parkedRight() const;
    double parkedLeft() const;

    GameState& gs_;
    GroupPtr group_;
    std::shared_ptr<Shape> background_;
    std::vector<NodePtr> pages_;
    std::shared_ptr<Image> leftArrow_, rightArrow_;
    std::function<void(int)> onTurn_;
    int current_ = 1;
    std::vector<TweenId> slide_;
    double startX_ = 0, lastX_ = 0;
    double pageW_ = 0;  // the widest page, to park them beyond the screen
    // Slide completions check it: the page view may go with its scene while a slide runs.
    Lifetime alive_;
};

class WorldScene : public Scene, public CashView {
public:
    explicit WorldScene(GameState& gs) : gs_(gs) {}
    void create(Group& view) override;
    void enter() override;
    void exit() override;
    void updateCash() override;

    // The price in grains of world n (2 to 4).
    static int unlockPrice(int n) { return 1000 * (n - 1); }

    // The next button's action and the central area's: choose the world if it is open, offer it
    // for sale otherwise.
    void onPlay();
    void setSlideNumber(int n);

private:
    void askUnlock(int n);
    void unlock(int n);

    GameState& gs_;
    Group* view_ = nullptr;
    std::unique_ptr<SlideView> slides_;
    BalanceDisplay balance_;
    GroupPtr banners_;  // the achievements' banners while this screen is up
    std::shared_ptr<Image> locker_, unlocker_, nextBtn_;
};

std::unique_ptr<Scene> makeWorldScene(GameState& gs);

}  // namespace qh
