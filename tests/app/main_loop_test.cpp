#include "app/main_loop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
  p.terminal().Type("8\ry");
  RunProgram(p.console());
  EXPECT_TRUE(back_at_menu);
}

TEST(MainLoop, CreateAndLoadChangeTheFileInTheHeader) {
  ProgramHarness p;
  fs::create_directory("films");
  std::ofstream("films/ALIEN.DAT").put('x');
  auto header_names = [&](const std::string& file) {
    return [&p, file] {
      EXPECT_EQ(Header(p).substr(0, 14 + file.size() + 1), "Current file: " + file + " ");
      EXPECT_NE(Header(p).find("Current mode: MAIN"), std::string::npos);
    };
  };
  p.terminal().Type("x5\r").Settle().Type("movies.dat\r").Then(header_names("MOVIES.DAT"));
  p.terminal().Type("4\r").Settle().Press(keys::kEsc).Then(header_names("MOVIES.DAT"));
  p.terminal().Type("4\r").Settle().Type("films/alien.dat\r").Then(header_names("ALIEN.DAT"));
  p.terminal().Type("8\ry");
  RunProgram(p.console());
  EXPECT_TRUE(fs::exists("MOVIES.DAT"));
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
}

TEST(MainLoop, QuitEndsOnTheExitScreen) {
  ProgramHarness p;
  p.terminal().Type("x8\ry");
  RunProgram(p.console());
  EXPECT_NE(p.Screen(5, 5).find("Thanks for using REELBOX"), std::string::npos);
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
}

TEST(MainLoop, QuitAnsweredNoComesBackToAFreshMenu) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> answer_no;
  };
  const Case cases[] = {
      {"key n", [](HeadlessTerminal& t) { t.Type("n"); }},
      {"key N", [](HeadlessTerminal& t) { t.Type("N"); }},
      {"click on [N]o", [](HeadlessTerminal& t) { t.Click(14, 45); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    p.terminal().Type("x8\r").Settle();
    c.answer_no(p.terminal());
    p.terminal().Type(" ");  // read by the menu that comes next, which then waits
    bool back = false;
    p.terminal().Then([&] {
      back = true;
      EXPECT_NE(Header(p).find("Current mode: MAIN"), std::string::npos);
      EXPECT_NE(p.Screen(8, 8).find("Main Menu"), std::string::npos);
    });
    p.terminal().Type("8\ry");
    RunProgram(p.console());
    EXPECT_TRUE(back);
  }
}

TEST(MainLoop, QuitAnsweredYesEnds) {
  struct Case {
    const char* name;
    std::function<void(HeadlessTerminal&)> answer_yes;
  };
  const Case cases[] = {
      {"key y", [](HeadlessTerminal& t) { t.Type("y"); }},
      {"Enter", [](HeadlessTerminal& t) { t.Press(keys::kEnter); }},
      {"click on [Y]es", [](HeadlessTerminal& t) { t.Click(14, 33); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    p.terminal().Type("x8\r").Then([&] {
      EXPECT_NE(Header(p).find("Current mode: QUIT"), std::string::npos);
      EXPECT_EQ(p.Message().text, "Quit?");
    });
    c.answer_yes(p.terminal());
    RunProgram(p.console());
    EXPECT_NE(p.Screen(5, 5).find("Thanks for using REELBOX"), std::string::npos);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
}

TEST(MainLoop, ChoiceZeroFromAClickBesideTheItemsEndsWithoutTheQuestion) {
  ProgramHarness p;
  p.terminal().Type("x").Settle().Click(20, 30).Press(keys::kEnter);
  RunProgram(p.console());
  EXPECT_NE(p.Screen(5, 5).find("Thanks for using REELBOX"), std::string::npos);
  EXPECT_TRUE(p.terminal().Tones().empty());  // no message box opened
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
