#pragma once
// phases: the values of a fox's and a skunk's `faza` (Polish for "phase"), where it is on its way
// round the hen house. The record keeps the game's own strings; these names are what the code
// compares against, so a misspelt phase is a compile error rather than a test that never matches.

namespace qh::phases {

inline constexpr char walkingIn[] = "";      // from the spawn point to the circle
inline constexpr char circling[] = "faza2";  // round the hen house towards its east side
inline constexpr char dash[] = "faza3";      // straight at the house (a fox only)
inline constexpr char escape[] = "faza4";    // off to the right edge with a hen (a fox only)

}  // namespace qh::phases
