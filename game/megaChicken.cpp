/*
 * Builds a picture beside the house and keeps it moving by a chain of tweens. create() fixes the
 * path's coordinates and starts anim(); from there each half lap's completion starts the other
 * half, so no per-frame code is needed. The chain lasts only while both the record and its picture
 * exist.
 */
#include "game/megaChicken.h"

#include "engine/core/engine.h"
#include "game/transit.h"

namespace qh {

MegaChicken::MegaChicken(Key, GameState& gs) : trS(std::make_unique<Transit>(gs.svc.engine)) {}

MegaChicken::~MegaChicken() {
    if (auto i = img.lock(); i && !i->removed()) i->removeSelf();
}

std::shared_ptr<MegaChicken> MegaChicken::create(GameState& gs, Group& parent, double houseX, double houseY,
                                                 double houseW, double houseH) {
    auto hen = std::make_shared<MegaChicken>(Key{}, gs);
    auto image = gs.sheet1 ? newImage(&parent, gs.sheet1, "chicken1") : nullptr;
    if (!image) return nullptr;
    // A house at (500, 300), 100 wide and 80 high, gives ends at x 570 and 430 and hop heights at
    // y 240 and 360.
    hen->nearX = houseX + houseW / 2 + kMargin;
    hen->farX = houseX - houseW / 2 - kMargin;
    hen->midY = houseY;
    hen->roofY = houseY - houseH / 2 - kMargin;
    hen->frontY = houseY + houseH / 2 + kMargin;
    image->x = hen->nearX;
    image->y = hen->midY;
    image->xScale = image->yScale = kScale;
    image->rotation = kTurn;
    hen->img = image;
    // Must come last: half() needs the picture in img and the shared owner that make_shared sets
    // up, so the constructor could not start it.
    hen->anim();
    return hen;
}

std::shared_ptr<Image> MegaChicken::image() const {
    auto i = img.lock();
    return i && !i->removed() ? i : nullptr;
}

void MegaChicken::anim() { half(farX, roofY, &MegaChicken::secondHalf); }

void MegaChicken::secondHalf() { half(nearX, frontY, &MegaChicken::anim); }

void MegaChicken::half(double x, double hopY, void (MegaChicken::*then)()) {
    auto i = image();
    if (!i) return;
    // Held weakly, or the pending tween would keep the record alive.
    std::weak_ptr<MegaChicken> weak = weak_from_this();
    TweenParams across;
    across.time = kHalfLapMs;
    across.x = x;
    // Relative to the current angle, so it keeps growing: -90, 90, 270.
    across.rotation = i->rotation + 180;
    across.onComplete = [weak, then] {
        if (auto self = weak.lock()) ((*self).*then)();
    };
    // A hop: off the ground quickly, slowing at the top, and down again gathering speed.
    TweenParams up;
    up.time = kHopMs;
    up.y = hopY;
    up.transition = Easing::OutQuad;
    TweenParams down;
    down.time = kHopMs;
    // Waits out the rise, so the landing falls at 1000 ms, together with the end of the crossing.
    down.delay = kHopMs;
    down.y = midY;
    down.transition = Easing::InQuad;
    trS->add(i, std::move(across));
    trS->add(i, std::move(up));
    trS->add(i, std::move(down));
}

void MegaChicken::del() {
    trS->cancelAll(false, true);
    if (auto i = img.lock(); i && !i->removed()) i->removeSelf();
    img.reset();
}

void MegaChicken::pause() { trS->pauseAll(); }

void MegaChicken::resume() { trS->resumeAll(); }

}  // namespace qh
