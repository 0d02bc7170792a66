#pragma once
// sliderScene: the free-grains screen. Two offers as cards, 100 grains each for posting about
// the game on Facebook and on Twitter (each paid once, by fb and tw), and on the very first
// visit a gift of 200 grains from the fox. Reached from the shop and the world selection with a
// cross-fade; its back button returns to whichever of them opened it.
//
// The cards ride in `slideViewStore`, a carousel of three cards a page that pages sideways.
// With the game's two cards there is one page: a swipe only drags them a little and lets them
// spring back.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/input.h"
#include "engine/core/scenes.h"
#include "engine/core/tweens.h"
#include "progress/cash.h"

namespace qh {

class SlideViewStore {
public:
    static constexpr double kWidth = 960;           // the content area's; every position follows it
    static constexpr int kPerPage = 3;
    static constexpr double kSwipeThreshold = 120;  // a drag must go further than this to turn
    static constexpr double kFollow = 0.2;          // the cards follow a finger at a fifth of its travel
    static constexpr int64_t kTurnMs = 400;
    static constexpr int64_t kSpringMs = 400;       // the left and the middle card
    static constexpr int64_t kSpringRightMs = 200;  // the right card
    static constexpr int64_t kPulseMs = 600;        // each half of the arrows' breathing, as in the world selection

    // Builds the carousel into parent: the background (which takes the swipes), the cards in the
    // order given, and the two arrows. top and bottom are margins of the visible content area;
    // the cards stand at half the height that is left.
    SlideViewStore(GameState& gs, std::vector<GroupPtr> cards, NodePtr background, double top, double bottom,
                   Group& parent);
    ~SlideViewStore();
    SlideViewStore(const SlideViewStore&) = delete;
    SlideViewStore& operator=(const SlideViewStore&) = delete;

    // Removes the swipe handler and the background, and the arrows with their handlers. The
    // cards stay with their parent. Safe to call more than once.
    void cleanUp();

    void nextPage();  // when there is one
    void prevPage();

    int page() const { return page_; }
    int pages() const;
    GroupPtr group() const { return group_; }
    // x of the k-th place of the shown page (0, 1, 2): 0.2, 0.5 and 0.8 of the width.
    static double placeX(int k) { return (0.2 + 0.3 * k) * kWidth; }
    // The same for a page of n cards: a page that is not full stands in the middle, its cards
    // as far apart as on a full one (two cards: 0.35 and 0.65).
    static double placeX(int k, int n) { return (0.5 + 0.3 * (k - (n - 1) / 2.0)) * kWidth; }

private:
    struct Move {
        TweenId id;
        std::weak_ptr<Node> node;
        double x;
    };
    bool onTouch(const TouchEvent& e);
    std::vector<int> onPage(int page) const;  // indices into cards_
    void slide(int card, double x, int64_t time, Easing easing);
    void finishSlide();  // a running slide jumps to its end
    void turn(int to);
    void springBack();
    void showArrows();

    GameState& gs_;
    // Held apart from gs_: the carousel may be freed with its scene after the state has gone.
    Tweens& tweens_;
    GroupPtr group_;
    NodePtr background_;
    std::vector<GroupPtr> cards_;
    std::shared_ptr<Image> leftArrow_, rightArrow_;
    double cardY_ = 320;
    int page_ = 1;
    std::vector<Move> moves_;
    double startX_ = 0, lastX_ = 0;
    bool cleaned_ = false;
};

// What the cards call; the application hands in its fb and tw. Either may be empty (a test, a
// build without the service): the tap is then only logged.
struct SocialHooks {
    std::function<void()> postScreen;  // fb
    std::function<void()> postTo;      // tw
};

inline constexpr int kFirstVisitGift = 200;
inline constexpr int64_t kGiftBubbleMs = 1000;
inline const std::string kGiftText =
    "Thank you for visiting my store. I have a gift for you: \n\t\t\t  200 grains! ";

class SliderScene : public Scene, public CashView {
public:
    SliderScene(GameState& gs, SocialHooks hooks) : gs_(gs), hooks_(std::move(hooks)) {}
    void create(Group& view) override;
    void enter() override;
    void exit() override;
    void destroy() override;
    void updateCash() override;

    SlideViewStore* carousel() const { return carousel_.get(); }
    // The scene the back button returns to.
    const std::string& cameFrom() const { return from_; }

private:
    GroupPtr makeCard(const std::string& title, const char* picture, double w, double h, std::function<void()> onTap);
    void tapFacebook();
    void tapTwitter();
    void giftBubble();
    void saveVisit();

    GameState& gs_;
    SocialHooks hooks_;
    Group* view_ = nullptr;
    std::unique_ptr<SlideViewStore> carousel_;
    BalanceDisplay balance_;
    GroupPtr banners_;  // the achievements' banners while this screen is up
    std::string from_;
};

std::unique_ptr<Scene> makeSliderScene(GameState& gs, SocialHooks hooks = {});

}  // namespace qh
