#pragma once

#include <string>
#include <vector>

namespace reelbox::testing {

/// The first byte that the program should never send to a terminal, described with its
/// offset, or empty. The program sends printable UTF-8, its own escape sequences (ESC [
/// parameters final, and ESC ( 0 and ESC ( B for the line-drawing set and ASCII) and the
/// bell; nothing else below 32, and no 127.
std::string FirstStrayControlByte(const std::string& bytes);

/// Every parameter of the SGR sequences (ESC [ ... m) in `bytes`, in order; an empty
/// parameter counts as 0.
std::vector<int> SgrParameters(const std::string& bytes);

}  // namespace reelbox::testing
