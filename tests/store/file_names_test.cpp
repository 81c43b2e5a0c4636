// Names on the disk in UTF-8, and names that are not, through the file dialog's list, LOAD,
// the header, the printed catalogue and CREATE.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "reports/print_database.hpp"
#include "store/create_file.hpp"
#include "store/file_operations.hpp"
#include "store/load_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::CellsText;
using testing::ProgramHarness;

// The file list's first entry (LOAD's window at left 7, top 3): row 11, columns 12 to 25; the
// filename box: row 7, from column 24; OK on row 7, column 66.
constexpr int kFileRow = 11;

struct Case {
  const char* name;
  std::string on_disk;        // the name's bytes in the directory
  std::string shown;          // in code page 437, as the list, the box and the header show it
  std::string glyphs;         // the same as the screen and the printer show it, in UTF-8
  std::string typed;          // UTF-8 as a terminal sends it; "" when it cannot be typed
  std::string created;        // the name CREATE gives the file on the disk for `typed`
  std::string created_shown;  // that name as the header shows it, in code page 437
};

const Case kNames[] = {
    {"ASCII", "plain.dat", "plain.dat", "plain.dat", "plain.dat", "PLAIN.DAT", "PLAIN.DAT"},
    {"a character the code page has", "caf\xC3\xA9.dat", "caf\x82.dat", "caf\xC3\xA9.dat",
     "caf\xC3\xA9.dat", "CAF\xC3\xA9.DAT", "CAF\x82.DAT"},
    {"a character the code page lacks",
     "\xE2\x82\xAC"
     "5.dat",
     "?5.dat", "?5.dat", "", "", ""},
    {"bytes that are not UTF-8", "caf\xE9.dat", "caf?.dat", "caf?.dat", "", "", ""},
};

/// `glyphs`, a name of `cells` cells, followed by blanks to fill `width` cells.
std::string FilledTo(const std::string& glyphs, std::size_t cells, std::size_t width) {
  return glyphs + std::string(width - cells, ' ');
}

/// One data file of one record under the case's name, the only file of the directory.
void WriteTheFile(const Case& c) { testing::WriteNumberedFile(c.on_disk, 1); }

void RunLoad(ProgramHarness& p) {
  p.EnterActivity("LOAD  ");
  LoadDataFile(p.console(), p.state, p.file);
}

TEST(FileNames, ListedShownAndChosenByTheMouse) {
  struct Way {
    const char* name;
    std::function<void(HeadlessTerminal&)> choose;  // the file is on the list's first row
  };
  const Way ways[] = {
      {"clicked, then OK",
       [](HeadlessTerminal& t) { t.Click(kFileRow, 15).Settle().Press(keys::kEnter); }},
      {"double-clicked", [](HeadlessTerminal& t) { t.Click(kFileRow, 15).Click(kFileRow, 15); }},
  };
  for (const Case& c : kNames) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      ProgramHarness p;
      WriteTheFile(c);
      const std::string in_list = FilledTo(c.glyphs, c.shown.size(), 14);
      p.terminal().Then([&] { EXPECT_EQ(CellsText(p.Visible(), kFileRow, 12, 14), in_list); });
      p.terminal().Click(kFileRow, 15).Then([&] {
        EXPECT_EQ(CellsText(p.Visible(), 7, 24, 14), in_list);
      });
      p.terminal().Idle(std::chrono::milliseconds(600));  // the next click starts afresh
      way.choose(p.terminal());
      RunLoad(p);
      EXPECT_TRUE(p.terminal().ScriptUsedUp());
      // The exact file on the disk is the one in use, named in the header as the list showed it.
      EXPECT_EQ(p.state.CurrentPath, (p.dir.path() / c.on_disk).string());
      EXPECT_EQ(p.state.CurrentFile, c.shown);
      p.EnterActivity("MAIN   ");
      EXPECT_EQ(CellsText(p.Visible(), 3, 15, 15), FilledTo(c.glyphs, c.shown.size(), 15));
      OpenDataFile(p.file, p.state);
      EXPECT_EQ(CountSlots(p.file), 1);
      CloseDataFile(p.file);
      // The printed catalogue names it as the header does.
      p.terminal().Type("y");
      p.EnterActivity("PRINT ");
      PrintDatabase(p.console(), p.state, p.file);
      ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
      EXPECT_NE(p.h.printer.Jobs()[0].find(" Filename    :  " + c.glyphs + "\r\n"),
                std::string::npos)
          << p.h.printer.Jobs()[0];
    }
  }
}

TEST(FileNames, TypedIntoTheDialogAndIntoCreate) {
  for (const Case& c : kNames) {
    if (c.typed.empty()) continue;
    SCOPED_TRACE(c.name);
    {
      // LOAD: the name typed in the filename box (in capitals) chooses the file.
      ProgramHarness p;
      WriteTheFile(c);
      p.terminal().TypeGlyphs(c.typed).Press(keys::kEnter);
      RunLoad(p);
      EXPECT_EQ(p.state.CurrentPath, (p.dir.path() / c.on_disk).string());
      EXPECT_EQ(p.state.CurrentFile, c.shown);
    }
    {
      // CREATE: the name typed becomes a UTF-8 name on the disk, shown as typed in capitals.
      ProgramHarness p;
      p.terminal().TypeGlyphs(c.typed).Press(keys::kEnter);
      p.EnterActivity("NEWFILE");
      CreateNewDataFile(p.console(), p.state, p.file);
      EXPECT_TRUE(fs::exists(c.created));
      EXPECT_EQ(p.state.CurrentPath, c.created);
      EXPECT_EQ(p.state.CurrentFile, c.created_shown);
      // The next LOAD lists it as the header shows it.
      p.terminal().Then([&] {
        EXPECT_EQ(CellsText(p.Visible(), kFileRow, 12, 14),
                  FilledTo(c.created, c.created_shown.size(), 14));
      });
      p.terminal().Press(keys::kEsc);
      RunLoad(p);
      EXPECT_EQ(p.state.CurrentPath, c.created);
    }
  }
}

}  // namespace
}  // namespace reelbox
