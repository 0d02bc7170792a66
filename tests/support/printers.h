#pragma once
// How a failed EXPECT_EQ shows the game's own values: by their fields, as a reader of the failure
// needs them, rather than as GoogleTest's dump of the object's bytes. GoogleTest finds these by
// argument-dependent lookup, so a test file that compares one of these types includes this header
// (a file that did not would print that type as bytes).

#include <iosfwd>

#include "engine/core/display.h"
#include "state/achievRecord.h"
#include "state/bindings.h"
#include "state/gameState.h"
#include "state/replay.h"
#include "state/settings.h"

namespace qh {

void PrintTo(const Color& c, std::ostream* os);
void PrintTo(const Tint& t, std::ostream* os);
void PrintTo(const ScoreEntry& s, std::ostream* os);
void PrintTo(const Achievement& a, std::ostream* os);
void PrintTo(const ReplayResult& r, std::ostream* os);
void PrintTo(const Binding& b, std::ostream* os);
void PrintTo(const Bindings& b, std::ostream* os);

}  // namespace qh

// The stored settings live outside the namespace, and so do their printers.
void PrintTo(const PowerEntry& p, std::ostream* os);
void PrintTo(const Slot& s, std::ostream* os);
void PrintTo(const Settings& s, std::ostream* os);
