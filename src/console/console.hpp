#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_event.hpp"
#include "console/print_formatter.hpp"
#include "console/printer_port.hpp"
#include "console/screen.hpp"
#include "console/shell_runner.hpp"
#include "console/terminal.hpp"

namespace reelbox {

/// Where the pointer stands, in 1-based text cells, and which of its buttons are held.
struct PointerStatus {
  int row = 1;
  int column = 1;
  bool left = false;
  bool right = false;
};

/// The console every screen is drawn with: two text pages of 25x80 cells, the keyboard and
/// pointer input, the speaker, the printer, the command shell, directories and the clock.
/// Rows and columns are 1-based. Output reaches the terminal when the program waits (for a
/// key, a pause, a tone) and, during long output, about 60 times a second.
class Console : private PrinterWait {
 public:
  /// How long the printer may keep the program waiting before row 25 says so.
  static constexpr std::chrono::seconds kPrinterNoticeAfter{1};

  Console(Terminal& terminal, Clock& clock, PrinterPort& printer, ShellRunner& shell);
  ~Console() override;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Screen -----------------------------------------------------------------------

  /// Chooses the page that receives writes and the page shown (0 or 1). The same pair again
  /// does nothing; any change sets the viewport to rows 1 to 24.
  void SetPages(int active, int visible);
  /// Copies all characters and colours of one page to another.
  void CopyPage(int from, int to);
  /// Sets the foreground (0..15, 16..31 blinking) and the background (0..7; 8..15 show as
  /// that value less 8); either may be omitted.
  void SetColour(std::optional<int> fore, std::optional<int> back = std::nullopt);
  /// Whether the terminal shows colours (not when NO_COLOR is set): without them a light
  /// background shows in reverse video, so a highlight is drawn on a light background in a
  /// box drawn on a dark one.
  bool ShowsColours() const { return terminal_.ShowsColours(); }
  /// Moves the cursor of the active page; either coordinate may be omitted.
  void MoveCursor(std::optional<int> row, std::optional<int> column = std::nullopt);
  /// Shows or hides the text cursor (a full block for scan lines 0 to 7).
  void SetCursor(bool visible, int first = 0, int last = 7);
  /// The cursor column of the active page, 1..80 (81 just after writing into column 80).
  int CursorColumn() const;
  /// The cursor row of the active page.
  int CursorRow() const;
  /// Sets the rows that scroll and clear, and puts the cursor at (top, 1).
  void SetViewport(int top, int bottom);
  /// The whole screen (rows 1 to 25) as viewport; cursor at (1, 1).
  void ResetViewport();
  /// Blanks the viewport rows in the current colours; cursor at (top, 1).
  void ClearViewport();
  /// Writes text at the cursor. Text that does not fit the rest of the line starts a new
  /// line; writing into column 80 leaves the cursor past the end of the line, and only the
  /// next text moves on.
  void WriteText(std::string_view text);
  /// Moves the cursor to (row, column) and writes text there.
  void WriteAt(int row, int column, std::string_view text) {
    MoveCursor(row, column);
    WriteText(text);
  }
  /// Writes text, then a line end; a line end on the viewport's last row scrolls the
  /// viewport rows only.
  void WriteLine(std::string_view text = {});
  /// Moves to the next 14-column print zone (columns 1, 15, 29, ...), or a line end when
  /// the zone does not fit.
  void NextZone();

  int ActivePage() const { return active_; }
  int VisiblePage() const { return visible_; }
  int ViewportTop() const { return top_; }
  int ViewportBottom() const { return bottom_; }
  int ForeColour() const { return fore_; }
  int BackColour() const { return back_; }
  bool CursorVisible() const { return cursor_visible_; }
  /// The cells of page 0 or 1.
  const CellGrid& PageCells(int page) const {
    return pages_.at(static_cast<std::size_t>(page)).cells;
  }
  /// The cell at (row, column) of a page.
  Cell CellAt(int page, int row, int column) const;

  /// Sends the shown page to the terminal now.
  void Present();

  // --- Keyboard -----------------------------------------------------------------------

  /// The next key, or nothing when none has come; never waits (a loop that polls waits in
  /// `AwaitInput`).
  std::optional<Key> PollKey();
  /// Waits for one key (no echo).
  Key WaitKey();
  /// Waits until `seconds` have passed or a key is pressed; the key stays to be read.
  void Pause(double seconds);
  /// Writes the prompt and edits one line at the cursor: up to 255 characters typed as text
  /// (the glyphs of control codes included), Backspace, Esc empties the line, Enter ends it
  /// and moves to the next line. Extended keys are ignored; other control keys beep.
  std::string ReadLine(std::string_view prompt);
  /// Waits `duration`; keys that come meanwhile wait to be read.
  void Delay(std::chrono::milliseconds duration);
  /// Shows the screen and waits `duration` as `Delay` does, unless a key has come already:
  /// then it only shows the screen, so that the keys of a held key (auto-repeat) never queue
  /// up behind such waits. Whatever came stays to be read.
  void DelayUnlessKeyWaiting(std::chrono::milliseconds duration);

  /// Arms a trap for `key`: the key is taken out of the input and `handler` runs at the next
  /// point where input is read or checked for; the interrupted code then goes on with the
  /// screen exactly as it was (both pages, the page shown, viewport, cursor and colours,
  /// and whether the pointer is shown), whatever the handler drew. The handler starts on
  /// page 0, shown, holding the screen that was on display.
  void ArmKeyTrap(Key key, std::function<void()> handler);
  /// Disarms the key trap; the key reaches the program as any other again.
  void DisarmKeyTrap();
  bool KeyTrapArmed() const { return trap_armed_; }
  /// A check between two steps of running code: serves the key trap when its key came.
  /// Cheap enough to call once per record of a long scan.
  void ServiceKeyTrap();

  // --- Pointer ------------------------------------------------------------------------

  // The pointer is the terminal's own: it is there when the terminal reports it (decided at
  // the first of these calls, for the whole run), and showing or hiding it only keeps the
  // state. Without it, the status always has both buttons up and the widgets work from the
  // keyboard alone.

  /// Shows the pointer.
  void MouseShow();
  /// Hides the pointer.
  void MouseHide();
  /// Whether the pointer is shown.
  bool PointerShown() const { return pointer_shown_; }
  /// Where the pointer is and which buttons are held: takes in the movements that have
  /// arrived or one button change (so a quick click is seen as a press and then a release);
  /// never waits (a loop that polls waits in `AwaitInput`).
  PointerStatus MouseStatus();

  // --- Waiting for input ----------------------------------------------------------------

  /// The end of one turn of a loop that looks at the pointer (`MouseStatus`) and, when no
  /// button keeps the keyboard from it, at the keys (`PollKey`): sleeps until input arrives
  /// (a signal or a resize is the terminal's to serve meanwhile), unless input arrived or
  /// was taken since the previous call, when the loop looks again at once. Input left
  /// waiting (a key a held button keeps from the keyboard, or one an inner loop left) holds
  /// the sleep off for one more look only, so no loop spins on it.
  void AwaitInput();

  // --- Sound and time -------------------------------------------------------------------

  /// Rings the bell.
  void Beep();
  /// Sounds `hertz` for `ticks`, the unit in which the activities give a tone's length
  /// (18.2 to a second); the program waits that long.
  void Tone(double hertz, double ticks);
  /// The date as mm-dd-yyyy.
  std::string DateText() const;
  /// The time of day as hh:mm:ss (24-hour clock).
  std::string TimeText() const;
  /// Monotonic time since an arbitrary start (tells a double-click from two clicks).
  std::chrono::nanoseconds Now() const { return clock_.Now(); }

  // --- Printer --------------------------------------------------------------------------

  /// Ends the print job if one is open and records the device name; the next printer
  /// output starts a new job.
  void SetPrinterDevice(const std::string& name);
  /// Prints text as on screen, 80 columns wide; character 12 ejects the page.
  void PrinterWrite(std::string_view text);
  /// Prints stored data (a field, a file name) as `PrinterWrite` does, but every byte as its
  /// glyph, 12 too: nothing in a record ejects the page.
  void PrinterWriteData(std::string_view text);
  /// Prints text and a line end (carriage return, line feed).
  void PrinterWriteLine(std::string_view text = {});
  /// Moves the print head to the next 14-column zone, or a line end when it does not fit.
  void PrinterNextZone();
  /// Hands what was printed so far on to the spooler (the end of a page), and waits until
  /// the spooler has taken it.
  void PrinterFlush();
  /// Ends the print job: everything printed has reached the spooler when this returns, and
  /// what the spooler tells of the job comes back (nothing when no job was open). While any
  /// printer output waits for the spooler for longer than `kPrinterNoticeAfter`, row 25 says
  /// so and that Esc cancels the job (it then fails with 57).
  JobTaken PrinterEndJob();
  const std::string& PrinterDevice() const { return printer_device_; }

  // --- Shell and directories --------------------------------------------------------------

  /// Runs the command interpreter interactively on the terminal; the screen is redrawn
  /// afterwards.
  void RunCommandShell();
  /// The current directory, as a full path.
  std::string CurrentDirectory() const;
  /// Changes the drive: there are no drive letters here, so this does nothing.
  void ChangeDrive(std::string_view drive);
  /// Changes the current directory.
  void ChangeDirectory(const std::string& path);

 private:
  struct Page {
    CellGrid cells{};
    int row = 1;
    int column = 1;
  };

  Page& Active() { return pages_[static_cast<std::size_t>(active_)]; }
  const Page& Active() const { return pages_[static_cast<std::size_t>(active_)]; }
  void LineEnd(Page& page);
  void ScrollViewport(Page& page);
  void Touch(int page) {
    if (page == visible_) dirty_ = true;
  }
  /// Presents when output has gone on for a frame; `now` is the clock's time.
  void MaybePresent(std::chrono::nanoseconds now);

  /// Everything of the screen that code drawing on it relies on.
  struct ScreenState {
    std::array<Page, 2> pages;
    int active;
    int visible;
    int top;
    int bottom;
    int fore;
    int back;
    bool cursor_visible;
    bool pointer_shown;
  };
  ScreenState SaveScreenState() const;
  void RestoreScreenState(const ScreenState& saved);

  void Pump(std::optional<std::chrono::milliseconds> wait);
  bool InputWaiting() const { return !keys_.empty() || !mouse_.empty(); }
  void ServeTrap();
  std::optional<Key> TakeKey(bool leave_mouse_events);
  void TakeMouseEvents();
  std::optional<Key> WaitForKey();
  void ApplyMouse(const MouseEvent& event);
  bool PointerPresent();
  PointerStatus ReadPointer();
  bool MouseEventWaiting() const { return !mouse_.empty(); }

  void PrinterOpen();
  void PrinterEmit(std::string_view text);
  void PrinterFail();
  struct PrinterCall;
  bool GoOn(std::chrono::nanoseconds waited) override;
  void PrinterWaitEnded();

  Terminal& terminal_;
  Clock& clock_;
  PrinterPort& printer_;
  ShellRunner& shell_;

  std::array<Page, 2> pages_{};
  int active_ = 0;
  int visible_ = 0;
  int top_ = 1;
  int bottom_ = 24;
  int fore_ = 7;
  int back_ = 0;
  std::uint8_t attr_ = 0x07;
  bool cursor_visible_ = true;
  std::uint64_t scrolls_ = 0;

  bool dirty_ = true;
  std::chrono::nanoseconds last_present_{};
  std::chrono::nanoseconds last_wait_{};
  std::chrono::nanoseconds last_pump_{};

  // Keys and pointer changes wait apart: a key nobody reads must not hold up a click.
  std::deque<Key> keys_;
  std::deque<MouseEvent> mouse_;
  std::vector<InputEvent> arrived_;
  PointerStatus pointer_;
  std::optional<bool> pointer_present_;  // decided at the first pointer call
  bool pointer_shown_ = false;
  bool mouse_watched_ = false;
  std::uint64_t activity_ = 0;                           // input events that arrived or were taken
  std::uint64_t activity_at_await_ = ~std::uint64_t{0};  // as the latest `AwaitInput` left it
  bool waiting_input_looked_at_ = false;                 // input left waiting had its one more look

  bool trap_armed_ = false;
  Key trap_key_{};
  std::function<void()> trap_handler_;
  int trap_pending_ = 0;
  bool in_trap_ = false;

  std::string printer_device_ = "LPT1";
  bool printer_open_ = false;
  PrintFormatter printer_format_;
  // Row 25 of the shown page as it was under the notice of a printer wait.
  std::optional<std::array<Cell, kScreenColumns>> printer_notice_saved_;
  int printer_notice_page_ = 0;
};

}  // namespace reelbox
