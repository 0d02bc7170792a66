#pragma once
// power: the two power-up slots of a game and what their power-ups do. A slot is a stone in a
// bottom corner of the real screen with its power-up's icon on it; a tap on a ready stone fires
// the power-up, plays its sound, pulses the stone and starts the cooldown, which is nothing but
// the stone's opacity climbing back from 0.1 to 1 in the scene tween group: the stone at full
// opacity is the one and only sign that a slot is ready.
//
// The scene tween group is not paused with the game, so cooldowns run on behind the pause menu.
// The slots themselves take no taps then (nor after the game's end): the game stands still, and
// a power-up fired behind the pause menu would be spent before the player could see it work.
//
// The power-ups:
// - Time Stop (`BulletTime`, `stopTime`): holds what is on the field when it fires (foxes,
//   skunks, the bear) for 2 s per level. Foxes that come later walk, geese fly on.
// - Goose Squadron (`GooseSquadron`, `launchGeese`): one V of five geese across the field up
//   to level 4, two from level 5 (one from each side); the scene's sweep does the catching.
// - Hen Guard (`HenGuard`, `sendHenGuard`): one guard hen per level, 200 ms apart, round the
//   hen house; each stops one fox at the door.
// - Frenzy (`Frenzy`, `startFrenzy`): for 2 s per level every button matches every colour.
// - Nuke (`Nuke`, `nuke`): every fox, the bear and every skunk on the field go at once, paid in
//   one payment of the whole sum.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "state/gameState.h"
#include "engine/core/display.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"

namespace qh {

class GameScene;

class PowerUps {
public:
    enum Side { Left = 0, Right = 1 };

    static constexpr double kStoneScale = 1.2, kPulseScale = 1.4;
    static constexpr int64_t kPulseMs = 200;
    static constexpr double kCoolingAlpha = 0.1;
    static constexpr double kLeftX = 90, kRightX = 870, kY = 560;  // before the screen's bands
    static constexpr int kSoundChannel = 30;
    static constexpr int64_t kMsPerLevel = 2000;  // Time Stop and Frenzy
    // Time Stop's clock.
    static constexpr int64_t kClockMs = 800;
    static constexpr double kClockTurns = 1440, kClockScale = 8;
    // Hen Guard.
    static constexpr int64_t kGuardGapMs = 200;
    // Nuke.
    static constexpr int64_t kShakeGapMs = 42, kShakeBackMs = 20, kBurstGapMs = 50, kBurstMs = 300;
    static constexpr int kShakes = 5, kBursts = 10;
    static constexpr double kShake = 2;
    static constexpr int kBearWorth = 40, kSkunkWorth = 20;
    static constexpr double kDefaultCoolDownMs = 60000;  // the catalogue's, for every slot power-up

    explicit PowerUps(GameScene& scene);
    ~PowerUps();
    PowerUps(const PowerUps&) = delete;
    PowerUps& operator=(const PowerUps&) = delete;

    // The two stones and their icons, in layer, for the engine's current letter-box.
    void build(Group& layer);

    // `onPowerTap`: a tap on the stone of that side. Fires only a ready slot of a running game;
    // true when it fired.
    bool onPowerTap(Side side);
    // How long a slot of this power-up cools down: `coolDown` x 0.9^C, the Nuke's
    // `coolDown` x (0.9 - L/100)^C, with C the level of the Cooldowns Decreaser and L the
    // Nuke's own. A power-up without a recorded cooldown counts kDefaultCoolDownMs.
    static double cooldownMs(const GameState& gs, const std::string& id);
    // Fires a power-up at its level, as a ready slot does (no sound, no cooldown).
    void fire(const std::string& id);

    void stopTime(int64_t duration);
    void launchGeese(int level);
    void sendHenGuard(int level);
    void startFrenzy(int64_t duration);
    void nuke();

    // --- for the bot, the keyboard hints and tests ---
    const std::string& id(Side side) const { return slots_[side].id; }
    std::shared_ptr<Image> stone(Side side) const;
    std::shared_ptr<Image> icon(Side side) const;
    // A ready slot: its stone stands at full opacity.
    bool ready(Side side) const;
    // The Frenzy icons over the buttons while a Frenzy runs; nothing otherwise.
    GroupPtr frenzyIcons() const;
    // The Time Stop clock while it spins.
    std::shared_ptr<Image> clock() const { return clock_.lock(); }

private:
    struct Slot {
        std::string id;
        std::weak_ptr<Image> stone, icon;
    };
    int level(const std::string& id) const;
    void endTimeStop();
    void endFrenzy();
    void shake();
    void burst(int i);

    GameScene& scene_;
    GameState& gs_;
    std::array<Slot, 2> slots_;
    std::weak_ptr<Group> frenzy_;
    std::weak_ptr<Image> clock_;
    // Every timer of the power-ups holds this weakly: none reaches them after the scene went.
    Lifetime alive_;
};

}  // namespace qh
