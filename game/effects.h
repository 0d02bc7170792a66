#pragma once
// effects: the poof, a four-frame puff of smoke, is how every enemy leaves the field. Each actor
// makes its own poofs from the same frames of the first sheet; the variants differ only in size,
// speed, how long they last and their tint, so they are kept here side by side where they can
// be compared at a glance.
//
// A fox that vanishes does not get a new sprite: its own sprite switches to the poof sequence
// (kFoxPoofMs, two cycles), which is why the sequence itself is offered separately.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/display.h"
#include "engine/core/timers.h"

namespace qh {

class Engine;

struct PoofStyle {
    double scale = 1;
    int64_t cycle = 400;        // ms of one run through the four frames
    int loops = 1;              // cycles; 0 = endless (the timer below ends it)
    int64_t removeAfter = 400;  // ms until the sprite is taken away
};

namespace poofs {
// A fox's colour slot is shot off: tinted with the tapped colour at alpha 220. Removed after one
// of its two cycles, so the second is never seen.
inline constexpr PoofStyle foxSlot{0.75, 400, 2, 400};
inline constexpr PoofStyle bearSlot{0.75, 400, 1, 400};
// Each of the ten puffs of a dying bear.
inline constexpr PoofStyle bearKill{0.9, 400, 1, 400};
inline constexpr PoofStyle bearNuke{1.8, 500, 0, 501};
inline constexpr PoofStyle skunk{1.5, 500, 0, 500};
}  // namespace poofs

inline constexpr int64_t kFoxPoofMs = 400;  // one cycle of the fox's own poof
inline constexpr int kFoxPoofLoops = 2;     // so a fox takes 800 ms to vanish
inline constexpr int kSlotPoofAlpha = 220;

// The poof frames as a named sequence "poof", for any sprite of the first sheet.
NamedSequence poofSequence(int64_t cycle, int loops);

// A poof at (x, y) in layer's coordinates, playing at once and removing itself after
// style.removeAfter ms. Without a tint it stays white. Nothing when the sheet lacks the frames.
std::shared_ptr<Sprite> poof(Engine& engine, const SheetPtr& sheet, Group& layer, double x, double y,
                             const PoofStyle& style, std::optional<Color> tint = std::nullopt);

// A dying bear: ten poofs, one every 100 ms, each within 20 units of (x, y) in both directions.
// The scatter is looks only and comes from the cosmetic generator. The timer stops by itself
// when the layer goes.
TimerId bearKillPoofs(Engine& engine, const SheetPtr& sheet, const GroupPtr& layer, double x, double y);

}  // namespace qh
