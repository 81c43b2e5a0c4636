#include "store/create_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::ProgramHarness;

void RunCreate(ProgramHarness& p) {
  p.EnterActivity("NEWFILE");
  CreateNewDataFile(p.console(), p.state, p.file);
}

TEST(CreateNewDataFile, NameRules) {
  struct Case {
    const char* name;
    const char* problem;  // "" when the name passes
  };
  const Case cases[] = {
      {"ABC,D", "No comma allowed in filename"},
      {"A.B.C", "Only one '.' allowed in filename"},
      {"A..B", "Only one '.' allowed in filename"},
      {"ABC.DATA", "Invalid filename format"},
      {"ABCDEFGHI", "Up to 8 letters allowed before '.'"},
      {"ABCDEFGHIJKLM", "Filename too long"},  // 13
      {"ABCDEFGH.DATX", "Filename too long"},  // 13, whatever else is wrong
      {"A,B.C.D.EFGHI", "Filename too long"},
      {"ABCDEFGH", ""},      // 8
      {"ABCDEFGH.DAT", ""},  // 8.3 and 12
      {"ABCDEFGHI.XY", ""},  // 9 before the full stop, 12 in all
      {"ABCDEFGHI.X", ""},
      {"ABCDEFGHIJK.", ""},
      {"A.B,C", "No comma allowed in filename"},
      {"AB.C,D.E", "Invalid filename format"},  // five after the first full stop
      {"A.BC.D", "Invalid filename format"},
      {"A.B.", "Only one '.' allowed in filename"},
      {"ABCDE.", ""},
      {".DAT", ""},
      {"", ""},
      {" A.DAT ", "Invalid filename format"},  // the blank after counts
      {" A.DA ", ""},
      {"         ", "Up to 8 letters allowed before '.'"},  // blanks count
      {"movies.dat", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.name + "\"");
    EXPECT_EQ(FilenameProblem(c.name), c.problem);
  }
}

TEST(CreateNewDataFile, TheInputBox) {
  ProgramHarness p;
  bool seen = false;
  p.terminal().Then([&] {
    seen = true;
    EXPECT_EQ(p.Screen(7, 7),
              "             ╔═════════════════ Create New File ══════════════════╗");
    const std::string prompt = p.Screen(9, 12);
    EXPECT_NE(prompt.find("║  Please input valid NEW "), std::string::npos);
    EXPECT_NE(prompt.find("║  DOS filename: "), std::string::npos);
    EXPECT_NE(prompt.find("║  [ENTER] alone to cancel "), std::string::npos);
    // Drawn over the main screen: its header is still there.
    EXPECT_NE(p.Screen(3, 3).find("Current mode: NEWFILE"), std::string::npos);
  });
  p.terminal().Press(keys::kEsc);
  RunCreate(p);
  EXPECT_TRUE(seen);
}

TEST(CreateNewDataFile, TypedNames) {
  struct Case {
    const char* name;
    std::string keys;
    const char* message;  // "" when none is shown
    const char* file;     // the file in use afterwards
  };
  const Case cases[] = {
      {"a name in small letters is stored in capitals", "movies.dat\r", "", "MOVIES.DAT"},
      {"blanks around the name are removed", " a.dt \r", "", "A.DT"},
      {"eight letters", "abcdefgh\r", "", "ABCDEFGH"},
      {"nine before the full stop", "abcdefghi.x\r", "", "ABCDEFGHI.X"},
      {"Enter alone", "\r", "", "VIDEO1.DAT"},
      {"a comma", "ABC,D\r", "No comma allowed in filename", "VIDEO1.DAT"},
      {"two full stops", "A.B.C\r", "Only one '.' allowed in filename", "VIDEO1.DAT"},
      {"four after the full stop", "ABC.DATA\r", "Invalid filename format", "VIDEO1.DAT"},
      {"nine without a full stop", "ABCDEFGHI\r", "Up to 8 letters allowed before '.'",
       "VIDEO1.DAT"},
      {"thirteen", "ABCDEFGHIJKLM\r", "Filename too long", "VIDEO1.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    p.state.CurrentFile = p.state.CurrentPath = "OLD.DAT";
    p.terminal().Type(c.keys);
    testing::BoxMessage seen;
    if (*c.message != '\0') p.AnswerMessage(seen);
    RunCreate(p);
    EXPECT_EQ(seen.text, c.message);
    if (*c.message != '\0') {
      EXPECT_EQ(seen.attr, MakeAttr(14, 3));  // yellow on cyan
    }
    EXPECT_EQ(p.state.CurrentFile, c.file);
    EXPECT_EQ(p.state.CurrentPath, c.file);
    // Opened once, which creates it empty.
    EXPECT_TRUE(fs::exists(c.file));
    EXPECT_EQ(fs::file_size(c.file), 0u);
    EXPECT_FALSE(p.file.IsOpen());
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

TEST(CreateNewDataFile, CancelMakesTheDefaultFileTheOneInUse) {
  for (bool click : {false, true}) {
    SCOPED_TRACE(click ? "Cancel clicked" : "Esc");
    ProgramHarness p;
    p.state.CurrentFile = p.state.CurrentPath = "OLD.DAT";
    p.terminal().Type("films");
    if (click) {
      p.terminal().Settle().Click(13, 60);
    } else {
      p.terminal().Press(keys::kEsc);
    }
    RunCreate(p);
    EXPECT_EQ(p.state.CurrentFile, "VIDEO1.DAT");
    EXPECT_EQ(p.state.CurrentPath, "VIDEO1.DAT");
    EXPECT_TRUE(fs::exists("VIDEO1.DAT"));
    EXPECT_FALSE(fs::exists("FILMS"));
  }
}

TEST(CreateNewDataFile, AnExistingFileKeepsItsRecords) {
  ProgramHarness p;
  testing::WriteNumberedFile("FILMS.DAT", 100);
  const std::string before = FileBytes("FILMS.DAT");
  p.terminal().Type("films.dat\r");
  RunCreate(p);
  EXPECT_EQ(p.state.CurrentFile, "FILMS.DAT");
  EXPECT_EQ(FileBytes("FILMS.DAT"), before);
}

TEST(CreateNewDataFile, Capacity) {
  for (std::uintmax_t slots : {32000u, 32001u}) {
    SCOPED_TRACE(slots);
    ProgramHarness p;
    testing::SizedFile("BIG.DAT", slots * kSlotSize);
    p.terminal().Type("big.dat\r");
    testing::BoxMessage seen;
    if (slots > 32000) p.AnswerMessage(seen);
    RunCreate(p);
    if (slots > 32000) {
      EXPECT_EQ(seen.text, "File too large");
      EXPECT_EQ(seen.attr, MakeAttr(14, 3));
      EXPECT_EQ(p.state.CurrentFile, "VIDEO1.DAT");
      EXPECT_EQ(p.state.CurrentPath, "VIDEO1.DAT");
      // The status line was blanked in the activity's colours.
      EXPECT_EQ(testing::ScreenText(p.console().PageCells(0), 25, 25), "");
      EXPECT_EQ(p.console().PageCells(0)[CellIndex(25, 1)].attr, MakeAttr(7, 0));
    } else {
      EXPECT_EQ(seen.text, "");
      EXPECT_EQ(p.state.CurrentFile, "BIG.DAT");
    }
    EXPECT_EQ(fs::file_size("BIG.DAT"), slots * 360);
  }
}

TEST(CreateNewDataFile, NamesWithCharactersOtherSystemsRefuse) {
  for (const char* name : {"A+B.DAT", "A;B", "<A>", "A=B", "[A]", "A|B.DAT",
                           // Patterns, quotes and directories, and names that are none.
                           "A*.DAT", "A?.DAT", "*.*", "A\"B", "A\\B.DAT", "A/B.DAT", "/A", ".DAT",
                           " .DAT", ".", "   ", " "}) {
    SCOPED_TRACE(std::string("\"") + name + "\"");
    ProgramHarness p;
    p.state.CurrentFile = p.state.CurrentPath = "OLD.DAT";
    p.terminal().Type(std::string(name) + "\r");
    testing::BoxMessage seen;
    p.AnswerMessage(seen);
    RunCreate(p);
    EXPECT_EQ(seen.text, "Error! Bad file mode/name");
    EXPECT_EQ(seen.attr, MakeAttr(14, 4));  // yellow on red
    EXPECT_EQ(p.state.CurrentFile, "OLD.DAT");
    EXPECT_EQ(p.state.CurrentPath, "OLD.DAT");
    EXPECT_TRUE(fs::is_empty(fs::current_path()));  // nothing was created
  }
}

TEST(CreateNewDataFile, AFileThatCannotBeOpenedLeavesTheFileInUseBefore) {
  struct Case {
    const char* name;
    int fault;  // injected into the open; 0 for a real failure
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"bad file name", error::kBadFileName, "NEW.DAT\r", "Error! Bad file mode/name"},
      {"corrupted", error::kInputPastEnd, "NEW.DAT\r", "Error! File Corrupted"},
      {"permission denied: silent", error::kPermissionDenied, "NEW.DAT\r", ""},
      {"a directory of that name", 0, "SUB\r", "Error! Bad file mode/name"},
      {"a directory in the name", 0, "NONE/A.DAT\r", "Error! Bad file mode/name"},
      {"blanks alone", 0, "   \r", "Error! Bad file mode/name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    fs::create_directory("SUB");
    p.state.CurrentFile = "OLD.DAT";
    p.state.CurrentPath = "/somewhere/OLD.DAT";
    if (c.fault != 0) p.file.InjectFaults({.open = c.fault});
    p.terminal().Type(c.keys);
    testing::BoxMessage seen;
    if (*c.message != '\0') p.AnswerMessage(seen);
    RunCreate(p);
    EXPECT_EQ(seen.text, c.message);
    if (*c.message != '\0') {
      EXPECT_EQ(seen.attr, MakeAttr(14, 4));  // yellow on red
    }
    EXPECT_EQ(p.state.CurrentFile, "OLD.DAT");
    EXPECT_EQ(p.state.CurrentPath, "/somewhere/OLD.DAT");
    EXPECT_FALSE(p.file.IsOpen());
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

}  // namespace
}  // namespace reelbox
