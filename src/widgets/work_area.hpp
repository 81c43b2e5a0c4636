#pragma once

namespace reelbox {

// Where the activities draw on the main screen: between the header (rows 1 to 4) and the
// single rule on row 24, with row 25 as their status line.

/// The first and last rows of the work area; an activity sets them as the viewport.
inline constexpr int kWorkTop = 5;
inline constexpr int kWorkBottom = 23;
/// The status line of the activities, below the viewport.
inline constexpr int kStatusRow = 25;

}  // namespace reelbox
