#pragma once

#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/platform_error.hpp"
#include "console/printer_port.hpp"
#include "console/screen_renderer.hpp"
#include "console/shell_runner.hpp"
#include "console/terminal.hpp"

namespace reelbox {

/// A clock that moves only when the scripted terminal waits: pauses and tones take no time.
class VirtualClock : public Clock {
 public:
  /// Starts at the given local date and time.
  explicit VirtualClock(std::tm start);
  /// Starts at 12-23-2026 10:11:12.
  VirtualClock();

  std::chrono::nanoseconds Now() const override { return now_; }
  std::tm LocalTime() const override;
  void Advance(std::chrono::nanoseconds by) { now_ += by; }

 private:
  std::tm start_;
  std::chrono::nanoseconds now_{};
};

/// The program waited for input after the last step of its script: without a time limit, or
/// with time limits for longer than the terminal's patience. Every other failure of a scripted
/// run has words of its own (a loop that only looks, a step never reached, a key left unread).
class ScriptExhausted : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// A terminal for tests: fed scripted keys, mouse events and idle time; keeps what it was
/// shown; never waits in real time.
class HeadlessTerminal : public Terminal {
 public:
  /// A sound the program made, at the virtual time it started.
  struct Sound {
    double hertz = 0;  // 0 for the bell
    std::chrono::milliseconds duration{};
    std::chrono::nanoseconds at{};
  };

  explicit HeadlessTerminal(VirtualClock& clock);

  // Script.
  /// Types each byte of `text` as a key, as a terminal sends raw bytes (code page 437
  /// bytes; "\r" is Enter, "\b" Backspace).
  HeadlessTerminal& Type(std::string_view text);
  /// Types UTF-8 text as a terminal sends it, each character as the input decoder hands it
  /// on: a glyph such as "§" or "☺" is that character (21, 1), never a control key.
  HeadlessTerminal& TypeGlyphs(std::string_view utf8);
  HeadlessTerminal& Press(Key key);
  HeadlessTerminal& Input(InputEvent event);
  HeadlessTerminal& MouseMove(int row, int column);
  HeadlessTerminal& MousePress(int row, int column,
                               MouseEvent::Button button = MouseEvent::Button::kLeft);
  HeadlessTerminal& MouseRelease(int row, int column,
                                 MouseEvent::Button button = MouseEvent::Button::kLeft);
  /// A press and a release of the left button at a cell.
  HeadlessTerminal& Click(int row, int column);
  /// Lets `duration` pass with no input before the next scripted event.
  HeadlessTerminal& Idle(std::chrono::milliseconds duration);
  /// Calls `action` when the program, having read everything scripted before it, waits
  /// for more input.
  HeadlessTerminal& Then(std::function<void()> action);
  /// Holds back what follows until the program has taken the keys scripted so far and waits
  /// for more (so that a click reaches the box that is then open).
  HeadlessTerminal& Settle() {
    return Then([] {});
  }
  bool ScriptUsedUp() const { return script_.empty(); }

  /// A step of the script that the program never reached.
  struct UnreachedStep {
    enum class Kind { kKey, kPointer, kIdle, kAction } kind;
    /// The step as a test names it: "key 'a'", "key F10", "mouse press left at row 3 column
    /// 4", "idle 500 ms", "Then action".
    std::string description;
  };
  /// Takes every step the program never reached out of the script, in order, so that none
  /// of them (a `Then` action above all) runs once the run is over.
  std::vector<UnreachedStep> TakeUnreachedSteps();

  /// How the program asked for input: looks that do not wait, waits with a time limit and
  /// waits without one. A program that only ever looks (a loop that never waits) fails the
  /// test after very many looks in a row with nothing to read, instead of hanging it.
  struct Reads {
    int looks = 0;
    int timed = 0;
    int untimed = 0;
  };
  const Reads& ReadsSoFar() const { return reads_; }

  /// How long the program may wait once the script is used up before the test fails; a
  /// wait without a time limit fails at once, the clock moved on by what is left of it.
  void SetPatience(std::chrono::milliseconds patience) { patience_ = patience; }
  void SetReportsMouse(bool reports) { reports_mouse_ = reports; }
  /// A terminal without colours, as with NO_COLOR.
  void SetShowsColours(bool shows) { shows_colours_ = shows; }
  /// Keeps every screen shown, in order, in `History()`.
  void KeepHistory(bool keep) { keep_history_ = keep; }
  const std::vector<CellGrid>& History() const { return history_; }
  /// Also turns every shown screen into terminal bytes, kept in `Output()`.
  void RecordOutput(bool record) { record_output_ = record; }

  // What the program did.
  const CellGrid& Shown() const { return shown_; }
  CursorState ShownCursor() const { return cursor_; }
  int ShowCount() const { return shows_; }
  int BellCount() const;
  const std::vector<Sound>& Sounds() const { return sounds_; }
  std::vector<Sound> Tones() const;
  int Suspended() const { return suspends_; }
  int Resumed() const { return resumes_; }
  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }

  // Terminal.
  void Show(const CellGrid& cells, CursorState cursor) override;
  void ReadInput(std::optional<std::chrono::milliseconds> timeout,
                 std::vector<InputEvent>& out) override;
  void Sleep(std::chrono::milliseconds duration) override;
  void Bell() override;
  void Tone(double hertz, std::chrono::milliseconds duration) override;
  void Suspend() override { ++suspends_; }
  void Resume() override {
    ++resumes_;
    renderer_.Invalidate();
  }
  bool ReportsMouse() const override { return reports_mouse_; }
  bool ShowsColours() const override { return shows_colours_; }

 private:
  struct Item {
    enum class Kind { kEvent, kIdle, kAction } kind;
    InputEvent event{};
    std::chrono::nanoseconds idle{};
    std::function<void()> action;
  };

  /// Adds a step to the end of the script.
  void Append(Item item);

  VirtualClock& clock_;
  std::deque<Item> script_;
  std::chrono::nanoseconds waited_after_script_{};
  std::chrono::milliseconds patience_{std::chrono::seconds(60)};
  Reads reads_;
  static constexpr int kMostLooksInARow = 100000;
  int looks_in_a_row_ = 0;
  bool reports_mouse_ = true;
  bool shows_colours_ = true;
  bool record_output_ = false;
  bool keep_history_ = false;
  std::vector<CellGrid> history_;
  CellGrid shown_{};
  CursorState cursor_{};
  int shows_ = 0;
  std::vector<Sound> sounds_;
  int suspends_ = 0;
  int resumes_ = 0;
  ScreenRenderer renderer_;
  std::string output_;
};

/// A printer for tests: keeps the bytes of every job and fails on request with a platform
/// error number, or is slow or hangs as a print spooler can.
class CapturePrinter : public PrinterPort {
 public:
  /// Where a spooler can keep the program waiting: handing on a page, or ending the job.
  enum class Step { kFlush, kClose };
  /// A stall that never ends by itself.
  static constexpr std::chrono::milliseconds kNever = std::chrono::milliseconds::max();
  /// The steps in which a stall lets time pass.
  static constexpr std::chrono::milliseconds kStallStep{50};

  /// `pass_time` lets time pass during a stall (the console's clock and scripted idle time).
  explicit CapturePrinter(std::function<void(std::chrono::milliseconds)> pass_time = {})
      : pass_time_(std::move(pass_time)) {}

  /// The bytes of each job, in order; the last one may still be open.
  const std::vector<std::string>& Jobs() const { return jobs_; }
  /// All bytes printed, jobs joined.
  std::string All() const;
  bool JobOpen() const { return open_; }
  int Flushes() const { return flushes_; }
  const std::vector<std::string>& Devices() const { return devices_; }

  /// The next job fails to start with `error`.
  void FailOpen(int error) { fail_open_ = error; }
  /// The `nth` write from now (1 = the next one) fails with `error`, writing nothing.
  void FailWrite(int error, int nth = 1) {
    fail_write_ = error;
    writes_until_failure_ = nth;
  }
  /// Fails the write that would take the bytes of the current job past `bytes`.
  void FailAfterBytes(int error, std::size_t bytes) {
    fail_bytes_error_ = error;
    fail_bytes_ = bytes;
  }

  /// The next `step` takes `duration` before it goes on (`kNever`: it never does). The time
  /// passes in steps of `kStallStep`, the program is asked at each whether to go on, and a
  /// cancel or `kSpoolerStallLimit` of stalling ends the job with 57, as the real spooler
  /// does.
  void Stall(Step step, std::chrono::milliseconds duration) {
    stall_step_ = step;
    stall_ = duration;
  }
  /// The end of the next job fails with `error`.
  void FailClose(int error) { fail_close_ = error; }
  /// The spooler takes the next job into the stopped queue `name`, and says so.
  void QueueStopped(std::string name) { stopped_queue_ = std::move(name); }
  /// The spooler says `text` on its error output: the next failure carries it.
  void Says(std::string text) { said_ = std::move(text); }
  /// Calls `look` after each step of a stall, with the time waited so far.
  void WhileStalled(std::function<void(std::chrono::nanoseconds)> look) { look_ = std::move(look); }
  /// Jobs ended while the spooler stalled: cancelled, or given up after the limit.
  int Abandoned() const { return abandoned_; }

  void Open(const std::string& device) override;
  void Write(std::string_view bytes) override;
  void Flush() override;
  JobTaken Close() override;

 private:
  PlatformError Failure(int error, const std::string& detail);
  void StallAt(Step step);

  std::function<void(std::chrono::milliseconds)> pass_time_;
  std::function<void(std::chrono::nanoseconds)> look_;
  std::optional<Step> stall_step_;
  std::chrono::milliseconds stall_{};
  int fail_close_ = 0;
  std::string stopped_queue_;
  std::string said_;
  int abandoned_ = 0;
  std::vector<std::string> jobs_;
  std::vector<std::string> devices_;
  bool open_ = false;
  int flushes_ = 0;
  int fail_open_ = 0;
  int fail_write_ = 0;
  int writes_until_failure_ = 0;
  int fail_bytes_error_ = 0;
  std::size_t fail_bytes_ = 0;
};

/// A command shell for tests: counts its runs and does what the test asks in between.
class StubShell : public ShellRunner {
 public:
  void Run() override {
    ++runs_;
    if (action_) action_();
  }
  void OnRun(std::function<void()> action) { action_ = std::move(action); }
  int Runs() const { return runs_; }

 private:
  int runs_ = 0;
  std::function<void()> action_;
};

/// What a scripted run left behind: the steps it never reached, and the keys that reached
/// the console but that the program never read.
struct ScriptLeftovers {
  std::vector<HeadlessTerminal::UnreachedStep> unreached;
  std::vector<Key> unread_keys;

  bool empty() const { return unreached.empty() && unread_keys.empty(); }
};

/// Ends the scripted run of `console` on `terminal`: takes the steps never reached out of the
/// script, then reads the keys still waiting in the console (the key trap disarmed first, so
/// no handler runs). What it gives is what the run left; the console's input is empty
/// afterwards.
ScriptLeftovers TakeLeftovers(HeadlessTerminal& terminal, Console& console);

/// A console on the scripted terminal, with everything it needs, for tests and benchmarks.
struct HeadlessConsole {
  VirtualClock clock;
  HeadlessTerminal terminal{clock};
  CapturePrinter printer{[this](std::chrono::milliseconds d) { terminal.Sleep(d); }};
  StubShell shell;
  Console console{terminal, clock, printer, shell};

  /// Ends the scripted run (see the free `TakeLeftovers`).
  ScriptLeftovers TakeLeftovers() { return reelbox::TakeLeftovers(terminal, console); }
};

}  // namespace reelbox
