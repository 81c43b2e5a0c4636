#include "store/load_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "activities/add_records.hpp"
#include "console/platform_error.hpp"
#include "store/getfile.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;

void RunLoad(ProgramHarness& p) {
  p.EnterActivity("LOAD  ");
  LoadDataFile(p.console(), p.state, p.file);
}

TEST(LoadDataFile, CancelKeepsTheFileInUse) {
  struct Case {
    const char* name;
    const char* CurrentFile;
    const char* CurrentPath;
    const char* file_after;  // the path stays as it was
  };
  const Case cases[] = {
      {"the start-up file", "VIDEO1.DAT", "VIDEO1.DAT", "VIDEO1.DAT"},
      {"a file loaded before", "A.DAT", "@/films/A.DAT", "A.DAT"},
      {"a name created with a directory is cut to its last part", "FILMS/NEW.DAT", "FILMS/NEW.DAT",
       "NEW.DAT"},
  };
  for (const Case& c : cases) {
    for (bool click : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (click ? ", Cancel clicked" : ", Esc"));
      ProgramHarness p;
      fs::create_directories("films");
      testing::WriteNumberedFile("VIDEO1.DAT", 2);
      testing::WriteNumberedFile("films/A.DAT", 2);
      std::string path = c.CurrentPath;
      if (path[0] == '@') path = p.dir.path().string() + path.substr(1);
      p.state.CurrentFile = c.CurrentFile;
      p.state.CurrentPath = path;
      bool shown = false;
      p.terminal().Then([&] {
        shown = true;
        // Drawn over the main screen.
        EXPECT_NE(p.Screen(3, 3).find("Current mode: LOAD"), std::string::npos);
        EXPECT_NE(p.Screen(4, 4).find("Select a File"), std::string::npos);
      });
      if (click) {
        p.terminal().Click(10, 66);
      } else {
        p.terminal().Press(keys::kEsc);
      }
      RunLoad(p);
      EXPECT_TRUE(shown);
      EXPECT_EQ(p.state.CurrentFile, c.file_after);
      EXPECT_EQ(p.state.CurrentPath, path);
      EXPECT_EQ(p.console().VisiblePage(), 0);
    }
  }
}

TEST(LoadDataFile, AFileInAnotherDirectory) {
  ProgramHarness p;
  fs::create_directories("films");
  fs::create_directories("elsewhere");
  testing::WriteNumberedFile("films/A.DAT", 3);
  p.terminal().Type("films/a.dat\r");
  RunLoad(p);
  const std::string full = (p.dir.path() / "films/A.DAT").string();
  EXPECT_EQ(p.state.CurrentFile, "A.DAT");
  EXPECT_EQ(p.state.CurrentPath, full);
  EXPECT_EQ(fs::current_path(), p.dir.path());  // the dialog moved no directory
  // The header names the file alone ...
  p.EnterActivity("MAIN   ");
  EXPECT_EQ(p.Screen(3, 3).substr(0, 29), "Current file: A.DAT          ");
  // ... and a later activity works on the whole path, whatever the current directory is.
  fs::current_path("elsewhere");
  p.terminal().Type("Alien\rSigourney Weaver\r1979\rVHS\rR\r19.95\r\ry");
  p.EnterActivity("ADD   ");
  AddRecords(p.console(), p.state, p.file);
  EXPECT_EQ(fs::file_size(full), 4u * 360);
  EXPECT_EQ(testing::SlotBytes(full, 4).substr(0, 5), "Alien");
  EXPECT_TRUE(fs::is_empty("."));
  fs::current_path(p.dir.path());
}

TEST(LoadDataFile, SizeCheck) {
  struct Case {
    const char* name;
    std::uintmax_t bytes;
    const char* message;  // "" when the file is accepted
  };
  const Case cases[] = {
      {"exactly 32000 slots", 32000u * 360, ""},
      {"32001 slots", 32001u * 360, "File too large"},
      {"a length that is not a multiple of 360", 370, ""},
      {"an empty file", 0, ""},
      {"a half slot more than 32000 rounds to the even 32000", 32000u * 360 + 180, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::SizedFile("BIG.DAT", c.bytes);
    p.state.CurrentFile = p.state.CurrentPath = "OLD.DAT";
    p.terminal().Type("big.dat\r");
    testing::BoxMessage seen;
    if (*c.message != '\0') {
      p.AnswerMessage(seen);
    }
    RunLoad(p);
    EXPECT_EQ(seen.text, c.message);
    const std::string chosen = (p.dir.path() / "BIG.DAT").string();
    if (*c.message != '\0') {
      EXPECT_EQ(seen.attr, MakeAttr(14, 3));  // yellow on cyan
      EXPECT_EQ(p.state.CurrentFile, "VIDEO1.DAT");
      EXPECT_EQ(p.state.CurrentPath, "VIDEO1.DAT");
      EXPECT_EQ(testing::ScreenText(p.console().PageCells(0), 25, 25), "");
    } else {
      EXPECT_EQ(p.state.CurrentFile, "BIG.DAT");
      EXPECT_EQ(p.state.CurrentPath, chosen);
    }
    EXPECT_EQ(fs::file_size("BIG.DAT"), c.bytes);  // nothing is written
    EXPECT_FALSE(p.file.IsOpen());
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

TEST(LoadDataFile, AFileThatCannotBeOpenedLeavesTheFileInUseBefore) {
  struct Case {
    int fault;
    const char* message;
  };
  const Case cases[] = {
      {error::kBadFileName, "Error! Bad file mode/name"},
      {error::kInputPastEnd, "Error! File Corrupted"},
      {error::kPermissionDenied, ""},
      {error::kDiskNotReady, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ProgramHarness p;
    testing::WriteNumberedFile("MOVIES.DAT", 1);
    p.state.CurrentFile = "OLD.DAT";
    p.state.CurrentPath = "/archive/OLD.DAT";
    p.file.InjectFaults({.open = c.fault});
    p.terminal().Type("movies.dat\r");
    testing::BoxMessage seen;
    if (*c.message != '\0') {
      p.AnswerMessage(seen);
    }
    RunLoad(p);
    EXPECT_EQ(seen.text, c.message);
    if (*c.message != '\0') {
      EXPECT_EQ(seen.attr, MakeAttr(14, 4));  // yellow on red
    }
    EXPECT_EQ(p.state.CurrentFile, "OLD.DAT");
    EXPECT_EQ(p.state.CurrentPath, "/archive/OLD.DAT");
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

TEST(LoadDataFile, ADeletedCurrentDirectoryIsToldAndTheWindowOpensElsewhere) {
  struct Case {
    const char* name;
    bool start_directory_kept;  // else it is the directory removed
  };
  for (const Case& c : {Case{"on the start-up directory", true},
                        Case{"on the root when the start-up directory is gone too", false}}) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("FILMS.DAT", 1);
    const fs::path gone = p.dir.path() / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    p.state.StartDirectory = c.start_directory_kept ? p.dir.path().string() : gone.string();
    fs::remove(gone);  // the current directory went away, from the shell for instance
    p.state.CurrentFile = p.state.CurrentPath = "VIDEO1.DAT";
    testing::BoxMessage seen;
    p.AnswerMessage(seen);
    const std::string opened = c.start_directory_kept ? p.dir.path().string() : "/";
    p.terminal().Then([&] {
      EXPECT_NE(p.Screen(4, 4).find("Select a File"), std::string::npos);
      // The caption over the lists, columns 30 to 60: the directory, whole.
      ASSERT_LE(opened.size(), 30u) << "a temporary directory as short as /tmp/reelbox-XXXXXX";
      EXPECT_EQ(testing::CellsText(p.Visible(), 9, 30, 31),
                opened + std::string(31 - opened.size(), ' '))
          << p.Screen(9, 9);
    });
    if (c.start_directory_kept) {
      p.terminal().Type("films.dat\r");
    } else {
      p.terminal().Press(keys::kEsc);
    }
    RunLoad(p);
    fs::current_path(p.dir.path());
    EXPECT_EQ(seen.text, "Error! Path not found");
    EXPECT_EQ(seen.attr, MakeAttr(14, 4));  // yellow on red
    if (c.start_directory_kept) {
      EXPECT_EQ(p.state.CurrentFile, "FILMS.DAT");
      EXPECT_EQ(p.state.CurrentPath, (p.dir.path() / "FILMS.DAT").string());
    } else {
      EXPECT_EQ(p.state.CurrentFile, "VIDEO1.DAT");
      EXPECT_EQ(p.state.CurrentPath, "VIDEO1.DAT");
    }
    EXPECT_EQ(p.console().VisiblePage(), 0);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

}  // namespace
}  // namespace reelbox
