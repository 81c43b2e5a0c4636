// The printer: text formatted as on screen and handed to the print spooler, and the notice
// on row 25 while the spooler keeps the program waiting.
#include <algorithm>
#include <cstdio>

#include "console/console.hpp"
#include "console/platform_error.hpp"

namespace reelbox {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

std::string printer_reason::NoAnswer(milliseconds limit) {
  char text[48];
  std::snprintf(text, sizeof text, "no answer in %g s",
                std::chrono::duration<double>(limit).count());
  return text;
}

/// Ends the printer's wait notice when a call of the printer port returns, however it returns.
struct Console::PrinterCall {
  Console& con;
  ~PrinterCall() { con.PrinterWaitEnded(); }
};

bool Console::GoOn(nanoseconds waited) {
  if (waited >= kPrinterNoticeAfter && !printer_notice_saved_) {
    static constexpr std::string_view kNotice = " Waiting for the printer...  [Esc] to cancel";
    printer_notice_page_ = visible_;
    Cell* row = &pages_[static_cast<std::size_t>(visible_)].cells[CellIndex(kScreenRows, 1)];
    printer_notice_saved_.emplace();
    std::copy(row, row + kScreenColumns, printer_notice_saved_->begin());
    const std::uint8_t status_colours = MakeAttr(0, 7);
    std::fill(row, row + kScreenColumns, Cell{' ', status_colours});
    for (std::size_t i = 0; i < kNotice.size(); ++i) {
      row[i] = Cell{static_cast<std::uint8_t>(kNotice[i]), status_colours};
    }
    dirty_ = true;
    Present();
  }
  // Input is taken in without waiting; the wait itself is the spooler's.
  const std::size_t before = keys_.size();
  Pump(milliseconds{0});
  if (!printer_notice_saved_) return true;
  // An Esc pressed while the notice stands cancels the job; other keys wait for the program
  // and an F10 for the key trap.
  const auto esc =
      std::find(keys_.begin() + static_cast<std::ptrdiff_t>(before), keys_.end(), keys::kEsc);
  if (esc == keys_.end()) return true;
  keys_.erase(esc);
  return false;
}

void Console::PrinterWaitEnded() {
  if (!printer_notice_saved_) return;
  Cell* row =
      &pages_[static_cast<std::size_t>(printer_notice_page_)].cells[CellIndex(kScreenRows, 1)];
  std::copy(printer_notice_saved_->begin(), printer_notice_saved_->end(), row);
  printer_notice_saved_.reset();
  Touch(printer_notice_page_);
}

void Console::SetPrinterDevice(const std::string& name) {
  PrinterEndJob();
  printer_device_ = name;
}

void Console::PrinterFail() {
  // The job cannot go on; what was printed is handed on all the same.
  const PrinterCall call{*this};
  printer_open_ = false;
  try {
    printer_.Close();
  } catch (const PlatformError&) {
  }
}

void Console::PrinterOpen() {
  if (printer_open_) return;
  printer_.Open(printer_device_);
  printer_open_ = true;
  printer_format_.Reset();
}

void Console::PrinterEmit(std::string_view text) {
  PrinterOpen();
  const PrinterCall call{*this};
  try {
    printer_.Write(text);
  } catch (const PlatformError&) {
    PrinterFail();
    throw;
  }
}

void Console::PrinterWrite(std::string_view text) {
  if (text.empty()) return;
  PrinterOpen();
  PrinterEmit(printer_format_.Write(text));
}

void Console::PrinterWriteData(std::string_view text) {
  if (text.empty()) return;
  PrinterOpen();
  PrinterEmit(printer_format_.WriteData(text));
}

void Console::PrinterWriteLine(std::string_view text) {
  PrinterOpen();
  PrinterEmit(printer_format_.WriteLine(text));
}

void Console::PrinterNextZone() {
  PrinterOpen();
  PrinterEmit(printer_format_.NextZone());
}

void Console::PrinterFlush() {
  if (!printer_open_) return;
  const PrinterCall call{*this};
  try {
    printer_.Flush();
  } catch (const PlatformError&) {
    PrinterFail();
    throw;
  }
}

JobTaken Console::PrinterEndJob() {
  if (!printer_open_) return {};
  const PrinterCall call{*this};
  printer_open_ = false;
  return printer_.Close();
}

}  // namespace reelbox
