// Data files that were not made by this program: nothing crashes, and nothing in them
// reaches the terminal as a control byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "activities/search.hpp"
#include "activities/search_scan.hpp"
#include "store/data_file.hpp"
#include "reports/print_database.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/terminal_bytes.hpp"

namespace reelbox {
namespace {

using testing::ProgramHarness;

std::string ControlFields() {
  std::string slot;
  std::string all_controls;
  for (int b = 0; b < 32; ++b) all_controls += static_cast<char>(b);
  all_controls += '\x7f';
  slot += (all_controls + all_controls).substr(0, 60);                       // Title
  slot += std::string("\x1b[2J\x1b]0;owned\x07\x1b[?1049l\x1b" "c\x9b" "31m").append(60, '\x1b').substr(0, 60);
  slot += std::string(60, '\x0c');                                          // form feeds
  slot += std::string(60, '\r');
  slot += std::string(60, '\n');
  slot += std::string("\x1b[5~").append(56, '\x07');                         // Value
  return slot;
}

std::string RandomBytes(std::size_t count) {
  std::mt19937 random(20261223);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
}

/// How many records a search for everything shows in a file of these bytes.
int ShownBySearch(const std::string& bytes) {
  int shown = 0;
  const int slots = SlotsInLength(bytes.size());
  for (int k = 1; k <= slots; ++k) {
    ItemRecord record;
    const std::string slot = bytes.substr(std::min(bytes.size(), static_cast<std::size_t>(k - 1) * kSlotSize), kSlotSize);
    std::copy(slot.begin(), slot.end(), record.bytes.begin());
    const FieldTexts fields = SearchFieldTexts(record);
    if (fields[1].empty() || static_cast<unsigned char>(fields[1][0]) != EmptyMarker) ++shown;
  }
  return shown;
}

TEST(HostileFiles, SearchBrowseAndPrintSendNoControlBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string search_keys;  // category, text, and the browser's keys
    std::string print_keys;   // the printer question and the page prompts
  };
  const std::string random = RandomBytes(10 * 360 + 77);
  std::string big;
  {
    const std::string slot = ControlFields();
    for (int i = 0; i < 32001; ++i) big += slot;
  }
  const Case cases[] = {
      {"fields of control bytes and escape sequences", ControlFields() + ControlFields(), "\r\rnn", "y"},
      {"a 10-byte file", "\x1b[2J\x07\x1b]0;x", "\r\r", "y"},
      {"random bytes", random, "\r\r" + std::string(static_cast<std::size_t>(ShownBySearch(random)), 'n'), "yy"},
      {"a file of 32001 slots, searched for nothing", big, "\rzzz\r", "yn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    std::ofstream("VIDEO1.DAT", std::ios::binary) << c.bytes;
    p.terminal().RecordOutput(true);
    p.terminal().Type(c.search_keys).Then([&] {
      EXPECT_EQ(p.Screen(25, 25), "Press Any Key to return to main menu...");  // the scan's end
    });
    p.terminal().Type(" ");
    p.EnterActivity("SEARCH");
    SearchActivity(p.state);
    p.terminal().Type(c.print_keys);
    p.EnterActivity("PRINT ");
    PrintDatabase(p.state);
    p.terminal().Type("q");  // the terminal is shown once more
    p.console().WaitKey();
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_GT(p.terminal().Output().size(), 2000u);
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    EXPECT_NE(p.h.printer.All().find("Data-Base contents:"), std::string::npos);
    EXPECT_EQ(testing::FirstStrayControlByte(p.terminal().Output()), "");
    // The printer gets line ends and page ejects, and every other byte as its glyph.
    for (char ch : p.h.printer.All()) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 || b == '\r' || b == '\n' || b == '\f') << static_cast<int>(b);
      if (b < 0x20 && b != '\r' && b != '\n' && b != '\f') break;
    }
    // The data file is read, never repaired.
    EXPECT_EQ(testing::FileBytes("VIDEO1.DAT"), c.bytes);
  }
}

}  // namespace
}  // namespace reelbox
