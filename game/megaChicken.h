#pragma once
// megaChicken: the guard hen of the Hen Guard power-up. She circles the hen house for good, one
// lap every two seconds, hopping over its roof one way and round its front the other, and waits
// for a fox: a fox that dashes in while a guard hen is on duty stops short of the house, the
// hen last sent is dismissed and the fox pays its size and goes (see Fox::atGuardPoint). So every
// guard hen saves one hen.
//
// Who keeps a guard hen alive: her entry in `megaChickenT`. A record dropped without `del` (the
// list cleared when the scene is left) takes her picture off the screen as it goes. Her patrol
// runs in her own tween group `trS`, so the pause menu freezes her where she stands. Like every
// tween group, she must not outlive the engine she was made with.

#include <cstdint>
#include <memory>

#include "state/gameState.h"
#include "engine/core/display.h"

namespace qh {

class Transit;

struct MegaChicken : std::enable_shared_from_this<MegaChicken> {
    static constexpr double kScale = 0.7;
    static constexpr double kTurn = -90;     // the art lies on its side, like the hen house
    static constexpr double kMargin = 20;    // between the hen house's edge and her path
    static constexpr int64_t kHalfLapMs = 1000;
    static constexpr int64_t kHopMs = 500;   // up (or down) and back, each half of a half lap

    // A guard hen beside the hen house (its position and its frame's width and height), in
    // parent, on top of it, already on her patrol. Nothing when the second sheet lacks "chicken1".
    static std::shared_ptr<MegaChicken> create(GameState& gs, Group& parent, double houseX, double houseY,
                                               double houseW, double houseH);

    ~MegaChicken();
    MegaChicken(const MegaChicken&) = delete;
    MegaChicken& operator=(const MegaChicken&) = delete;

    // One lap of her patrol: over the roof to the far side, then round the front back again;
    // the next lap follows on its own.
    void anim();
    // Her patrol stops and she leaves the screen. Any number of calls.
    void del();
    void pause();
    void resume();

    std::shared_ptr<Image> image() const;
    bool onDuty() const { return image() != nullptr; }

    // --- the record, under the game's names ---
    std::weak_ptr<Image> img;
    std::unique_ptr<Transit> trS;
    double nearX = 0, farX = 0;  // the two ends of her path: right and left of the hen house
    double midY = 0, roofY = 0, frontY = 0;

    struct Key {
        explicit Key() = default;
    };
    MegaChicken(Key, GameState& gs);

private:
    // Half a lap to x, hopping to hopY and back, then `then`.
    void half(double x, double hopY, void (MegaChicken::*then)());
    void secondHalf();
};

}  // namespace qh
