#pragma once

// The fixture of the console's tests: a console on the scripted terminal, and the keys typed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"

namespace reelbox::testing {

/// The key typed as the byte `c` on a terminal.
inline Key C(char c) { return Key::Char(static_cast<std::uint8_t>(c)); }

/// A character key as the text it types, for logs of keys read.
inline std::string Typed(Key key) { return std::string(1, static_cast<char>(key.Character())); }

class ConsoleTest : public ::testing::Test {
 protected:
  const CellGrid& Page0() const { return h_.console.PageCells(0); }
  std::string Text(int first, int last) const { return ScreenText(Page0(), first, last); }

  ScriptedConsole h_;
  Console& con_ = h_.console;
  HeadlessTerminal& term_ = h_.terminal;
};

}  // namespace reelbox::testing
