// The console's sound, time, command shell and directories.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.hpp"
#include "console/console_fixture.hpp"
#include "console/headless.hpp"
#include "console/platform_error.hpp"
#include "support/errors.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using testing::ConsoleTest;
using testing::ScreenText;

// --- Sound, time, shell, directories -------------------------------------------------------

TEST_F(ConsoleTest, TonesLastTheirTicksAndBeepsRing) {
  const auto start = h_.clock.Now();
  con_.Tone(150, 1);
  con_.Tone(1400, 0.25);
  con_.Beep();
  ASSERT_EQ(term_.Tones().size(), 2u);
  EXPECT_EQ(term_.Tones()[0].hertz, 150);
  EXPECT_EQ(term_.Tones()[0].duration, milliseconds(55));
  EXPECT_EQ(term_.Tones()[1].duration, milliseconds(14));
  EXPECT_EQ(h_.clock.Now() - start, milliseconds(69));
  EXPECT_EQ(term_.BellCount(), 1);
}

TEST_F(ConsoleTest, DateAndTime) {
  EXPECT_EQ(con_.DateText(), "12-23-2026");
  EXPECT_EQ(con_.TimeText(), "10:11:12");
  h_.clock.Advance(std::chrono::hours(14));
  EXPECT_EQ(con_.DateText(), "12-24-2026");
  EXPECT_EQ(con_.TimeText(), "00:11:12");
}

TEST_F(ConsoleTest, CommandShellSuspendsAndRedraws) {
  con_.WriteText("before");
  h_.shell.OnRun([&] {
    EXPECT_EQ(term_.Suspended(), 1);
    EXPECT_EQ(term_.Resumed(), 0);
    EXPECT_EQ(ScreenText(term_.Shown(), 1, 1), "before");
  });
  con_.RunCommandShell();
  EXPECT_EQ(h_.shell.Runs(), 1);
  EXPECT_EQ(term_.Resumed(), 1);
}

TEST_F(ConsoleTest, Directories) {
  const std::string start = con_.CurrentDirectory();
  const auto tmp = std::filesystem::temp_directory_path();
  con_.ChangeDrive("C:");
  con_.ChangeDirectory(tmp.string());
  EXPECT_EQ(std::filesystem::path(con_.CurrentDirectory()), std::filesystem::canonical(tmp));
  EXPECT_EQ(testing::ErrorOf([&] { con_.ChangeDirectory("/no/such/directory/here"); }),
            error::kPathNotFound);
  con_.ChangeDirectory(start);
}

}  // namespace
}  // namespace reelbox
