#pragma once

#include "console/console.hpp"

namespace reelbox {

/// Tells the user, yellow on cyan with one "OK?" button, when the print job just ended
/// waits unseen in a stopped queue: "The printer NAME is stopped; the job waits in its
/// queue", the name shown as code page 437 glyphs, without control characters. Nothing
/// when the spooler told of no stopped queue.
void ShowStoppedQueue(Console& con, const JobTaken& job);

}  // namespace reelbox
