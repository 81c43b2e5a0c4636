// Any bytes as a data file: counting, reading every slot, the search's match and totals, and
// the record browser's screen, which must never send a control byte to the terminal.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "activities/record_browser.hpp"
#include "activities/search_match.hpp"
#include "console/fd_io.hpp"
#include "console/headless.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "store/program_state.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal_bytes.hpp"
#include "text/amount.hpp"

namespace {

const std::string& FilePath() {
  static const reelbox::testing::TempDir dir;
  static const std::string path = (dir.path() / "VIDEO1.DAT").string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8 * reelbox::kSlotSize) return 0;
  {
    const reelbox::UniqueFd fd(
        ::open(FilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) std::abort();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (reelbox::WriteAll(fd.get(), bytes).error != 0) std::abort();
  }
  reelbox::HeadlessConsole h;
  h.terminal.RecordOutput(true);
  reelbox::ProgramState state;
  state.CurrentPath = FilePath();
  reelbox::DataFile file;
  reelbox::OpenDataFile(file, state);
  const std::int64_t slots = reelbox::CountSlots(file);
  if (slots < 0 || slots > 9) std::abort();
  reelbox::ViewedTotals totals;
  for (std::int64_t k = 1; k <= slots; ++k) {
    reelbox::ReadSlot(file, state, k);
    reelbox::FieldTexts fields = reelbox::SearchFieldTexts(state.RecordBuffer);
    for (int category = 0; category <= 6; ++category) reelbox::MatchesSearch(fields, category, "a");
    totals.Add(reelbox::AmountOf(fields[6]));
    h.terminal.Type("q");
    reelbox::BrowseMatch(h.console, state, file, k, fields, totals.ViewedTotal);
  }
  reelbox::CloseDataFile(file);
  if (!reelbox::testing::FirstStrayControlByte(h.terminal.Output()).empty()) std::abort();
  return 0;
}
