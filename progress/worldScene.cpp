#include "progress/worldScene.h"
#include "state/achiev.h"
#include "state/cover.h"

#include <array>

#include "state/sceneNames.h"
#include "engine/core/engine.h"
#include "engine/core/sheets.h"
#include "progress/arrows.h"

namespace qh {

namespace {

constexpr std::array<const char*, 4> kPageImages{"graph/cl.png", "graph/st.png", "graph/zi.png", "graph/cm.png"};
constexpr std::array<const char*, 4> kWorldNames{"Classic", "Steampunk", "Winter", "Cemetery"};
// Each world's title board, drawn in its own style.
constexpr std::array<const char*, 4> kPageTitles{"graph/cl_title.png", "graph/st_title.png", "graph/zi_title.png",
                                                 "graph/cm_title.png"};

}  // namespace

SlideView::SlideView(GameState& gs, Group& parent, std::vector<SheetPtr> images, std::function<void(int)> onTurn,
                     std::vector<SheetPtr> titles)
    : gs_(gs), group_(newGroup(&parent)), onTurn_(std::move(onTurn)) {
    const Letterbox& lb = gs.svc.engine.letterbox();
    group_->name = "slideView";
    background_ = newRect(group_.get(), 480, 320, lb.whW, lb.whH);
    background_->setFillColor(0, 0, 0);
    background_->name = "slideBackground";
    background_->onTouch = [this](const TouchEvent& e) { return onTouch(e); };
    for (size_t i = 0; i < images.size(); ++i) {
        const SheetPtr& img = images[i];
        // A page is the world's picture covering the screen at its own proportions, and its
        // title board at a fixed place of the content area, so no shape of window cuts it.
        auto page = newGroup(group_.get());
        if (auto picture = img ? newImage(page.get(), img, 1) : nullptr) {
            const double s = coverScale(lb, picture->width, picture->height);
            picture->width *= s;
            picture->height *= s;
            pageW_ = std::max(pageW_, picture->width);
        } else {
            // A missing picture still gets its page, so the numbering of the worlds holds.
            auto plain = newRect(page.get(), 0, 0, lb.whW, lb.whH);
            plain->setFillColor(30, 30, 30);
            pageW_ = std::max(pageW_, lb.whW);
        }
        if (i < titles.size() && titles[i])
            if (auto title = newImage(page.get(), titles[i], 1)) {
                title->name = "title";
                title->y = kTitleY - 320;
            }
        page->y = 320;
        page->name = "page" + std::to_string(pages_.size() + 1);
        pages_.push_back(page);
    }
    for (const auto& page : pages_) page->x = parkedRight();
    PagingArrows arrows =
        newPagingArrows(gs, *group_, 320, SlideView::kPulseMs, [this] { nextImage(); }, [this] { prevImage(); });
    rightArrow_ = arrows.right;
    leftArrow_ = arrows.left;
}

// Wholly beyond the real screen's edges, whatever its shape: a page waiting beside the current
// one must never show a strip of itself.
double SlideView::parkedRight() const {
    const Letterbox& lb = gs_.svc.engine.letterbox();
    return lb.ox + lb.whW + pageW_ / 2 + 20;
}
double SlideView::parkedLeft() const {
    const Letterbox& lb = gs_.svc.engine.letterbox();
    return lb.ox - pageW_ / 2 - 20;
}

bool SlideView::onTouch(const TouchEvent& e) {
    Input& input = gs_.svc.engine.input;
    switch (e.phase) {
        case TouchPhase::Began:
            input.setFocus(background_.get(), e.id);
            startX_ = lastX_ = e.x;
            break;
        case TouchPhase::Moved: {
            cancelSlide();
            const double dx = e.x - lastX_;
            lastX_ = e.x;
            for (int n = current_ - 1; n <= current_ + 1; ++n)
                if (n >= 1 && n <= count()) pages_[static_cast<size_t>(n - 1)]->x += dx;
            break;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            const double d = e.x - startX_;
            if (d < -kSwipeThreshold && current_ < count()) {
                slideTo(current_ + 1);
            } else if (d > kSwipeThreshold && current_ > 1) {
                slideTo(current_ - 1);
            } else {
                slideTo(current_);
            }
            input.setFocus(nullptr, e.id);
            break;
        }
    }
    return true;
}

void SlideView::nextImage() {
    if (current_ < count()) slideTo(current_ + 1);
}

void SlideView::prevImage() {
    if (current_ > 1) slideTo(current_ - 1);
}

void SlideView::cancelSlide() {
    for (TweenId id : slide_) gs_.svc.engine.tweens.cancel(id);
    slide_.clear();
}

void SlideView::slideTo(int n) {
    // A new slide replaces a running one, so two quick arrow taps cannot skip a page.
    cancelSlide();
    Tweens& tweens = gs_.svc.engine.tweens;
    auto move = [&](int page, double x, std::function<void()> done = {}) {
        if (page < 1 || page > count()) return;
        TweenParams p;
        p.time = kSlideMs;
        p.transition = Easing::OutExpo;
        p.x = x;
        p.onComplete = std::move(done);
        slide_.push_back(tweens.to(pages_[static_cast<size_t>(page - 1)], std::move(p)));
    };
    const int from = current_;
    LifeToken alive = alive_.token();
    if (n == from + 1) {
        move(from, parkedLeft());
        move(n, 480, [this, alive, n] {
            if (!alive.expired()) turnTo(n);
        });
    } else if (n == from - 1) {
        move(from, parkedRight());
        move(n, 480, [this, alive, n] {
            if (!alive.expired()) turnTo(n);
        });
    } else {
        move(from, 480);
        move(from - 1, parkedLeft());
        move(from + 1, parkedRight());
    }
}

void SlideView::turnTo(int n) {
    slide_.clear();
    current_ = n;
    if (rightArrow_) rightArrow_->visible = n < count();
    if (leftArrow_) leftArrow_->visible = n > 1;
    if (n < count()) pages_[static_cast<size_t>(n)]->x = parkedRight();
    if (n > 1) pages_[static_cast<size_t>(n - 2)]->x = parkedLeft();
    if (onTurn_) onTurn_(n);
}

void SlideView::jumpToImage(int n) {
    cancelSlide();
    if (n < 1 || n > count()) n = 1;
    for (int i = 1; i <= count(); ++i)
        pages_[static_cast<size_t>(i - 1)]->x = i < n ? parkedLeft() : i > n ? parkedRight() : 480;
    turnTo(n);
}

// --- the scene ---

void WorldScene::create(Group& view) {
    view_ = &view;
    const Letterbox& lb = gs_.svc.engine.letterbox();
    std::vector<SheetPtr> images;
    std::vector<SheetPtr> titles;
    for (const char* path : kPageImages) images.push_back(gs_.svc.sheets.loadImage(path));
    for (const char* path : kPageTitles) titles.push_back(gs_.svc.sheets.loadImage(path));
    slides_ = std::make_unique<SlideView>(
        gs_, view, std::move(images),
        [this](int n) {
            setSlideNumber(n);
            // Not stored and not applied: it only makes the next visit open on this page, and it
            // is the world the unlock dialogs speak of.
            gs_.gamestyle = n;
        },
        std::move(titles));

    balance_ = newBalance(gs_, view);
    banners_ = newGroup(&view);
    banners_->name = "banners";

    // The middle of the page chooses (or offers) the world; it is not drawn but takes taps.
    auto centre = newRect(&view, 480, 320, 400, 200);
    centre->name = "centre";
    centre->visible = false;
    centre->isHitTestable = true;
    centre->onTap = [this](const TapEvent&) {
        onPlay();
        return true;
    };

    if (auto more = newImage(&view, gs_.shopSheet, "getMoreBoard")) {
        more->name = "getMoreBoard";
        more->rotation = -90;
        more->x = 480;
        more->y = lb.whH + lb.oy - 50;
        more->onTap = [this](const TapEvent&) {
            gs_.svc.engine.scenes.gotoScene(scenes::sliderScene, SceneEffect::CrossFade);
            return true;
        };
    }

    if (auto board = newImage(&view, gs_.shopSheet, "smallBoard")) {
        board->x = 50;
        board->y = 50;
    }
    auto onBoard = [&](const char* frame) {
        auto img = newImage(&view, gs_.shopSheet, frame);
        if (img) {
            img->x = 50;
            img->y = 50;
            img->name = frame;
        }
        return img;
    };
    locker_ = onBoard("locker");
    unlocker_ = onBoard("unlocker");
    if (locker_)
        locker_->onTap = [this](const TapEvent&) {
            askUnlock(slides_->current());
            return true;
        };

    if (auto back = newImage(&view, gs_.shopSheet, "backBtn")) {
        back->name = "backBtn";
        back->x = lb.ox + 60;
        back->y = lb.whH + lb.oy - 60;
        back->onTap = [this](const TapEvent&) {
            curtainTo(gs_, scenes::menu);
            return true;
        };
    }
    nextBtn_ = newImage(&view, gs_.shopSheet, "nextBtn");
    if (nextBtn_) {
        nextBtn_->name = "nextBtn";
        nextBtn_->focusDefault = true;  // the keys start on playing in the world on show
        nextBtn_->x = lb.whW + lb.ox - 60;
        nextBtn_->y = lb.whH + lb.oy - 60;
        nextBtn_->onTap = [this](const TapEvent&) {
            onPlay();
            return true;
        };
    }

    slides_->jumpToImage(gs_.gamestyle.value_or(1));
}

void WorldScene::enter() {
    removePreviousScene(gs_);
    hostBannersTopRight(gs_, banners_);
}

void WorldScene::exit() { setBannerHost(gs_, BannerHost{}); }

void WorldScene::updateCash() { balance_.show(gs_.cash); }

void WorldScene::setSlideNumber(int n) {
    const bool open = gs_.IsUnlocked(n);
    if (nextBtn_) nextBtn_->visible = open;
    if (unlocker_) unlocker_->visible = open;
    if (locker_) locker_->visible = !open;
}

void WorldScene::onPlay() {
    const int n = slides_->current();
    if (!gs_.IsUnlocked(n)) {
        askUnlock(n);
        return;
    }
    curtainTo(gs_, scenes::storeScene);
    // Applied even when it is the world already in use: its look is loaded afresh.
    gs_.gamestyle = n;
    gs_.changeGameStyle();
    gs_.store([n](nlohmann::json& rec) { rec["gamestyle"] = n; });
}

void WorldScene::askUnlock(int n) {
    if (n < 2 || n > 4 || gs_.IsUnlocked(n)) return;
    const int price = unlockPrice(n);
    // Too few grains: the shortfall at once, not a question whose "Yes" can only fail.
    if (gs_.cash < price) {
        notEnoughGrains(gs_, "theme", price, lifetime());
        return;
    }
    LifeToken alive = lifetime();
    gs_.svc.engine.alerts.show(kWorldNames[static_cast<size_t>(n - 1)],
                               "Would you like to spend " + std::to_string(price) + " grains to unlock this theme?",
                               {"No", "Yes"}, [this, alive, n](int button) {
                                   if (button == 2 && !alive.expired()) unlock(n);
                               });
}

void WorldScene::unlock(int n) {
    // Two dialogs for the same world can be open at once (a tap on the centre, then on the
    // lock): only the first "Yes" may take the grains.
    if (gs_.IsUnlocked(n)) return;
    const int price = unlockPrice(n);
    if (gs_.cash < price) {
        notEnoughGrains(gs_, "theme", price, lifetime());
        return;
    }
    // The world is stored before the grains are taken, so an interrupted purchase can only
    // ever favour the player.
    gs_.unlockWorld(n);
    gs_.cash -= price;
    gs_.store([cash = gs_.cash](nlohmann::json& rec) { rec["cash"] = cash; });
    updateCash();
    setSlideNumber(slides_->current());
}

std::unique_ptr<Scene> makeWorldScene(GameState& gs) { return std::make_unique<WorldScene>(gs); }

}  // namespace qh
