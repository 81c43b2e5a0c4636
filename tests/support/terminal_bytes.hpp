#pragma once

#include <string>

namespace reelbox::testing {

/// The first byte that the program should never send to a terminal, described with its
/// offset, or empty. The program sends printable UTF-8, its own escape sequences (ESC [
/// parameters final) and the bell; nothing else below 32, and no 127.
std::string FirstStrayControlByte(const std::string& bytes);

}  // namespace reelbox::testing
