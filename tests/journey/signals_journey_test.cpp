// The terminal given back and the data kept when the program is signalled, suspended or
// resized, and when the shell cannot be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

namespace fs = std::filesystem;

const std::string kAlien = SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
const std::string kHeat = SlotBytes({"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"});

/// The state letter of a process (R running, S sleeping, T stopped, ...), or 0 when there is
/// no such process.
char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t name_end = line.rfind(") ");
  return name_end == std::string::npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
}

/// The first child process of `pid`, or 0.
int FirstChild(int pid) {
  const std::string id = std::to_string(pid);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  int child = 0;
  children >> child;
  return child;
}

/// Whether `check` holds within `limit`, looked at every 20 ms.
bool Within(std::chrono::milliseconds limit, const std::function<bool()>& check) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class SignalsJourney : public Journey {
 protected:
  /// Gets the program to one of the places where it waits.
  void GoTo(const std::string& place) {
    if (place == "the ADD form") {
      tmux_->Keys({"1", "Enter"});
      ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
      for (const char* field : {"Ran", "Tatsuya Nakadai", "1985", "DVD", "R", "7"}) {
        tmux_->Type(field);
        tmux_->Keys({"Enter"});
      }
      ASSERT_TRUE(tmux_->WaitForText(" 3  Records in current file")) << tmux_->Dump();
      tmux_->Type("Half typed");  // a record not yet stored
      ASSERT_TRUE(tmux_->WaitForText("Half typed")) << tmux_->Dump();
    } else if (place == "a search browsing") {
      tmux_->Keys({"2", "Enter"});
      ASSERT_TRUE(tmux_->WaitForText("Search Menu")) << tmux_->Dump();
      tmux_->Keys({"Enter", "Enter"});
      ASSERT_TRUE(tmux_->WaitForRow(10, "Title        :  Alien")) << tmux_->Dump();
    } else {
      tmux_->Keys({"8", "Enter"});
      ASSERT_TRUE(tmux_->WaitForRow(11, "Quit?")) << tmux_->Dump();
    }
  }

  /// Waits until the program has rung the bell (tmux flags a window nobody is watching).
  bool WaitForBell() {
    return Within(std::chrono::seconds(5),
                  [&] { return tmux_->Format("#{window_bell_flag}") == "1"; });
  }
};

TEST_F(SignalsJourney, EndingSignalsGiveTheTerminalBackAndKeepTheRecords) {
  struct Case {
    int signal;
    const char* place;
  };
  const Case cases[] = {
      {SIGTERM, "the ADD form"},
      {SIGHUP, "the ADD form"},
      {SIGINT, "the ADD form"},
      {SIGTERM, "a search browsing"},
      {SIGHUP, "a search browsing"},
      {SIGINT, "a search browsing"},
      {SIGTERM, "a message box"},
      {SIGHUP, "a message box"},
      {SIGINT, "a message box"},
      // Signals the program does nothing else with: their default action ends it all the same.
      {SIGUSR1, "a message box"},
      {SIGALRM, "the ADD form"},
      {SIGXCPU, "a search browsing"},
      {SIGPWR, "a message box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.place);
    TearDown();
    SetUp();
    std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << kAlien << kHeat;
    StartToMenu();
    GoTo(c.place);
    const int pid = tmux_->ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    ExpectTerminalGivenBack(128 + c.signal);
    const std::string kept = FileBytes(dir_ / "VIDEO1.DAT");
    if (std::string(c.place) == "the ADD form") {
      EXPECT_EQ(kept,
                kAlien + kHeat + SlotBytes({"Ran", "Tatsuya Nakadai", "1985", "DVD", "R", "7"}));
    } else {
      EXPECT_EQ(kept, kAlien + kHeat);
    }
  }
}

TEST_F(SignalsJourney, AFileSizeLimitInAddIsReportedAsAFullDiskAndTheProgramGoesOn) {
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << kAlien << kHeat;  // 720 bytes
  // Files of at most 1024 bytes (two blocks of 512): a third record does not fit.
  tmux_->Run("/bin/sh -c 'ulimit -f 2; \"" + ProgramPath() + "\"; echo status=$?'");
  ASSERT_TRUE(tmux_->WaitForText("Press Any key...")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  tmux_->Keys({"1", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
  for (const char* field : {"Ran", "Tatsuya Nakadai", "1985", "DVD", "R", "7"}) {
    tmux_->Type(field);
    tmux_->Keys({"Enter"});
  }
  ASSERT_TRUE(tmux_->WaitForText("Insufficient Drive Space")) << tmux_->Dump();
  // No part of the record stayed behind.
  EXPECT_EQ(FileBytes(dir_ / "VIDEO1.DAT"), kAlien + kHeat);
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu();
}

TEST_F(SignalsJourney, SuspendedAndContinuedTheScreenComesBack) {
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << kAlien << kHeat;
  StartToMenu({}, /*directly=*/true);
  GoTo("a search browsing");
  const std::vector<std::string> before = tmux_->Screen();
  tmux_->Keys({"C-z"});
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.rfind("journey$", 0) == 0) return true;
    }
    return false;
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux_->Format("#{mouse_button_flag}#{mouse_sgr_flag}"), "00");
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
  tmux_->Run("fg");
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) { return rows == before; }))
      << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{mouse_button_flag}#{mouse_sgr_flag}"), "11");
  tmux_->Keys({"q"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu(-1);
}

TEST_F(SignalsJourney, ASmallWindowShowsANoticeAndTheScreenComesBackWhenLargeEnough) {
  StartToMenu();
  const std::vector<std::string> before = tmux_->Screen();
  tmux_->Resize(60, 20);
  ASSERT_TRUE(tmux_->WaitForText("REELBOX needs a window")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("this window is 60 x 20."));
  tmux_->Keys({"Down"});  // keys do not reach the hidden menu meanwhile
  ASSERT_TRUE(WaitForBell()) << "the key was not refused";
  tmux_->Resize(80, 25);
  std::vector<std::string> expected = before;
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) {
    return rows[0] == before[0] && rows[10].find("2  - SEARCH") != std::string::npos;
  })) << tmux_->Dump();
  const auto cells = tmux_->Cells();
  EXPECT_EQ(cells[9][30].back, 4);  // item 1 still highlighted, drawn whole again
  EXPECT_EQ(cells[10][30].back, 7);
  std::vector<std::string> now = tmux_->Screen();
  for (std::size_t r = 0; r < now.size(); ++r) {
    EXPECT_EQ(now[r], before[r]) << "row " << r + 1;
  }
  tmux_->Resize(100, 30);  // larger is fine: the screen stands at the top left
  tmux_->Keys({"Up"});
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) {
    return rows[9] == before[9];
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[0], before[0]);
  QuitFromMenu();
}

TEST_F(SignalsJourney, InTheBackgroundItNeitherDrawsNorReadsAndFgBringsTheScreenBackWhole) {
  std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary) << kAlien << kHeat;
  StartToMenu({}, /*directly=*/true);
  GoTo("a search browsing");
  const std::vector<std::string> before = tmux_->Screen();
  const int pid = tmux_->ProgramPid();
  ASSERT_GT(pid, 0);
  tmux_->Keys({"C-z"});
  ASSERT_TRUE(tmux_->WaitForText("journey$")) << tmux_->Dump();
  tmux_->Run("bg");
  tmux_->Run("echo typed to the shell");  // input the program would take, if it read
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    return std::find(rows.begin(), rows.end(), "typed to the shell") != rows.end();
  })) << tmux_->Dump();
  // For a while: running in the background, not stopped by the terminal for reading it, and
  // the shell's screen is not drawn over.
  auto stopped_or_drawing = [&] {
    const std::vector<std::string> rows = tmux_->Screen();
    const bool drawn = std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      return !row.empty() && std::find(before.begin(), before.end(), row) != before.end();
    });
    const char state = ProcessState(pid);
    return state == 'T' || state == 0 || drawn || tmux_->Format("#{alternate_on}") != "0";
  };
  EXPECT_FALSE(Within(std::chrono::milliseconds(600), stopped_or_drawing))
      << "state " << ProcessState(pid) << "\n"
      << tmux_->Dump();

  tmux_->Run("fg");  // and no key after it
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) { return rows == before; }))
      << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}"), "111");
  tmux_->Keys({"q"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu(-1);
}

TEST_F(SignalsJourney, EndingSignalsInTheCommandShellEndItAndGiveTheTerminalBack) {
  struct Case {
    int signal;
    const char* shell;
  };
  const Case cases[] = {
      {SIGTERM, "/bin/sh"},
      {SIGHUP, "/bin/sh"},
      {SIGTERM, "/bin/bash"},
      {SIGHUP, "/bin/bash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " in " + c.shell);
    if (::access(c.shell, X_OK) != 0) continue;
    TearDown();
    SetUp();
    // The shell as a user meets it, with a prompt of its own and none of root's settings.
    const fs::path shell = dir_ / "shell";
    std::ofstream(shell) << "#!/bin/sh\nHISTFILE= PS1='inner$ ' exec " << c.shell
                         << (std::string(c.shell) == "/bin/bash" ? " --norc --noprofile" : "")
                         << " -i\n";
    fs::permissions(shell, fs::perms::owner_all);
    StartToMenu({"SHELL='" + shell.string() + "'"});
    tmux_->Keys({"6", "Enter"});
    ASSERT_TRUE(tmux_->WaitForText("inner$")) << tmux_->Dump();
    const int pid = tmux_->ProgramPid();
    ASSERT_GT(pid, 0);
    const int shell_pid = FirstChild(pid);
    ASSERT_GT(shell_pid, 0);
    ASSERT_EQ(::kill(pid, c.signal), 0);
    ExpectTerminalGivenBack(128 + c.signal);
    EXPECT_TRUE(Within(std::chrono::seconds(2), [&] { return ProcessState(shell_pid) == 0; }))
        << "the shell " << shell_pid << " is left in state " << ProcessState(shell_pid);
    if (ProcessState(shell_pid) != 0) ::kill(shell_pid, SIGKILL);
  }
}

TEST_F(SignalsJourney, ASmallWindowTakesNoKeysAndCtrlCStillEndsTheProgram) {
  StartToMenu({}, /*directly=*/true);
  tmux_->Keys({"8", "Enter"});
  ASSERT_TRUE(tmux_->WaitForRow(11, "Quit?")) << tmux_->Dump();
  const std::vector<std::string> before = tmux_->Screen();
  ASSERT_EQ(tmux_->Format("#{window_bell_flag}"), "0");
  tmux_->Resize(60, 20);
  ASSERT_TRUE(tmux_->WaitForText("REELBOX needs a window")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("Ctrl-C quits.")) << tmux_->Dump();
  tmux_->Keys({"y"});  // at the hidden "Quit?"
  ASSERT_TRUE(WaitForBell()) << "the key was not refused";
  tmux_->Resize(80, 25);
  ASSERT_TRUE(tmux_->WaitFor([&](const std::vector<std::string>& rows) { return rows == before; }))
      << tmux_->Dump();  // still asking

  tmux_->Resize(60, 20);
  ASSERT_TRUE(tmux_->WaitForText("REELBOX needs a window")) << tmux_->Dump();
  tmux_->Keys({"C-c"});
  ExpectTerminalGivenBack(-1);
  tmux_->Run("echo status=$?");
  EXPECT_TRUE(tmux_->WaitForText("status=130")) << tmux_->Dump();
}

TEST_F(SignalsJourney, AShellThatCannotStartComesBackToTheMenu) {
  StartToMenu({"SHELL=/no/such/shell"});
  tmux_->Keys({"6", "Enter"});
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    return rows[16].find("8  - QUIT") != std::string::npos &&
           rows[0].find("R E E L") != std::string::npos;
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{alternate_on}#{mouse_button_flag}#{mouse_sgr_flag}"), "111");
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
