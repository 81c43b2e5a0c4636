#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/headless.hpp"
#include "console/platform_error.hpp"
#include "console/screen.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox::testing {

/// The notice on row 25 while the printer keeps the program waiting.
inline const std::string kPrinterNotice = " Waiting for the printer...  [Esc] to cancel";

// What a print spooler does with the next job, and what the user does while it waits: the
// parts of the tables of a spooler that hangs, is slow or fails.

/// What the spooler does with the next job.
using SpoolerBehaviour = std::function<void(CapturePrinter&)>;
/// What the user does while the job waits.
using WhileWaiting = std::function<void(HeadlessTerminal&)>;

/// The spooler keeps the program waiting at `step` and never goes on by itself.
inline SpoolerBehaviour HangsAt(CapturePrinter::Step step) {
  return [step](CapturePrinter& printer) { printer.Stall(step, CapturePrinter::kNever); };
}
/// The spooler keeps the program waiting at `step` for `duration`, then goes on.
inline SpoolerBehaviour SlowAt(CapturePrinter::Step step, std::chrono::milliseconds duration) {
  return [step, duration](CapturePrinter& printer) { printer.Stall(step, duration); };
}
/// The spooler fails at the end of the job (57), saying `said` on its error output.
inline SpoolerBehaviour FailsSaying(std::string said) {
  return [said = std::move(said)](CapturePrinter& printer) {
    printer.FailClose(error::kDeviceIoError);
    printer.Says(said);
  };
}

/// The user does nothing.
inline void DoesNothing(HeadlessTerminal&) {}
/// The user waits `idle`, then presses `key`.
inline WhileWaiting PressesAfter(std::chrono::milliseconds idle, Key key) {
  return [idle, key](HeadlessTerminal& terminal) { terminal.Idle(idle).Press(key); };
}
/// The user waits `idle`, then types `keys`.
inline WhileWaiting TypesAfter(std::chrono::milliseconds idle, std::string keys) {
  return [idle, keys = std::move(keys)](HeadlessTerminal& terminal) {
    terminal.Idle(idle).Type(keys);
  };
}

/// What the terminal showed on row 25 while a stalled printer kept the program waiting.
struct PrinterStallWatch {
  /// The last step of the stall, as time waited (zero: the printer never stalled).
  std::chrono::nanoseconds last_step{};
  /// Row 25 at the last step before `Console::kPrinterNoticeAfter`, and at the first one
  /// from then on, with the colours of its first cell.
  std::string before_notice;
  std::string from_notice;
  std::uint8_t notice_colours = 0;

  /// Watches the stalls of the harness's printer.
  void Watch(ProgramHarness& p) {
    p.h.printer.WhileStalled([this, &p](std::chrono::nanoseconds waited) {
      last_step = waited;
      const std::string row = ScreenText(p.terminal().Shown(), kScreenRows, kScreenRows);
      if (waited < Console::kPrinterNoticeAfter) {
        before_notice = row;
      } else if (from_notice.empty()) {
        from_notice = row;
        notice_colours = p.terminal().Shown()[CellIndex(kScreenRows, 1)].attr;
      }
    });
  }
};

}  // namespace reelbox::testing
