#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reelbox {

/// Bytes from the input (a CSV field, a caption, a path, an argument) as a message shows
/// them: characters of valid UTF-8 as they are, but a control character as an escape
/// ("\x1b", "\u009b") and a byte that is not UTF-8 as "\xe9", so that nothing of the input
/// reaches a terminal as a control sequence.
std::string Shown(std::string_view bytes);

/// "1 record", "2 records": a count and a noun, the noun in the plural unless the count is 1.
std::string Counted(std::int64_t count, std::string_view noun);

}  // namespace reelbox
