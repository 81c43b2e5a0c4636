#include "support/program_harness.hpp"

#include <stdlib.h>

#include "support/screen_text.hpp"

namespace reelbox::testing {

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
  std::string pattern = (fs::temp_directory_path() / "reelbox-XXXXXX").string();
  path_ = fs::path(::mkdtemp(pattern.data()));
  previous_ = fs::current_path();
  fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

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
