#pragma once

#include "console/console.hpp"

namespace reelbox {

/// The title screen: two block-letter banners, the product line and the notice lines on
/// page 1, a bar reading "S O F T W A R E" that slides down 14 rows, then " Press Any
/// key... " and a wait for a key. Rows 1 to 24 are black afterwards.
void ShowTitleScreen(Console& console);

/// The exit screen: a double-lined frame with the notice lines, held for 4 seconds or until
/// a key is pressed. The program ends after it.
void ShowExitScreen(Console& console);

}  // namespace reelbox
