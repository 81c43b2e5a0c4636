// The real program on a pseudo-terminal whose window changes size: a window narrower or
// shorter than 80 x 25 by one cell is refused alike, with a notice until it is large enough,
// and a window resized while the command shell ran is measured when the program takes the
// terminal back.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "console/pty_program.hpp"
#include "support/stand_ins.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

using testing::PtyProgram;
using testing::TempDir;

/// Gives the program's window `rows` x `columns` cells, as a terminal emulator resized does:
/// the program's process group gets SIGWINCH.
void Resize(const PtyProgram& program, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ASSERT_EQ(::ioctl(program.master(), TIOCSWINSZ, &size), 0);
}

/// Ends the program with Ctrl-C, as a user may at any point.
void EndWithCtrlC(PtyProgram& program) {
  program.Send("\x03");
  EXPECT_EQ(program.Wait(), 130);
}

TEST(WindowSize, OneCellTooFewEitherWayIsRefusedUntilTheWindowIsLargeEnough) {
  struct Case {
    const char* name;
    int rows;
    int columns;
  };
  for (const Case& c : {Case{"one row too few", 24, 80}, Case{"one column too few", 25, 79},
                        Case{"both", 24, 79}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PtyProgram program(dir.path());
    ASSERT_TRUE(program.ReadUntil("Press Any key...")) << program.Seen();
    Resize(program, c.rows, c.columns);
    const std::string size =
        "this window is " + std::to_string(c.columns) + " x " + std::to_string(c.rows) + ".";
    EXPECT_TRUE(program.ReadUntil("REELBOX needs a window")) << program.Seen();
    EXPECT_TRUE(program.ReadUntil(size)) << program.Seen();
    EXPECT_TRUE(program.ReadUntil("Ctrl-C quits.")) << program.Seen();
    // Large enough again: the screen comes back whole.
    Resize(program, 25, 80);
    EXPECT_TRUE(program.ReadUntil("Press Any key...")) << program.Seen();
    EndWithCtrlC(program);
  }
}

TEST(WindowSize, AWindowResizedWhileTheShellRanIsMeasuredOnReturn) {
  struct Shell {
    const char* name;
    const char* body;  // runs as $SHELL; says "inner$ " and ends at a line of input
  };
  const Shell shells[] = {
      {"an interactive sh, the terminal's foreground its own", "PS1='inner$ ' exec /bin/sh -i\n"},
      {"a plain shell, in the program's own process group", "echo 'inner$ '\nread line\n"},
  };
  struct Window {
    const char* name;
    int rows;
    int columns;
    std::string shown;  // what the program writes once it has the terminal back
  };
  const Window windows[] = {
      {"made too small", 20, 60, "this window is 60 x 20."},
      // The screen centred: its top left cell at row 3, column 11 of the window.
      {"made larger", 30, 100, "\x1b[3;11H"},
  };
  for (const Shell& shell : shells) {
    for (const Window& window : windows) {
      SCOPED_TRACE(std::string(shell.name) + ", " + window.name);
      TempDir dir;
      testing::WriteScript(dir.path() / "shell", shell.body);
      PtyProgram program(dir.path(), {{"SHELL", (dir.path() / "shell").string()}});
      ASSERT_TRUE(program.ReadUntil("Press Any key...")) << program.Seen();
      program.Send(" ");
      ASSERT_TRUE(program.ReadUntil("Main Menu")) << program.Seen();
      program.Settle();
      program.Send("6\r");
      ASSERT_TRUE(program.ReadUntil("inner$ ")) << program.Seen();
      Resize(program, window.rows, window.columns);
      program.Send("exit\r");
      EXPECT_TRUE(program.ReadUntil(window.shown)) << program.Seen();
      EndWithCtrlC(program);
    }
  }
}

}  // namespace
}  // namespace reelbox
