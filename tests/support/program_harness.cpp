#include "support/program_harness.hpp"

#include "support/screen_text.hpp"

namespace reelbox::testing {

void ProgramHarness::EnterActivity(const char* mode_tag) {
  Console& con = h.console;
  con.SetPages(0, 0);
  DrawMainFrame(con, state);
  con.SetColour(7, 1);
  con.WriteAt(3, 44, mode_tag);
  con.SetColour(std::nullopt, 0);
}

std::string ProgramHarness::Screen(int first, int last) const {
  return ScreenText(Visible(), first, last);
}

}  // namespace reelbox::testing
