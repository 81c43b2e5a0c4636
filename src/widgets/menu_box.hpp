#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/program_state.hpp"

namespace reelbox {

/// The captions Item1 to Item13 of a menu (element k - 1 holds item k).
using MenuItems = std::array<std::string, 13>;

/// The program's menu: a framed, numbered list of `ItemCount` items (item k on row
/// FirstRow + k - 1) with a title panel and a shadow, drawn on page 1 over a copy of the
/// screen. The highlight moves with Up and Down (wrapping), a digit or the mouse; Enter or
/// releasing the mouse button closes it. The item highlighted then, or 0 for none, goes to
/// `MenuChoice`; page 0 is shown again, unchanged. `TitleFlag` is set to 1.
void MenuBox(ProgramState& state, std::int16_t ItemCount, std::int16_t FirstRow,
             std::int16_t& TitleFlag, const std::string& MenuTitle, std::int16_t HighlightFore,
             std::int16_t HighlightBack, const MenuItems& Items);

}  // namespace reelbox
