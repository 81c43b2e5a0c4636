// Data files that were not made by this program: nothing crashes, and nothing in them
// reaches the terminal as a control byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "activities/add_records.hpp"
#include "activities/search.hpp"
#include "reports/print_database.hpp"
#include "store/create_file.hpp"
#include "store/data_file.hpp"
#include "store/load_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"
#include "support/terminal_bytes.hpp"

namespace reelbox {
namespace {

using testing::ProgramHarness;

std::string ControlFields() {
  std::string slot;
  std::string all_controls;
  for (int b = 0; b < 32; ++b) all_controls += static_cast<char>(b);
  all_controls += '\x7f';
  slot += (all_controls + all_controls).substr(0, 60);  // Title
  slot += std::string(
              "\x1b[2J\x1b]0;owned\x07\x1b[?1049l\x1b"
              "c\x9b"
              "31m")
              .append(60, '\x1b')
              .substr(0, 60);
  slot += std::string(60, '\x0c');  // form feeds
  slot += std::string(60, '\r');
  slot += std::string(60, '\n');
  slot += std::string("\x1b[5~").append(56, '\x07');  // Value
  return slot;
}

std::string RandomBytes(std::size_t count) {
  std::mt19937 random(20261223);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(random() & 0xFF);
  return bytes;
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
      {"fields of control bytes and escape sequences", ControlFields() + ControlFields(), "\r\rnn",
       "y"},
      {"a 10-byte file", "\x1b[2J\x07\x1b]0;x", "\r\r", "y"},
      // Its 3677 bytes are 10 slots (and 77 bytes never read), none marked removed.
      {"random bytes", random, "\r\r" + std::string(10, 'n'), "yy"},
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
    SearchActivity(p.console(), p.state, p.file);
    p.terminal().Type(c.print_keys);
    p.EnterActivity("PRINT ");
    PrintDatabase(p.console(), p.state, p.file);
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

// --- Paths that are not regular files, files in use, files changed meanwhile, huge files ---

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::RecordBytes;

/// The message of the box open now on the page the console shows, and its colours.
testing::BoxMessage MessageOn(const Console& con) {
  return testing::MessageOn(con.PageCells(con.VisiblePage()));
}

/// An activity run on the data file at `path`, with the keys it takes before the failure.
struct Activity {
  const char* name;
  std::function<std::string(const std::string& path)> keys;  // before the message
  std::function<void(ProgramHarness&, const std::string& path)> run;
  const char* message;
};

/// Every activity that opens the data file, with its message for a path that is not a regular
/// file: one spelling in the three that work on the file in use, LOAD's and CREATE's own in
/// those two.
std::vector<Activity> EveryActivity() {
  const char* kBadName = "Error! Bad File mode ";
  return {
      {"ADD", [](const std::string&) { return ""; },
       [](ProgramHarness& p, const std::string& path) {
         p.state.CurrentPath = path;
         p.EnterActivity("ADD   ");
         AddRecords(p.console(), p.state, p.file);
       },
       kBadName},
      {"SEARCH", [](const std::string&) { return "\r\r"; },
       [](ProgramHarness& p, const std::string& path) {
         p.state.CurrentPath = path;
         p.EnterActivity("SEARCH");
         SearchActivity(p.console(), p.state, p.file);
       },
       kBadName},
      {"PRINT", [](const std::string&) { return ""; },
       [](ProgramHarness& p, const std::string& path) {
         p.state.CurrentPath = path;
         p.EnterActivity("PRINT ");
         PrintDatabase(p.console(), p.state, p.file);
       },
       kBadName},
      {"LOAD's check of the file chosen", [](const std::string&) { return ""; },
       [](ProgramHarness& p, const std::string& path) {
         p.state.CurrentFile = p.state.CurrentPath = path;
         p.EnterActivity("LOAD  ");
         CheckDataFile(p.console(), p.state, p.file, "OLD.DAT", "OLD.DAT");
         EXPECT_EQ(p.state.CurrentPath, "OLD.DAT");  // the file in use before comes back
       },
       "Error! Bad file mode/name"},
      {"CREATE", [](const std::string& path) { return path + "\r"; },  // typed into its input box
       [](ProgramHarness& p, const std::string&) {
         p.state.CurrentFile = p.state.CurrentPath = "OLD.DAT";
         p.EnterActivity("NEWFILE");
         CreateNewDataFile(p.console(), p.state, p.file);
         EXPECT_EQ(p.state.CurrentPath, "OLD.DAT");
       },
       "Error! Bad file mode/name"},
  };
}

TEST(HostileFiles, PathsThatAreNotRegularFilesAreRefusedByEveryActivity) {
  for (const Activity& activity : EveryActivity()) {
    ProgramHarness p;
    const std::vector<testing::NotRegularFile> paths = testing::MakeNotRegularFiles(p.dir.path());
    for (const testing::NotRegularFile& path : paths) {
      SCOPED_TRACE(std::string(activity.name) + " on " + path.kind);
      const fs::file_type kind = fs::status(path.name).type();
      const testing::FifoGuard guard(p.dir.path() / "PIPE.DAT");
      testing::BoxMessage seen;
      p.terminal().Type(activity.keys(path.name));
      p.AnswerMessage(seen);
      activity.run(p, path.name);
      EXPECT_EQ(seen.text, activity.message);
      EXPECT_EQ(seen.attr, MakeAttr(14, 4));  // the activity's usual box: yellow on red
      EXPECT_TRUE(p.terminal().ScriptUsedUp());
      EXPECT_FALSE(p.file.IsOpen());
      EXPECT_FALSE(guard.Fired()) << "an open waited on the FIFO";
      EXPECT_EQ(fs::status(path.name).type(), kind);  // left as it was
      EXPECT_TRUE(p.h.printer.Jobs().empty());
    }
    EXPECT_TRUE(fs::is_empty("DIR.DAT"));
  }
}

/// A second copy of the program, with a scripted console of its own, in the same process:
/// its data file is a file of its own, so its locks meet those of the first as another
/// program's would.
struct SecondProgram {
  testing::ScriptedConsole h;
  ProgramState state;
  DataFile file;
  explicit SecondProgram(const fs::path& path) { state.CurrentPath = path.string(); }
  Console& console() { return h.console; }
};

const std::string kInUse = "File in use by another program";

/// Runs, in a second program on `file`, the activity `name` and gives the message it showed
/// (after `keys`); for PRINT, "printed" when it printed the catalogue instead.
std::string SecondProgramMeets(const fs::path& file, const std::string& name) {
  SecondProgram b(file);
  std::string seen;
  if (name == "SEARCH") b.h.terminal.Type("\r\r");
  if (name == "PRINT") {
    // Printed when the file can be read; otherwise the message.
    b.h.terminal.Then([&] {
      seen = MessageOn(b.h.console).text;
      if (seen == "Choose [Y]es if printer is ready") seen = "asked";
    });
    b.h.terminal.Press(keys::kEnter);
    PrintDatabase(b.console(), b.state, b.file);
    if (seen == "asked")
      seen = b.h.printer.All().find("Data-Base contents:") != std::string::npos ? "printed" : "";
    return seen;
  }
  b.h.terminal.Then([&] { seen = MessageOn(b.h.console).text; }).Press(keys::kEnter);
  if (name == "ADD") AddRecords(b.console(), b.state, b.file);
  if (name == "SEARCH") SearchActivity(b.console(), b.state, b.file);
  EXPECT_TRUE(b.h.terminal.ScriptUsedUp()) << name;
  EXPECT_FALSE(b.file.IsOpen());
  return seen;
}

TEST(HostileFiles, TwoProgramsOnOneFile) {
  struct Case {
    const char* name;
    std::string keys_to_hold;  // the first program's keys up to where it holds the file open
    std::string keys_after;    // and on to its end
    std::function<void(ProgramHarness&)> run;
    std::map<std::string, std::string> second;  // what the second program meets meanwhile
  };
  const Case cases[] = {
      {"ADD with its form up",
       "Alien\r",
       "Sigourney Weaver\r1979\rVHS\rR\r19.95\r\ry",
       [](ProgramHarness& p) {
         p.EnterActivity("ADD   ");
         AddRecords(p.console(), p.state, p.file);
       },
       {{"ADD", kInUse}, {"SEARCH", kInUse}, {"PRINT", kInUse}}},
      {"SEARCH with a record on display",
       "\r\r",
       "q",
       [](ProgramHarness& p) {
         p.EnterActivity("SEARCH");
         SearchActivity(p.console(), p.state, p.file);
       },
       {{"ADD", kInUse}, {"SEARCH", kInUse}, {"PRINT", kInUse}}},
      {"PRINT asking whether the printer is ready",
       "",
       "n",
       [](ProgramHarness& p) {
         p.EnterActivity("PRINT ");
         PrintDatabase(p.console(), p.state, p.file);
       },
       {{"ADD", kInUse}, {"SEARCH", kInUse}, {"PRINT", "printed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness a;
    testing::WriteNumberedFile("VIDEO1.DAT", 3);
    const fs::path file = a.dir.path() / "VIDEO1.DAT";
    const std::string before = FileBytes(file);
    std::map<std::string, std::string> met;
    a.terminal().Type(c.keys_to_hold).Then([&] {
      for (const auto& [activity, expected] : c.second)
        met[activity] = SecondProgramMeets(file, activity);
      EXPECT_EQ(FileBytes(file), before);  // the second program wrote nothing
      // LOAD's check neither locks nor is refused: it only counts the slots.
      SecondProgram b(file);
      CheckDataFile(b.console(), b.state, b.file, "OLD.DAT", "OLD.DAT");
      EXPECT_EQ(b.state.CurrentPath, file.string());
    });
    a.terminal().Type(c.keys_after);
    c.run(a);
    EXPECT_TRUE(a.terminal().ScriptUsedUp());
    EXPECT_EQ(met, c.second);
    // Once the first program is done, the second adds as usual, after what the first added.
    SecondProgram b(file);
    b.h.terminal.Type("Heat\rAl Pacino\r1995\rDVD\rR\r9.99\r\ry");
    AddRecords(b.console(), b.state, b.file);
    const std::int64_t slots = static_cast<std::int64_t>(fs::file_size(file) / kSlotSize);
    EXPECT_EQ(testing::SlotBytes(file, static_cast<int>(slots)),
              RecordBytes(MakeRecord({"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"})));
    if (std::string(c.name).rfind("ADD", 0) == 0) {
      EXPECT_EQ(slots, 5);
      EXPECT_EQ(
          testing::SlotBytes(file, 4),
          RecordBytes(MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"})));
    }
  }
}

TEST(HostileFiles, AFileReplacedOrCutShortMeanwhileTakesNothing) {
  const ItemRecord theirs = MakeRecord({"Another program's", "", "", "", "", ""});
  struct Case {
    const char* name;
    std::string keys_to_hold;  // up to the moment the other program acts
    std::string keys_after;    // the change that is refused
    std::function<void(ProgramHarness&)> run;
    std::function<void()> meanwhile;
    std::string file_after;  // what the path names afterwards
  };
  const auto rename_over = [&theirs] {
    testing::WriteDataFile("NEW.DAT", {theirs});
    fs::rename("NEW.DAT", "VIDEO1.DAT");
  };
  const auto cut_short = [] { fs::resize_file("VIDEO1.DAT", kSlotSize); };
  const auto add = [](ProgramHarness& p) {
    p.EnterActivity("ADD   ");
    AddRecords(p.console(), p.state, p.file);
  };
  const auto search = [](ProgramHarness& p) {
    p.EnterActivity("SEARCH");
    SearchActivity(p.console(), p.state, p.file);
  };
  std::string first_of_three;
  {
    testing::TempWorkDir dir;
    testing::WriteNumberedFile("VIDEO1.DAT", 1);
    first_of_three = FileBytes("VIDEO1.DAT");
  }
  const Case cases[] = {
      {"ADD: a file renamed over it while a record is typed", "Alien\r", "\r\r\r\r\r", add,
       rename_over, RecordBytes(theirs)},
      {"ADD: cut short while a record is typed", "Alien\r", "\r\r\r\r\r", add, cut_short,
       first_of_three},
      {"SEARCH: a file renamed over it, then Remove", "\r\rn", "ry", search, rename_over,
       RecordBytes(theirs)},
      {"SEARCH: cut short, then Remove of record 3", "\r\rnn", "ry", search, cut_short,
       first_of_three},
      {"SEARCH: cut short, then an edit of record 3 saved", "\r\rnn", "e\rX\r\r\r\r\ry", search,
       cut_short, first_of_three},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 3);
    testing::BoxMessage seen;
    p.terminal().Type(c.keys_to_hold).Then(c.meanwhile).Type(c.keys_after);
    p.AnswerMessage(seen);
    c.run(p);
    EXPECT_EQ(seen.text, "File changed by another program");
    EXPECT_EQ(seen.attr, MakeAttr(14, 4));
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_TRUE(FileBytes("VIDEO1.DAT") == c.file_after);
    EXPECT_FALSE(p.file.IsOpen());
  }
}

TEST(HostileFiles, SparseFilesOfBillionsOfSlots) {
  struct Size {
    const char* name;
    std::uint64_t bytes;
  };
  const Size sizes[] = {
      {"2^31 slots", 2147483648ull * kSlotSize},
      {"2^32 + 1 slots", 4294967297ull * kSlotSize},
      {"800 GiB, as truncate -s 800G makes it", 858993459200ull},
  };
  for (const Size& size : sizes) {
    {
      SCOPED_TRACE(std::string("LOAD of ") + size.name);
      ProgramHarness p;
      testing::SizedFile("HUGE.DAT", size.bytes);
      p.state.CurrentFile = p.state.CurrentPath = "OLD.DAT";
      testing::BoxMessage seen;
      p.terminal().Type("huge.dat\r").Settle();
      p.AnswerMessage(seen);
      p.EnterActivity("LOAD  ");
      LoadDataFile(p.console(), p.state, p.file);
      EXPECT_EQ(seen.text, "File too large");
      EXPECT_EQ(p.state.CurrentPath, "VIDEO1.DAT");
      EXPECT_EQ(fs::file_size("HUGE.DAT"), size.bytes);
    }
    {
      SCOPED_TRACE(std::string("CREATE of ") + size.name);
      ProgramHarness p;
      testing::SizedFile("HUGE.DAT", size.bytes);
      testing::BoxMessage seen;
      p.terminal().Type("huge.dat\r");
      p.AnswerMessage(seen);
      p.EnterActivity("NEWFILE");
      CreateNewDataFile(p.console(), p.state, p.file);
      EXPECT_EQ(seen.text, "File too large");
      EXPECT_EQ(p.state.CurrentPath, "VIDEO1.DAT");
      EXPECT_EQ(fs::file_size("HUGE.DAT"), size.bytes);
    }
    {
      SCOPED_TRACE(std::string("ADD to ") + size.name);
      ProgramHarness p;
      testing::SizedFile("HUGE.DAT", size.bytes);
      p.state.CurrentPath = "HUGE.DAT";
      testing::BoxMessage seen;
      p.AnswerMessage(seen);
      p.EnterActivity("ADD   ");
      AddRecords(p.console(), p.state, p.file);
      // Its first 32000 slots are zero bytes, records in use: no slot takes another one.
      EXPECT_EQ(seen.text, "File at capacity.");
      EXPECT_TRUE(p.terminal().ScriptUsedUp());
      EXPECT_EQ(fs::file_size("HUGE.DAT"), size.bytes);
    }
  }
}

}  // namespace
}  // namespace reelbox
