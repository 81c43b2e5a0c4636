#pragma once

#include "console/console.hpp"

namespace reelbox {

/// The instruction pages.
void ShowInstructions(Console& con);

}  // namespace reelbox
