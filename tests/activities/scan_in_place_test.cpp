// The search's scan reads runs of slots and tests them where they lie in the data file's
// read-ahead, drawing the progress line only before the console can show it: the screen,
// `RecordBuffer` and the records browsed stay as if every slot were read into
// `RecordBuffer` and every progress line drawn.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "activities/search.hpp"
#include "activities/search_match.hpp"
#include "app/main_frame.hpp"
#include "console/headless.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"
#include "support/search_run.hpp"
#include "text/text.hpp"

namespace reelbox {
namespace {

using testing::Browsed;
using testing::Fields;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::ScreenText;
using testing::Titled;

/// The number after "Title " in a record's Title; 0 for another Title.
int TitleNumber(const ItemRecord& record) {
  const std::string title(TrimTrailing(record.Field(1)));
  return title.rfind("Title ", 0) == 0 ? std::stoi(title.substr(6)) : 0;
}

/// The slot number on the progress line of a screen; nothing when row 19 shows none.
std::optional<int> ProgressNumber(const CellGrid& cells) {
  const std::string row = ScreenText(cells, 19, 19);
  const std::string lead = "Searching . . . ";
  if (row.rfind(lead, 0) != 0) return std::nullopt;
  return std::stoi(row.substr(lead.size()));
}

TEST(ScanInPlace, TheMatchRuleOnTheStoredFieldsOfASlot) {
  // The rule looks for the text's first character in either case through the whole stored
  // field and compares the rest only where it stands.
  struct Case {
    const char* name;
    Fields fields;
    int category;
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"the text at the last place it fits", {std::string(56, 'a') + "Zorr"}, 1, "zorr", true},
      {"cut off by the field's end", {std::string(57, 'a') + "Zor"}, 1, "zorr", false},
      {"a false start, then the text", {"zz zzzy zzzx"}, 1, "ZZZX", true},
      {"the first character in lower case only", {"the prize"}, 1, "PRIZE", true},
      {"the first character only in the next field", {"Alien", "Zed"}, 1, "zed", false},
      {"the same text in the category asked for", {"Alien", "Zed"}, 2, "zed", true},
      {"a digit first", {"", "", "1999"}, 3, "99", true},
      {"a sign first is no letter: its neighbour 0x20 away is another", {"`x"}, 1, "@x", false},
      {"a bracket first is no letter either", {"{x"}, 1, "[X", false},
      {"a code page letter first compares as it is", {"\x82t\xe9"}, 1, "\x82T\xe9", true},
      {"its neighbour 0x20 away does not", {"\xa2t"}, 1, "\x82T", false},
      {"leading blanks of the field do not count", {"   Zed"}, 1, "  zed", false},
      {"a text of blanks in the blanks of the padding", {"Zed"}, 1, "d  ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemRecord record = MakeRecord(c.fields);
    const SearchMatcher matcher(c.category, c.text);
    EXPECT_EQ(matcher.Matches(RecordView(record)), c.matches);
    // The browser's field texts give the same answer.
    EXPECT_EQ(matcher.Matches(SearchFieldTexts(record)), c.matches);
  }
}

/// A clock that moves on a little at every look, as a real one does while the scan runs,
/// so that frames fall due during the scan.
class RunningClock : public VirtualClock {
 public:
  std::chrono::nanoseconds Now() const override {
    moved_ += std::chrono::milliseconds(5);
    return VirtualClock::Now() + moved_;
  }

 private:
  mutable std::chrono::nanoseconds moved_{};
};

/// The scripted terminal, noting at each screen shown during the scan the slot on the
/// progress line and the one `RecordBuffer` holds; and, once the scan has passed a slot,
/// pressing a key as the next look comes.
class WatchingTerminal : public HeadlessTerminal {
 public:
  WatchingTerminal(VirtualClock& clock, const ProgramState& state)
      : HeadlessTerminal(clock), state_(state) {}

  void Show(const CellGrid& cells, CursorState cursor) override {
    HeadlessTerminal::Show(cells, cursor);
    if (const std::optional<int> shown = ProgressNumber(cells); shown && *shown > 0) {
      frames.push_back({*shown, TitleNumber(state_.RecordBuffer)});
    }
  }
  void ReadInput(std::optional<std::chrono::milliseconds> timeout,
                 std::vector<InputEvent>& out) override {
    if (press_after_slot && timeout == std::chrono::milliseconds{0} &&
        TitleNumber(state_.RecordBuffer) >= press_after_slot) {
      out.push_back(InputEvent::OfKey(press));
      press_after_slot = 0;
      return;
    }
    HeadlessTerminal::ReadInput(timeout, out);
  }

  struct Frame {
    int progress;     // the slot on the progress line
    int record_read;  // the slot in RecordBuffer
  };
  std::vector<Frame> frames;
  int press_after_slot = 0;
  Key press{};

 private:
  const ProgramState& state_;
};

/// The captured printer, calling `on_write` before each write.
class WatchingPrinter : public CapturePrinter {
 public:
  using CapturePrinter::CapturePrinter;
  void Write(std::string_view bytes) override {
    if (on_write) on_write();
    CapturePrinter::Write(bytes);
  }
  std::function<void()> on_write;
};

/// The search on a console whose clock runs during the scan. Its script must be played out,
/// as every scripted run's: when it goes, the test fails on a scripted step never reached or
/// a key left unread.
struct RunningSearch {
  RunningSearch() = default;
  ~RunningSearch() { testing::ExpectScriptPlayedOut(terminal, console); }
  RunningSearch(const RunningSearch&) = delete;
  RunningSearch& operator=(const RunningSearch&) = delete;

  testing::TempWorkDir dir;
  RunningClock clock;
  ProgramState state;
  WatchingTerminal terminal{clock, state};
  WatchingPrinter printer{[this](std::chrono::milliseconds d) { terminal.Sleep(d); }};
  StubShell shell;
  Console console{terminal, clock, printer, shell};
  DataFile file;

  void Run() {
    DrawMainFrame(console, state);
    SearchActivity(console, state, file);
  }
};

TEST(ScanInPlace, TheRunningSearchFailsOnWhatItsScriptLeft) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> after;  // scripted after the key of the final screen
    const char* failure;
  };
  const Case cases[] = {
      {"a key that reached the console unread", [](HeadlessTerminal& t) { t.Type("x"); },
       "the program never read 1 key that reached the console: 'x'"},
      {"a step never reached", [](HeadlessTerminal& t) { t.Settle().Type("x"); },
       "the program never reached 2 scripted steps: Then action, key 'x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NONFATAL_FAILURE(
        {
          RunningSearch s;
          testing::WriteNumberedFile("VIDEO1.DAT", 3);
          s.terminal.Press(keys::kEnter).Type("zzzz\r").Type(" ");
          c.after(s.terminal);
          s.Run();
        },
        c.failure);
  }
}

TEST(ScanInPlace, EachFrameShowsTheSlotReadLastOnTheProgressLine) {
  RunningSearch s;
  testing::WriteNumberedFile("VIDEO1.DAT", 3000);
  s.terminal.Press(keys::kEnter).Type("zzzz\r").Type(" ");
  s.Run();
  ASSERT_GE(s.terminal.frames.size(), 5u) << "frames fall due during the scan";
  for (const WatchingTerminal::Frame& f : s.terminal.frames) {
    EXPECT_EQ(f.progress, f.record_read);
  }
}

TEST(ScanInPlace, F10DuringTheScanPrintsTheSlotReadLastAsTheScreenShowsIt) {
  RunningSearch s;
  testing::WriteNumberedFile("VIDEO1.DAT", 3000);
  // What the screen under the print showed on its progress line as the printing began.
  std::optional<int> shown_at_print;
  s.printer.on_write = [&] {
    if (!shown_at_print) shown_at_print = ProgressNumber(s.console.PageCells(0));
  };
  s.terminal.press_after_slot = 1000;
  s.terminal.press = keys::kF10;
  s.terminal.Press(keys::kEnter).Type("zzzz\r").Type(" ");
  s.Run();
  EXPECT_EQ(s.terminal.press_after_slot, 0) << "the key was pressed";
  const std::string printed = s.printer.All();
  const std::size_t title = printed.find(": Title ");
  ASSERT_NE(title, std::string::npos) << printed;
  const int printed_slot = std::stoi(printed.substr(title + 8));
  EXPECT_GE(printed_slot, 1000);
  EXPECT_LT(printed_slot, 1000 + 2 * 256) << "served at the next look, a read ahead later";
  EXPECT_EQ(shown_at_print, printed_slot);
  for (const WatchingTerminal::Frame& f : s.terminal.frames) {
    EXPECT_EQ(f.progress, f.record_read);
  }
}

TEST(ScanInPlace, MatchesAcrossRunsAndReadsAheadAreBrowsedInOrder) {
  // Reads ahead of 256 slots: matches on both sides of each boundary and of a browser's
  // return, removed slots between them, and a last slot that is not whole.
  const std::vector<int> matches = {1, 63, 64, 65, 128, 255, 256, 257, 512, 599};
  std::vector<ItemRecord> records;
  for (int k = 1; k <= 599; ++k) {
    const bool match = std::find(matches.begin(), matches.end(), k) != matches.end();
    records.push_back(match        ? Titled("Alien " + std::to_string(k))
                      : k % 7 == 0 ? testing::RemovedRecord()
                                   : Titled("Other " + std::to_string(k)));
  }
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", records);
  std::ofstream("VIDEO1.DAT", std::ios::binary | std::ios::app)
      << "Alien 600" << std::string(200, ' ');
  p.terminal().Press(keys::kEnter).Type("alien\r");
  for (std::size_t i = 0; i <= matches.size(); ++i) p.terminal().Type("n");
  p.terminal().Type(" ");
  testing::RunSearch(p);
  std::vector<int> expected = matches;
  expected.push_back(600);  // the short last slot, zero bytes after its 209
  EXPECT_EQ(Browsed(p), expected);
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
  EXPECT_EQ(TrimTrailing(p.state.RecordBuffer.Field(1)), "Alien 600");
}

TEST(ScanInPlace, TheLimitsBoxStandsOverTheProgressLineOfTheSlotBefore) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), testing::RemovedRecord(), Titled("Other"),
                                        Titled("Aliens", "3e9")});
  std::optional<int> under_the_box;
  std::string held;
  p.terminal().Press(keys::kEnter).Type("alien\r").Type("n").Then([&] {
    under_the_box = ProgressNumber(p.terminal().Shown());
    held = std::string(TrimTrailing(p.state.RecordBuffer.Field(1)));
  });
  p.terminal().Press(keys::kEnter).Type(" ");
  p.EnterActivity("SEARCH");
  SearchActivity(p.console(), p.state, p.file);
  EXPECT_NE(ScreenText(p.terminal().Shown()).find("Press Any Key"), std::string::npos);
  EXPECT_EQ(under_the_box, 3);
  EXPECT_EQ(held, "Aliens");  // the record over the limit is the one read last
}

}  // namespace
}  // namespace reelbox
