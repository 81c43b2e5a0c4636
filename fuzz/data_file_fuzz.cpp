// Any bytes as a data file: counting, reading every slot, the search's match and totals, and
// the record browser's screen, which must never send a control byte to the terminal.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "activities/record_browser.hpp"
#include "activities/search_match.hpp"
#include "console/amount.hpp"
#include "console/headless.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "store/program_state.hpp"
#include "support/terminal_bytes.hpp"

namespace {

const std::string& FilePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/reelbox-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ::close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8 * reelbox::kSlotSize) return 0;
  {
    const int fd = ::open(FilePath().c_str(), O_WRONLY | O_TRUNC);
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);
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
