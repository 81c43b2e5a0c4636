#include "app/main_loop.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;
using testing::ScreenText;

std::string Header(const ProgramHarness& p) { return p.Screen(3, 3); }

TEST(MainLoop, ShellRunsAndTheStartDirectoryComesBack) {
  ProgramHarness p;
  const fs::path start = fs::current_path();
  fs::create_directory("elsewhere");
  p.h.shell.OnRun([&] {
    EXPECT_EQ(p.terminal().Suspended(), 1);
    const CellGrid& page = p.console().PageCells(0);
    EXPECT_EQ(ScreenText(page, 1, 2), "Type 'EXIT' to return to Program\n");
    EXPECT_EQ(page[CellIndex(1, 1)].attr, MakeAttr(7, 0));
    EXPECT_EQ(page[CellIndex(24, 80)].attr, MakeAttr(7, 0));
    EXPECT_EQ(page[CellIndex(25, 1)].attr, MakeAttr(0, 7));  // the frame's grey bar stays
    EXPECT_EQ(p.console().CursorRow(), 2);
    fs::current_path("elsewhere");  // the user changes directory in the shell
  });
  bool back_at_menu = false;
  p.terminal().Type("x6\r").Then([&] {
    back_at_menu = true;
    EXPECT_EQ(p.h.shell.Runs(), 1);
    EXPECT_EQ(p.terminal().Resumed(), 1);
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_NE(Header(p).find("Current mode: MAIN"), std::string::npos);
    EXPECT_NE(p.Screen(8, 8).find("Main Menu"), std::string::npos);
  });
  p.terminal().Type("8\r");
  RunProgram(p.console());
  EXPECT_TRUE(back_at_menu);
}

TEST(MainLoop, ActivitiesComeBackToARedrawnMenu) {
  for (const char* choice : {"1", "2", "3", "4", "5", "7"}) {
    SCOPED_TRACE(choice);
    ProgramHarness p;
    int menus = 0;
    p.terminal().Type("x").Type(choice).Type("\r").Then([&] {
      ++menus;
      EXPECT_NE(Header(p).find("Current mode: MAIN"), std::string::npos);
      EXPECT_NE(p.Screen(8, 8).find("Main Menu"), std::string::npos);
      EXPECT_EQ(p.Visible()[CellIndex(10, 30)].attr, MakeAttr(15, 1));  // item 1 again
    });
    p.terminal().Type("8\r");
    RunProgram(p.console());
    EXPECT_EQ(menus, 1);
  }
}

TEST(MainLoop, QuitEndsOnTheExitScreen) {
  ProgramHarness p;
  p.terminal().Type("x8\r");
  RunProgram(p.console());
  EXPECT_NE(p.Screen(5, 5).find("Thanks for using REELBOX"), std::string::npos);
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
}

TEST(MainLoop, StateStartsWithTheDefaultFile) {
  ProgramHarness p;
  EXPECT_EQ(p.state.CurrentFile, "VIDEO1.DAT");
  EXPECT_EQ(p.state.CurrentPath, "VIDEO1.DAT");
  EXPECT_EQ(p.state.FieldLabels[1], "Title");
  EXPECT_EQ(p.state.FieldLabels[6], "Value");
  EXPECT_EQ(p.state.DatabaseTitle, "Video Collection");
  EXPECT_EQ(p.state.PrinterDevice, "LPT1");
  EXPECT_EQ(p.state.ValueKind, "M");
}

}  // namespace
}  // namespace reelbox
