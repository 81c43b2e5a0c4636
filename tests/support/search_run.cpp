#include "support/search_run.hpp"

#include "activities/search.hpp"
#include "support/data_files.hpp"
#include "support/screen_text.hpp"

namespace reelbox::testing {

ItemRecord Titled(const std::string& title, const std::string& value) {
  return MakeRecord({title, "Actor", "1999", "VHS", "PG", value});
}

void RunSearch(ProgramHarness& p) {
  p.terminal().KeepHistory(true);
  p.EnterActivity("SEARCH");
  SearchActivity(p.console(), p.state, p.file);
}

std::vector<int> Browsed(ProgramHarness& p) {
  std::vector<int> shown;
  for (const CellGrid& g : p.terminal().History()) {
    const std::string number_row = ScreenText(g, 8, 8);
    if (number_row.rfind("Record Number : ", 0) != 0) continue;
    const int current = std::stoi(number_row.substr(16));
    if (shown.empty() || shown.back() != current) shown.push_back(current);
  }
  return shown;
}

bool EverShown(ProgramHarness& p, const std::string& text) {
  for (const CellGrid& g : p.terminal().History()) {
    if (ScreenText(g).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace reelbox::testing
