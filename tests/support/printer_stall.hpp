#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "console/screen.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox::testing {

/// The notice on row 25 while the printer keeps the program waiting.
inline const std::string kPrinterNotice = " Waiting for the printer...  [Esc] to cancel";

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
