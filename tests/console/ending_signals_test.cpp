// Every signal whose default action ends the program gives the terminal back first, and the
// program then ends by that very signal; the signals it ignores leave it running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/posix_platform.hpp"
#include "console/posix_terminal.hpp"
#include "console/pty_program.hpp"
#include "console/unique_fd.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

using testing::PtyProgram;
using testing::TempDir;

std::string NameOf(int sig) {
  if (sig >= SIGRTMIN && sig <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
  const char* abbrev = ::sigabbrev_np(sig);
  return abbrev ? std::string("SIG") + abbrev : std::to_string(sig);
}

/// The signals that end the program when it has done nothing about them.
std::vector<int> SignalsThatEnd() {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT,  SIGABRT, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU, SIGSYS,
                              SIGTRAP, SIGPOLL, SIGPWR,    SIGSTKFLT};
#if !defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers these are theirs to report.
  for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signals.push_back(sig);
#endif
  for (const int sig : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX - 1, SIGRTMAX}) signals.push_back(sig);
  return signals;
}

/// The program run to its main menu, with a directory of its own.
struct AtTheMenu {
  TempDir dir;
  std::unique_ptr<PtyProgram> program;
};

/// Starts one program a case, all at once, and gets each to its main menu.
std::vector<AtTheMenu> StartAtTheMenu(std::size_t count) {
  std::vector<AtTheMenu> started(count);
  for (AtTheMenu& one : started) one.program = std::make_unique<PtyProgram>(one.dir.path());
  for (AtTheMenu& one : started) {
    EXPECT_TRUE(one.program->ReadUntil("Press Any key...")) << one.program->Seen();
    one.program->Send(" ");
  }
  for (AtTheMenu& one : started) {
    EXPECT_TRUE(one.program->ReadUntil("Main Menu")) << one.program->Seen();
  }
  return started;
}

TEST(EndingSignals, EachGivesTheTerminalBackAndEndsTheProgramByThatSignal) {
  const std::vector<int> signals = SignalsThatEnd();
  std::vector<AtTheMenu> programs = StartAtTheMenu(signals.size());
  for (std::size_t i = 0; i < signals.size(); ++i) {
    ASSERT_EQ(::kill(programs[i].program->Pid(), signals[i]), 0) << NameOf(signals[i]);
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    SCOPED_TRACE(NameOf(signals[i]));
    PtyProgram& program = *programs[i].program;
    EXPECT_EQ(program.Wait(), 128 + signals[i]);
    // Normal modes, the normal screen and no mouse reporting, in one sequence.
    EXPECT_TRUE(program.ReadUntil(PosixTerminal::LeaveSequence())) << program.Seen();
    termios modes{};
    ASSERT_EQ(::tcgetattr(program.master(), &modes), 0);
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG});
  }
}

TEST(EndingSignals, ThoseTheProgramIgnoresLeaveItRunning) {
  // A broken pipe is the print spooler's failure, a file past the size limit a write that
  // fails: both are reported where they happen, neither ends the program.
  const int ignored[] = {SIGPIPE, SIGXFSZ};
  std::vector<AtTheMenu> programs = StartAtTheMenu(std::size(ignored));
  for (std::size_t i = 0; i < std::size(ignored); ++i) {
    SCOPED_TRACE(NameOf(ignored[i]));
    PtyProgram& program = *programs[i].program;
    ASSERT_EQ(::kill(program.Pid(), ignored[i]), 0);
    program.Send("8\r");
    EXPECT_TRUE(program.ReadUntil("Quit?")) << program.Seen();
    program.Send("y");
    EXPECT_TRUE(program.ReadUntil("Thanks for using REELBOX")) << program.Seen();
    program.Send(" ");
    EXPECT_EQ(program.Wait(), 0);
  }
}

/// Sets a signal's disposition for as long as it lives, then puts back the one before.
class Disposition {
 public:
  Disposition(int sig, void (*handler)(int)) : sig_(sig) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, &before_);
  }
  ~Disposition() { ::sigaction(sig_, &before_, nullptr); }
  Disposition(const Disposition&) = delete;
  Disposition& operator=(const Disposition&) = delete;

 private:
  int sig_;
  struct sigaction before_ {};
};

void OwnHandler(int) {}

using Handler = void (*)(int);

Handler HandlerOf(int sig) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

TEST(EndingSignals, OnlyThoseAtTheirDefaultAreTakenAndEachIsPutBack) {
  struct Case {
    const char* name;
    int signal;
    Handler before;
    bool taken;
  };
  const Case cases[] = {
      {"SIGUSR1 at its default", SIGUSR1, SIG_DFL, true},
      {"SIGALRM at its default", SIGALRM, SIG_DFL, true},
      {"a realtime signal at its default", SIGRTMIN + 2, SIG_DFL, true},
      {"SIGPIPE ignored, as the program does", SIGPIPE, SIG_IGN, false},
      {"SIGXFSZ ignored, as the program does", SIGXFSZ, SIG_IGN, false},
      {"SIGUSR2 with a handler of its own", SIGUSR2, OwnHandler, false},
  };
  std::vector<std::unique_ptr<Disposition>> set;
  for (const Case& c : cases) set.push_back(std::make_unique<Disposition>(c.signal, c.before));
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const UniqueFd master_fd(master);
  const UniqueFd slave_fd(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  {
    PosixTerminal terminal(slave, slave);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.taken) {
        EXPECT_NE(HandlerOf(c.signal), c.before);
      } else {
        EXPECT_EQ(HandlerOf(c.signal), c.before);
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", afterwards");
    EXPECT_EQ(HandlerOf(c.signal), c.before);
  }
}

TEST(EndingSignals, TheOnesTheProgramIgnoresAreAtTheirDefaultInACommandShell) {
  // A command of the shell writing past the file size limit ends as it would elsewhere.
  const Disposition no_pipe(SIGPIPE, SIG_IGN);
  const Disposition no_file_size(SIGXFSZ, SIG_IGN);
  TempDir dir;
  const std::filesystem::path shell = dir.path() / "shell";
  const std::filesystem::path seen = dir.path() / "ignored";
  std::ofstream(shell) << "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > '"
                       << seen.string() << "'\n";
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  const testing::ScopedEnv shell_env("SHELL", shell.string());
  PosixShell().Run();
  std::stringstream text;
  text << std::ifstream(seen).rdbuf();
  ASSERT_FALSE(text.str().empty()) << "the shell did not run";
  const unsigned long long ignored = std::stoull(text.str(), nullptr, 16);
  for (const int sig : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(NameOf(sig));
    EXPECT_EQ(ignored & (1ull << (sig - 1)), 0u);
  }
}

}  // namespace
}  // namespace reelbox
