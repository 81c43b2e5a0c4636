// The scripted run cannot pass by accident: a step the program never reached, or a key it
// never read, fails the test, unless the test says it leaves keys on purpose.
#include "support/scripted_console.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/program_harness.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::ProgramHarness;
using testing::ScriptedConsole;

/// The messages of the failures that `run` adds to the test, kept from reaching it.
std::vector<std::string> FailuresOf(const std::function<void()>& run) {
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    run();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    messages.emplace_back(results.GetTestPartResult(i).message());
  return messages;
}

TEST(ScriptedRun, AStepNeverReachedFailsTheTestNamingIt) {
  {
    SCOPED_TRACE("a key never taken from the terminal");
    EXPECT_NONFATAL_FAILURE(
        {
          ScriptedConsole h;
          h.terminal.Type("a").Idle(milliseconds(0)).Press(keys::kF10);
          EXPECT_EQ(h.console.WaitKey(), Key::Char('a'));
          h.LeavesKeysOnPurpose();  // even so, the idle time is a step never reached
        },
        "never reached 1 scripted step: idle 0 ms");
    EXPECT_NONFATAL_FAILURE(
        {
          ScriptedConsole h;
          h.terminal.Type("\r").Press(keys::kF10);
        },
        "never reached 2 scripted steps: key Enter, key F10");
  }
  {
    SCOPED_TRACE("a pointer event");
    EXPECT_NONFATAL_FAILURE(
        {
          ScriptedConsole h;
          h.terminal.MousePress(3, 4);
        },
        "never reached 1 scripted step: mouse press left at row 3 column 4");
  }
  {
    SCOPED_TRACE("idle time");
    EXPECT_NONFATAL_FAILURE(
        {
          ScriptedConsole h;
          h.terminal.Type("a").Idle(milliseconds(500));
          EXPECT_EQ(h.console.WaitKey(), Key::Char('a'));
        },
        "never reached 1 scripted step: idle 500 ms");
  }
  {
    SCOPED_TRACE("a Then action, whose checks would never run");
    bool ran = false;
    EXPECT_NONFATAL_FAILURE(
        {
          ProgramHarness p;
          p.terminal().Type("a").Then([&] { ran = true; });
          EXPECT_EQ(p.console().WaitKey(), Key::Char('a'));
        },
        "never reached 1 scripted step: Then action");
    EXPECT_FALSE(ran);  // nor does it run when the run is over
  }
}

TEST(ScriptedRun, AKeyLeftUnreadInTheConsoleFailsTheTestNamingIt) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedConsole h;
        h.terminal.Type("ab").Press(keys::kF10).Press(Key::Glyph(21));
        EXPECT_EQ(h.console.WaitKey(), Key::Char('a'));
      },
      "never read 3 keys that reached the console: 'b', F10, glyph 21");
  // A key that ends a pause stays waiting: unread too.
  EXPECT_NONFATAL_FAILURE(
      {
        ProgramHarness p;
        p.terminal().Idle(milliseconds(100)).Type("k");
        p.console().Pause(1);
      },
      "never read 1 key that reached the console: 'k'");
}

TEST(ScriptedRun, ScriptUsedUpIsSaidOnlyOfAWaitAfterTheLastStep) {
  struct Case {
    const char* name;
    std::function<void(ScriptedConsole&)> run;  // the script and the program
    std::string thrown;                         // in what the run throws; "" for nothing
    std::vector<std::string> failures;          // what the script left, as the test is told
  };
  const std::string used_up = "after the script was used up";
  const Case cases[] = {
      {"a wait without a time limit after the last step",
       [](ScriptedConsole& h) {
         h.terminal.Type("a");
         h.console.WaitKey();
         h.console.WaitKey();
       },
       "the program waits for input without a time limit " + used_up,
       {}},
      {"waits with time limits, longer than the patience, after the last step",
       [](ScriptedConsole& h) {
         h.terminal.Type("a");
         h.console.WaitKey();
         h.console.Pause(100);
       },
       "the program has waited for input for more than 60 s " + used_up,
       {}},
      {"the patience starts again with each step scripted after the last",
       [](ScriptedConsole& h) {
         h.terminal.Type("a");
         h.console.WaitKey();
         h.console.Pause(50);
         h.terminal.Type("b");
         h.console.WaitKey();
         h.console.Pause(50);
       },
       "",
       {}},
      {"a loop that only looks, with steps ahead: its own words",
       [](ScriptedConsole& h) {
         h.terminal.Idle(milliseconds(500)).Type("a");
         for (;;) h.console.PollKey();
       },
       "the program looks for input again and again without waiting",
       {"the program never reached 2 scripted steps: idle 500 ms, key 'a'"}},
      {"a key left unread: its own words",
       [](ScriptedConsole& h) {
         h.terminal.Type("ab");
         h.console.WaitKey();
       },
       "",
       {"the program never read 1 key that reached the console: 'b'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string thrown;
    const std::vector<std::string> failures = FailuresOf([&] {
      ScriptedConsole h;
      try {
        c.run(h);
      } catch (const std::logic_error& e) {
        thrown = e.what();
      }
    });
    EXPECT_EQ(thrown.substr(0, c.thrown.size()), c.thrown) << thrown;
    EXPECT_EQ(thrown.find(used_up) != std::string::npos,
              c.thrown.find(used_up) != std::string::npos)
        << thrown;
    ASSERT_EQ(failures.size(), c.failures.size()) << ::testing::PrintToString(failures);
    for (std::size_t i = 0; i < failures.size(); ++i)
      EXPECT_NE(failures[i].find(c.failures[i]), std::string::npos) << failures[i];
  }
}

TEST(ScriptedRun, KeysLeftOnPurposePass) {
  // Keys read into the console and left there; keys and a pointer event never taken from
  // the terminal.
  EXPECT_EQ(FailuresOf([] {
              ProgramHarness p;
              p.terminal().Type("ab").MousePress(3, 4);
              EXPECT_EQ(p.console().WaitKey(), Key::Char('a'));
              p.LeavesKeysOnPurpose();
            }),
            std::vector<std::string>{});
  EXPECT_EQ(FailuresOf([] {
              ScriptedConsole h;
              h.terminal.Type("c").MousePress(3, 4);
              h.LeavesKeysOnPurpose();
            }),
            std::vector<std::string>{});
}

TEST(ScriptedRun, APlayedOutScriptPassesAndFinishChecksOnce) {
  const auto failures = FailuresOf([] {
    ProgramHarness p;
    bool ran = false;
    p.terminal().Type("a").Then([&] { ran = true; }).Idle(milliseconds(40)).Type("b");
    EXPECT_EQ(p.console().WaitKey(), Key::Char('a'));
    EXPECT_EQ(p.console().WaitKey(), Key::Char('b'));
    EXPECT_TRUE(ran);
    p.Finish();
  });
  EXPECT_EQ(failures, std::vector<std::string>{});
  // Finish reports at once, and the harness going later reports nothing more.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedConsole h;
        h.terminal.Type("x");
        h.Finish();
        h.terminal.Type("y");
      },
      "key 'x'");
}

}  // namespace
}  // namespace reelbox
