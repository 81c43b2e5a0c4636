#include "tests/x_terminal/x_terminal_fixture.hpp"

#include <signal.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

namespace reelbox::xterminal {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kStepLimit = std::chrono::seconds(15);
constexpr auto kFileLimit = std::chrono::seconds(10);

/// The keys whose X names are not tmux's.
const std::map<std::string, std::string> kTmuxKeyNames = {
    {"Return", "Enter"}, {"BackSpace", "BSpace"}, {"shift+Tab", "BTab"},
    {"Prior", "PPage"},  {"Next", "NPage"},       {"space", "Space"},
};

/// The text of the pane's rows, glyph by glyph.
std::vector<std::string> RowTexts(const PaneScreen& pane) {
  std::vector<std::string> rows;
  for (const auto& row : pane.cells) {
    std::string text;
    for (const journey::PaneCell& cell : row) text += cell.glyph;
    rows.push_back(text);
  }
  return rows;
}

/// Waits up to `limit` for `ready`, looking every 50 ms.
bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

/// A name for a file from a text: its letters and digits, blanks and the rest as "-".
std::string FileNameOf(const std::string& text, std::size_t longest = 60) {
  std::string name;
  for (const char c : text) {
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' ? c : '-';
  }
  return name.substr(0, longest);
}

}  // namespace

PaneReady Shows(const std::string& text) {
  return [text](const PaneScreen& pane) {
    for (const std::string& row : RowTexts(pane)) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  };
}

PaneReady ShowsOnRow(int row, const std::string& text) {
  return [row, text](const PaneScreen& pane) {
    const std::vector<std::string> rows = RowTexts(pane);
    const auto index = static_cast<std::size_t>(row - 1);
    return index < rows.size() && rows[index].find(text) != std::string::npos;
  };
}

std::string TerminalName(const ::testing::TestParamInfo<TerminalKind>& info) {
  return info.param.name;
}

fs::path XTerminalTest::ShotsDirectory() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return fs::path(REELBOX_X_SHOTS) /
         FileNameOf(std::string(test->test_suite_name()) + "." + test->name(), 200);
}

void XTerminalTest::SetUp() {
  // Only the pictures of the last run that failed are kept.
  std::error_code ignored;
  fs::remove_all(ShotsDirectory(), ignored);
  Journey::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string no_display = WhyNoXDisplay();
  if (!no_display.empty()) GTEST_SKIP() << no_display;
  const std::string no_terminal = WhyNoTerminal(Kind());
  if (!no_terminal.empty()) GTEST_SKIP() << no_terminal;
  x_dir_ = x_temp_.emplace().path();
  x_side_ = x_side_temp_.emplace().path();
  twin_side_ = twin_side_temp_.emplace().path();
  for (const fs::path& side : {x_side_, twin_side_}) {
    fs::create_directory(side / "spooler");
    std::ofstream(side / "spooler" / "lp")
        << "#!/bin/sh\ncat >> " << Quoted(side / "printed") << "\n";
    fs::permissions(side / "spooler" / "lp", fs::perms::owner_all);
  }
  display_ = std::make_unique<XDisplay>(x_side_ / "xvfb.log");
  ASSERT_FALSE(display_->Name().empty())
      << "Xvfb did not start: " << journey::FileBytes(x_side_ / "xvfb.log");
}

void XTerminalTest::TearDown() {
  KeepShots();
  window_.reset();
  EndProgram();
  display_.reset();
  x_temp_.reset();
  x_side_temp_.reset();
  twin_side_temp_.reset();
  Journey::TearDown();
}

void XTerminalTest::PutFile(const std::string& name, const std::string& bytes) {
  for (const fs::path& dir : {dir_, x_dir_}) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
}

::testing::AssertionResult XTerminalTest::StartBoth() {
  // The program in the X terminal, as a user starts it from a shell, its process number
  // and exit status noted beside it.
  const fs::path script = x_side_ / "run.sh";
  std::ofstream(script) << "cd " << Quoted(x_dir_) << " || exit 1\n"
                        << "PATH=" << Quoted(x_side_ / "spooler") << ":$PATH; export PATH\n"
                        << "/bin/sh -c 'echo $$ > \"$0\"; exec \"$1\"' "
                        << Quoted(x_side_ / "program.pid") << " " << Quoted(journey::ProgramPath())
                        << "\necho $? > " << Quoted(x_side_ / "status") << "\n";
  window_ = std::make_unique<TerminalWindow>(
      *display_, Kind(), std::vector<std::string>{"/bin/sh", script.string()},
      std::vector<std::string>{"LANG=C.UTF-8", "HOME=" + x_side_.string()},
      x_side_ / "terminal.log");
  Start({"PATH=" + Quoted(twin_side_ / "spooler") + ":$PATH"});
  if (HasFatalFailure()) return ::testing::AssertionFailure() << "tmux shows no title screen";
  if (!window_->WaitShown()) {
    return ::testing::AssertionFailure()
           << Kind().name << " showed no window: " << journey::FileBytes(x_side_ / "terminal.log");
  }
  return AfterStep("the title screen", Shows("Press Any key..."));
}

::testing::AssertionResult XTerminalTest::Keys(const std::vector<std::string>& names,
                                               const PaneReady& ready) {
  std::vector<std::string> tmux_names;
  std::string step;
  for (const std::string& name : names) {
    const auto other = kTmuxKeyNames.find(name);
    tmux_names.push_back(other == kTmuxKeyNames.end() ? name : other->second);
    step += (step.empty() ? "" : " ") + name;
  }
  window_->Keys(names);
  tmux_->Keys(tmux_names);
  return AfterStep(step, ready);
}

::testing::AssertionResult XTerminalTest::Type(const std::string& text, const PaneReady& ready) {
  window_->Type(text);
  tmux_->Type(text);
  return AfterStep("typed " + text, ready);
}

::testing::AssertionResult XTerminalTest::Click(int row, int column, int times,
                                                const PaneReady& ready) {
  window_->Click(Cells(), row, column, times);
  for (int i = 0; i < times; ++i) tmux_->Click(row, column);
  return AfterStep(std::to_string(times) + " click(s) on row " + std::to_string(row) + ", column " +
                       std::to_string(column),
                   ready);
}

::testing::AssertionResult XTerminalTest::AfterStep(const std::string& step,
                                                    const PaneReady& ready) {
  PaneScreen pane;
  if (!WaitUntil(
          [&] {
            pane = CapturePane(*tmux_);
            return ready(pane);
          },
          kStepLimit)) {
    return ::testing::AssertionFailure() << step << ": tmux never got there:\n" << tmux_->Dump();
  }
  std::string why;
  const ::testing::AssertionResult shown =
      WaitForShot(step, [&](const WindowShot& shot) { return palette_.Holds(shot, pane, why); });
  if (!shown) {
    return ::testing::AssertionFailure()
           << step << ": " << Kind().name << " does not show what tmux shows: " << why << "\n"
           << tmux_->Dump();
  }
  const std::string uneven = FirstUnevenBlock(LastShot(), pane, palette_);
  if (!uneven.empty()) {
    return ::testing::AssertionFailure() << step << ": " << Kind().name << " shows " << uneven;
  }
  return shown;
}

::testing::AssertionResult XTerminalTest::WaitForShot(const std::string& what,
                                                      const ShotReady& ready) {
  std::optional<WindowShot> last;
  const bool done = WaitUntil(
      [&] {
        std::optional<WindowShot> shot = window_->Shot();
        if (!shot) return false;
        last = std::move(shot);
        return ready(*last);
      },
      kStepLimit);
  if (last) shots_.emplace_back(done ? what : what + " (never ready)", *last);
  if (done) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": " << Kind().name << " never showed it"
                                       << (last ? "" : " (no picture of its window)");
}

CellGeometry XTerminalTest::Cells() const {
  return shots_.empty() ? CellGeometry{}
                        : CellGeometry::Of(LastShot().Width(), LastShot().Height(), 80, 25);
}

::testing::AssertionResult XTerminalTest::PrintFirstRecord(const std::string& title) {
  const std::string line = " Title        : " + journey::Padded(title) + "\r\n";
  const fs::path twin_printed = twin_side_ / "printed";
  const std::size_t x_before = journey::FileBytes(x_side_ / "printed").size();
  const std::size_t twin_before = journey::FileBytes(twin_printed).size();
  ::testing::AssertionResult step = Keys({"2", "Return"}, Shows("Search Menu"));
  if (step) step = Keys({"Return"}, ShowsOnRow(18, "Enter string to be searched for:"));
  if (step) step = Keys({"Return"}, ShowsOnRow(10, "Title        :  " + title));
  if (step) {
    step = Keys({"F10"}, [&](const PaneScreen&) {
      return journey::FileBytes(twin_printed).find(line, twin_before) != std::string::npos;
    });
  }
  if (!step) return step;
  const std::string printed = XPrinted(line, x_before);
  if (printed.find(line, x_before) == std::string::npos) {
    return ::testing::AssertionFailure()
           << "F10 in " << Kind().name << " printed no record titled " << title << ": \""
           << printed.substr(std::min(x_before, printed.size())) << "\"";
  }
  return Keys({"q"}, Shows("8  - QUIT"));
}

std::string XTerminalTest::XPrinted(const std::string& text, std::size_t from) const {
  std::string printed;
  WaitUntil(
      [&] {
        printed = journey::FileBytes(x_side_ / "printed");
        return printed.find(text, from) != std::string::npos;
      },
      kFileLimit);
  return printed;
}

int XTerminalTest::XStatus() const {
  std::string status;
  WaitUntil(
      [&] {
        status = journey::FileBytes(x_side_ / "status");
        return status.find('\n') != std::string::npos;
      },
      kFileLimit);
  return status.empty() ? -1 : std::stoi(status);
}

void XTerminalTest::KeepShots() const {
  if (!HasFailure() || shots_.empty()) return;
  const fs::path kept = ShotsDirectory();
  std::error_code ignored;
  fs::create_directories(kept, ignored);
  for (std::size_t i = 0; i < shots_.size(); ++i) {
    const std::string base =
        (i < 9 ? "0" : "") + std::to_string(i + 1) + "-" + FileNameOf(shots_[i].first);
    const fs::path ppm = kept / (base + ".ppm");
    std::ofstream(ppm, std::ios::binary) << shots_[i].second.Ppm();
    const testing::ProgramRun png = testing::RunLimited(
        {"convert", ppm.string(), (kept / (base + ".png")).string()}, std::chrono::seconds(20));
    if (png.status == 0) fs::remove(ppm, ignored);
  }
  for (const char* log : {"xvfb.log", "terminal.log"}) fs::copy(x_side_ / log, kept / log, ignored);
  std::cerr << "pictures of the " << Kind().name << " window are kept in " << kept << "\n";
}

void XTerminalTest::EndProgram() const {
  // The terminal's end has hung its program up; one that is still there is killed, by its
  // number.
  const fs::path pid_file = x_side_ / "program.pid";
  const std::string number = journey::FileBytes(pid_file);
  if (number.find_first_of("0123456789") == std::string::npos) return;
  if (journey::ProcessEnded(pid_file)) return;
  const int pid = std::stoi(number);
  if (journey::FileBytes("/proc/" + std::to_string(pid) + "/comm") == "reelbox\n") {
    ::kill(pid, SIGKILL);
  }
}

}  // namespace reelbox::xterminal
