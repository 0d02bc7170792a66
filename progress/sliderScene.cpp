/*
 * Builds a screen of cards that offer grains and runs the sideways carousel they ride in. create()
 * makes the cards and hands them to the carousel, which then moves them itself: touches on the
 * background drag the current page, and on release the cards tween to a neighbouring page or back
 * to their places. enter() works out where the back button leads and, on the first visit, starts
 * the timer that ends in the fox's gift. The gift changes only the shared state, and exit() and
 * destroy() write it to the record.
 */
#include "progress/sliderScene.h"
#include "state/cover.h"

#include <algorithm>

#include "state/curtain.h"
#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "state/achiev.h"
#include "progress/arrows.h"
#include "progress/showFox.h"

namespace qh {

namespace {

// The handlers are cleared before the node goes, because they capture the carousel: a node that
// something else still holds must not call into it afterwards. A null node is skipped.
void drop(const NodePtr& n) {
    if (!n) return;
    n->onTouch = nullptr;
    n->onTap = nullptr;
    if (!n->removed()) n->removeSelf();
}

}  // namespace

// --- the carousel ---------------------------------------------------------------------------

SlideViewStore::SlideViewStore(GameState& gs, std::vector<GroupPtr> cards, NodePtr background, double top,
                               double bottom, Group& parent)
    : gs_(gs),
      tweens_(gs.svc.engine.tweens),
      group_(newGroup(&parent)),
      background_(std::move(background)),
      cards_(std::move(cards)) {
    group_->name = "slideViewStore";
    // Without margins this is 320; a top of 100 and a bottom of 40 would give 100 + 500 / 2 = 350.
    cardY_ = top + (640 - top - bottom) / 2;
    if (background_) {
        group_->insert(background_);
        background_->onTouch = [this](const TouchEvent& e) { return onTouch(e); };
    }
    for (size_t i = 0; i < cards_.size(); ++i) {
        const GroupPtr& card = cards_[i];
        group_->insert(card);
        // The first page stands in its places; every later card waits off to the right, each a
        // place further out.
        const int firstPage = static_cast<int>(std::min<size_t>(cards_.size(), kPerPage));
        // Two cards stand at 336 and 624. In a set of four, the last one (i = 3) waits at 864 +
        // 576 = 1440, well past the right edge.
        card->x = i < kPerPage ? placeX(static_cast<int>(i), firstPage)
                               : 0.9 * kWidth + 0.2 * kWidth * static_cast<double>(i);
        card->y = cardY_;
    }
    // Both callbacks capture this, so cleanUp() has to strip the arrows before the carousel is
    // freed.
    PagingArrows arrows = newPagingArrows(
        gs, *group_, cardY_, SlideViewStore::kPulseMs, [this] { nextPage(); }, [this] { prevPage(); });
    rightArrow_ = arrows.right;
    leftArrow_ = arrows.left;
    showArrows();
}

SlideViewStore::~SlideViewStore() { cleanUp(); }

// Running slides are cancelled where they are, not finished as in finishSlide(). The flag is set
// first and also turns later touches and page calls into no-ops.
void SlideViewStore::cleanUp() {
    if (cleaned_) return;
    cleaned_ = true;
    for (const Move& m : moves_) tweens_.cancel(m.id);
    moves_.clear();
    drop(background_);
    drop(leftArrow_);
    drop(rightArrow_);
    background_.reset();
    leftArrow_.reset();
    rightArrow_.reset();
}

// Rounds up: four cards give (4 + 2) / 3 = 2 pages. An empty carousel still counts as one page, so
// page_ = 1 stays in range.
int SlideViewStore::pages() const {
    return std::max(1, static_cast<int>((cards_.size() + kPerPage - 1) / kPerPage));
}

// Pages count from 1 and indices from 0. Page 2 of four cards yields only index 3, as 4 and 5 fall
// outside; a page out of range yields an empty list.
std::vector<int> SlideViewStore::onPage(int page) const {
    std::vector<int> out;
    for (int k = 0; k < kPerPage; ++k) {
        const int i = (page - 1) * kPerPage + k;
        if (i >= 0 && i < static_cast<int>(cards_.size())) out.push_back(i);
    }
    return out;
}

void SlideViewStore::showArrows() {
    if (rightArrow_) rightArrow_->visible = page_ < pages();
    if (leftArrow_) leftArrow_->visible = page_ > 1;
}

// The focus taken on Began keeps the finger's later events coming to the background even over a
// card, and it is given back on release. A cancelled touch is settled like a lifted one.
bool SlideViewStore::onTouch(const TouchEvent& e) {
    if (cleaned_) return false;
    Input& input = gs_.svc.engine.input;
    switch (e.phase) {
        case TouchPhase::Began:
            // A finger that comes down while the cards are still sliding takes them where the
            // slide was going, so no card is left stranded half-way.
            finishSlide();
            input.setFocus(background_.get(), e.id);
            startX_ = lastX_ = e.x;
            break;
        case TouchPhase::Moved: {
            // Steps are measured from the last event, not from the start, because they are added
            // to x: a finger moving 100 shifts the page by 20.
            const double dx = (e.x - lastX_) * kFollow;
            lastX_ = e.x;
            for (int i : onPage(page_)) cards_[static_cast<size_t>(i)]->x += dx;
            break;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            // The threshold applies to the finger's travel, not the cards'. A drag of 150 to the
            // left turns the page although the cards followed by only 30; exactly 120, or a drag
            // with no page on that side, springs back.
            const double d = e.x - startX_;
            if (d < -kSwipeThreshold && page_ < pages())
                turn(page_ + 1);
            else if (d > kSwipeThreshold && page_ > 1)
                turn(page_ - 1);
            else
                springBack();
            input.setFocus(nullptr, e.id);
            break;
        }
    }
    return true;
}

// Each slide is remembered with its target so that finishSlide() can complete it early. Callers
// run finishSlide() first, so moves_ holds just the latest batch.
void SlideViewStore::slide(int card, double x, int64_t time, Easing easing) {
    const GroupPtr& c = cards_[static_cast<size_t>(card)];
    TweenParams p;
    p.time = time;
    p.transition = easing;
    p.x = x;
    moves_.push_back(Move{tweens_.to(c, std::move(p)), c, x});
}

// A card jumps only if cancel() reports true for its tween. Began has already emptied the list, so
// the call at the start of springBack() leaves dragged cards where the finger left them, and they
// glide home from there.
void SlideViewStore::finishSlide() {
    for (const Move& m : moves_)
        if (tweens_.cancel(m.id))
            if (auto n = m.node.lock()) n->x = m.x;
    moves_.clear();
}

// The caller must pass an existing page other than the current one. Outgoing cards park at -288
// when going forward and at 1344 when going back, which is the side they must return from later.
// page_ changes only after the old page has been sent off, and before showArrows() reads it.
void SlideViewStore::turn(int to) {
    finishSlide();
    const bool forward = to > page_;
    for (int i : onPage(page_)) slide(i, forward ? -0.3 * kWidth : 1.4 * kWidth, kTurnMs, Easing::OutExpo);
    int k = 0;
    const std::vector<int> next = onPage(to);
    // Places depend on how many cards the new page has: a single card goes to the middle, 480.
    for (int i : next) slide(i, placeX(k++, static_cast<int>(next.size())), kTurnMs, Easing::OutExpo);
    page_ = to;
    showArrows();
}

void SlideViewStore::springBack() {
    finishSlide();
    int k = 0;
    const std::vector<int> shown = onPage(page_);
    for (int i : shown) {
        // k is 2 only on a full page, so with two cards both take the longer time.
        slide(i, placeX(k, static_cast<int>(shown.size())), k == 2 ? kSpringRightMs : kSpringMs, Easing::Linear);
        ++k;
    }
}

void SlideViewStore::nextPage() {
    if (!cleaned_ && page_ < pages()) turn(page_ + 1);
}

void SlideViewStore::prevPage() {
    if (!cleaned_ && page_ > 1) turn(page_ - 1);
}

// --- the scene ------------------------------------------------------------------------------

GroupPtr SliderScene::makeCard(const std::string& title, const char* picture, double w, double h,
                               std::function<void()> onTap) {
    const SheetPtr& shop = gs_.shopSheet;
    // The conditional makes a temporary string in either case, and binding it to a const reference
    // keeps it alive until the function returns.
    const std::string& font = gs_.font2.empty() ? std::string("system") : gs_.font2;
    constexpr double kSize = 35;
    auto card = newGroup(nullptr);
    card->name = "card:" + title;
    // Positions count from the card's centre. A missing sheet or picture gives null and the card
    // is built without it, so callers test the result before using it.
    auto put = [&](const SheetPtr& sheet, const char* frame, double x, double y) {
        auto img = sheet ? newImage(card.get(), sheet, frame) : nullptr;
        if (img) {
            img->x = x;
            img->y = y;
        }
        return img;
    };
    auto say = [&](const std::string& text, double x, double y, TextAlign align) {
        auto t = newText(card.get(), text, x, y, font, kSize, 0, 0, align);
        t->setFillColor(90, 50, 20);
        return t;
    };

    // Title board on top, object board in the middle, price board at the bottom; the boards
    // touch the way the shop's do.
    constexpr double kObjectHalf = 217.0 / 2, kTitleY = -(kObjectHalf + 66.0 / 2 + 6),
                     kPriceY = kObjectHalf + 69.0 / 2 + 6;
    // The board heights 217, 66 and 69 put the title board at -147.5 and the price board at 149.
    put(shop, "titleBoard", 0, kTitleY);
    say(title, 0, kTitleY, TextAlign::Center)->name = "title:" + title;
    put(shop, "objectBoard", 0, 0);
    if (auto pic = put(gs_.sheet1, picture, 0, -10)) {
        pic->width = w;
        pic->height = h;
        pic->xScale = pic->yScale = 1.2;
        pic->name = picture;
    }
    // Under the picture: a grain and the amount, centred as one line.
    const double pictureBottom = -10 + h * 1.2 / 2;
    // For a picture 87 high the bottom is -10 + 52.2 = 42.2, and the line sits halfway to the
    // board's edge at 75.35.
    const double lineY = (pictureBottom + kObjectHalf) / 2;
    put(shop, "blackSeed", -44, lineY);
    auto amount = say("x " + std::to_string(100), -19, lineY, TextAlign::Left);
    // With the anchor at the left edge the text grows to the right from the grain, whatever its
    // length.
    amount->anchorX = 0;
    amount->name = "amount:" + title;
    put(shop, "priceBoard", 0, kPriceY);
    put(shop, "coins", -62, kPriceY);
    auto price = say("  FREE", -45, kPriceY, TextAlign::Left);
    price->anchorX = 0;
    price->name = "price:" + title;
    // The ribbon cuts the object board's upper right corner, its ends on the two edges.
    constexpr double kRibbonX = 117.5 - 54, kRibbonY = -kObjectHalf + 54;
    // The ribbon's centre comes out at 63.5, -54.5. The picture may be missing, but its text below
    // is made regardless.
    if (auto promo = put(shop, "promo", kRibbonX, kRibbonY)) promo->rotation = 45;
    auto ribbon = say("Free!", kRibbonX, kRibbonY, TextAlign::Center);
    ribbon->rotation = 45;
    ribbon->setFillColor(255, 255, 255);
    ribbon->name = "ribbon:" + title;

    // The handler sits on the group, so the card answers as a whole, and it keeps its own copy of
    // the callback.
    card->onTap = [onTap](const TapEvent&) {
        onTap();
        return true;
    };
    return card;
}

void SliderScene::create(Group& view) {
    view_ = &view;
    const Letterbox& lb = gs_.svc.engine.letterbox();

    NodePtr background;
    // The carousel takes its swipes through this node, so a plain rectangle stands in when there
    // is no cover picture.
    if (auto bg = newCover(nullptr, gs_.sheet, lb)) {
        background = bg;
    } else {
        auto plain = newRect(nullptr, 0, 0, lb.whW, lb.whH);
        plain->setFillColor(90, 140, 70);
        background = plain;
    }
    background->x = 480;
    background->y = 320;
    background->name = "sliderBackground";

    std::vector<GroupPtr> cards;
    cards.push_back(makeCard("Facebook", "Connect to facebook", 93, 87, [this] { tapFacebook(); }));
    cards.push_back(makeCard("Twitter", "Connect to twitter", 95, 87, [this] { tapTwitter(); }));
    // The carousel goes into the view before the balance, the banners and the back button, which
    // therefore lie in front of it.
    carousel_ = std::make_unique<SlideViewStore>(gs_, std::move(cards), background, 0, 0, view);

    balance_ = newBalance(gs_, view);
    banners_ = newGroup(&view);
    banners_->name = "banners";

    if (auto back = newImage(&view, gs_.shopSheet, "backBtn")) {
        back->name = "backBtn";
        back->x = lb.ox + 60;
        // Measured from the screen's real bottom edge, not the content area's 640, so the button
        // stays in the corner on any letterbox.
        back->y = lb.whH + lb.oy - 60;
        back->onTap = [this](const TapEvent&) {
            // While the fox waits for an answer the tap is swallowed without effect. from_ is read
            // at the tap, since enter() sets it only after this handler is made.
            if (!gs_.foxShowed) curtainTo(gs_, from_);
            return true;
        };
    }
}

void SliderScene::enter() {
    auto& sm = gs_.svc.engine.scenes;
    from_ = sm.previous();
    // Only the two screens that offer "Get More" open this one; anything else (a start straight
    // into it) goes back to the world selection.
    if (from_.empty() || from_ == scenes::sliderScene) from_ = scenes::worldScene;
    removePreviousScene(gs_);
    // The host is set before showAchiev() below, so that the banner of the first visit can appear
    // in this screen's own group.
    hostBannersTopRight(gs_, banners_);

    if (!gs_.isFirstShop) return;
    // Cleared on entering, not on accepting: the gift is offered during this one visit, whether or
    // not the player takes it.
    gs_.isFirstShop = false;
    showAchiev(gs_, "Windowshoper");
    gs_.svc.engine.timers.performWithDelay(kGiftBubbleMs, [this](const TimerEvent&) { giftBubble(); }, 1, lifetime());
}

// A second has passed since enter(), so the scene may no longer be the current one.
void SliderScene::giftBubble() {
    auto& sm = gs_.svc.engine.scenes;
    if (sm.current() != scenes::sliderScene || !view_) return;
    // The player is on the way out behind the curtain: the gift is gone with the visit.
    for (const auto& child : view_->children())
        if (child->name == "curtain") return;
    LifeToken alive = lifetime();
    showFox(gs_, scenes::sliderScene, 1, 2, kGiftText, [this, alive] {
        // The token is tested first because the scene may be gone, and then even reading gs_
        // through this would be invalid.
        if (alive.expired() || gs_.svc.engine.scenes.current() != scenes::sliderScene) return;
        gs_.cash += kFirstVisitGift;
        updateCash();
    });
}

void SliderScene::tapFacebook() {
    if (gs_.fblogged) {
        gs_.svc.engine.alerts.show("Ooops!", "It looks like you are already logged in.", {"OK"}, [](int) {});
        return;
    }
    // Calling an empty std::function throws, so the hook is tested first. The tap itself adds no
    // grains.
    if (hooks_.postScreen)
        hooks_.postScreen();
    else
        log("Facebook sharing is not available in this build");
}

void SliderScene::tapTwitter() {
    if (hooks_.postTo)
        hooks_.postTo();
    else
        log("Twitter sharing is not available in this build");
}

// Runs from both exit() and destroy(); a second run simply writes the current values again. The
// lambda takes cash by value and so does not depend on the scene.
void SliderScene::saveVisit() {
    gs_.isFirstShop = false;
    const int cash = gs_.cash;
    gs_.store([cash](nlohmann::json& rec) {
        rec["cash"] = cash;
        rec["isFirstShop"] = false;
    });
}

// The banner host is reset first, so no later banner is sent to a group that goes away with this
// view.
void SliderScene::exit() {
    setBannerHost(gs_, BannerHost{});
    saveVisit();
    if (balance_.group && !balance_.group->removed()) balance_.group->removeSelf();
    if (carousel_) carousel_->cleanUp();
}

void SliderScene::destroy() {
    saveVisit();
    // A question still open disappears with the view. If its flag stayed up in the shared state,
    // the buttons that test it, here and in the shop, would remain dead.
    gs_.foxShowed = false;
}

void SliderScene::updateCash() { balance_.show(gs_.cash); }

std::unique_ptr<Scene> makeSliderScene(GameState& gs, SocialHooks hooks) {
    return std::make_unique<SliderScene>(gs, std::move(hooks));
}

}  // namespace qh
