#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/headless.hpp"
#include "console/platform_error.hpp"
#include "support/errors.hpp"
#include "support/printer_stall.hpp"
#include "support/screen_text.hpp"
#include "support/scripted_console.hpp"

namespace reelbox {
namespace {

using testing::ErrorOf;

class PrinterTest : public ::testing::Test {
 protected:
  testing::ScriptedConsole h_;
  Console& con_ = h_.console;
  CapturePrinter& printer_ = h_.printer;
};

TEST_F(PrinterTest, LinesZonesAndPageEject) {
  con_.PrinterWriteLine();
  con_.PrinterWrite(" ");
  con_.PrinterWrite("Title");
  con_.PrinterNextZone();
  con_.PrinterWrite(": ");
  con_.PrinterWriteLine("Alien");
  con_.PrinterWrite("\f");
  con_.PrinterEndJob();
  ASSERT_EQ(printer_.Jobs().size(), 1u);
  EXPECT_EQ(printer_.Jobs()[0], "\r\n Title        : Alien\r\n\f");
  EXPECT_EQ(printer_.Devices()[0], "LPT1");
}

TEST_F(PrinterTest, FieldDataPrintsEveryByteAsItsGlyph) {
  con_.PrinterWrite(" Title");
  con_.PrinterNextZone();
  con_.PrinterWrite(": ");
  con_.PrinterWriteData(std::string("Page\fend") + '\r' + '\n' + '\x1b');
  con_.PrinterWriteLine();
  // A form feed takes a column as any glyph does: the 81st character goes on a new line.
  con_.PrinterWriteData(std::string(79, 'a') + "\f" + "b");
  con_.PrinterWrite("\f");  // the program's own text still ejects the page
  EXPECT_EQ(printer_.All(), " Title        : Page\u2640end\u266a\u25d9\u2190\r\n" +
                                std::string(79, 'a') + "\u2640\r\nb\f");
}

TEST_F(PrinterTest, CodePageTextIsSentAsUtf8) {
  con_.PrinterWriteLine(std::string("\xFE Empty \xCD\x82") + '\x01' + '\x1b');
  EXPECT_EQ(printer_.All(), "\xE2\x96\xA0 Empty \xE2\x95\x90\xC3\xA9\xE2\x98\xBA\xE2\x86\x90\r\n");
}

TEST_F(PrinterTest, LinesAre80ColumnsWide) {
  con_.PrinterWrite(std::string(75, 'a'));
  con_.PrinterWrite("bcdefg");  // does not fit the rest of the line
  con_.PrinterWriteLine(std::string(80, 'h'));
  con_.PrinterWriteLine(std::string(81, 'i'));
  EXPECT_EQ(printer_.All(), std::string(75, 'a') + "\r\nbcdefg\r\n" + std::string(80, 'h') +
                                "\r\n" + std::string(80, 'i') + "\r\ni\r\n");
}

TEST_F(PrinterTest, ZoneThatDoesNotFitEndsTheLine) {
  con_.PrinterWrite(std::string(60, 'z'));
  con_.PrinterNextZone();
  con_.PrinterWrite("x");
  EXPECT_EQ(printer_.All(), std::string(60, 'z') + "\r\nx");
}

TEST_F(PrinterTest, SettingTheDeviceEndsTheJob) {
  con_.PrinterWriteLine("one");
  EXPECT_TRUE(printer_.JobOpen());
  con_.SetPrinterDevice("LPT1");
  EXPECT_FALSE(printer_.JobOpen());
  con_.PrinterWriteLine("two");
  con_.PrinterEndJob();
  ASSERT_EQ(printer_.Jobs().size(), 2u);
  EXPECT_EQ(printer_.Jobs()[1], "two\r\n");
}

TEST_F(PrinterTest, FailuresCarryTheirNumbersAndEndTheJob) {
  for (int number : {24, 25, 27, 57, 68}) {
    SCOPED_TRACE(number);
    testing::ScriptedConsole h;
    h.console.PrinterWriteLine("kept");
    h.printer.FailWrite(number);
    EXPECT_EQ(ErrorOf([&] { h.console.PrinterWriteLine("lost"); }), number);
    EXPECT_FALSE(h.printer.JobOpen());
    EXPECT_EQ(h.printer.Jobs()[0], "kept\r\n");
    h.console.PrinterWriteLine("again");  // a new job
    EXPECT_EQ(h.printer.Jobs().size(), 2u);
  }
}

TEST_F(PrinterTest, JobThatCannotStart) {
  printer_.FailOpen(error::kDeviceUnavailable);
  EXPECT_EQ(ErrorOf([&] { con_.PrinterWriteLine("x"); }), error::kDeviceUnavailable);
  EXPECT_TRUE(printer_.Jobs().empty());
}

TEST_F(PrinterTest, FlushHandsTheJobOn) {
  con_.PrinterWrite("page");
  con_.PrinterFlush();
  EXPECT_EQ(printer_.Flushes(), 1);
  EXPECT_TRUE(printer_.JobOpen());
}

TEST_F(PrinterTest, WaitForTheSpoolerShowsANoticeAndKeepsTheKeys) {
  using std::chrono::milliseconds;
  // Page 1 is shown, with a status line of its own.
  con_.SetPages(1, 1);
  con_.SetColour(14, 1);
  con_.WriteAt(25, 1, "status line");
  con_.Present();
  int traps = 0;
  con_.ArmKeyTrap(keys::kF10, [&] { ++traps; });
  std::vector<std::string> rows;
  printer_.WhileStalled([&](std::chrono::nanoseconds) {
    rows.push_back(testing::ScreenText(h_.terminal.Shown(), 25, 25));
  });
  printer_.Stall(CapturePrinter::Step::kClose, milliseconds(2000));
  // Keys before the notice, and keys and an F10 while it stands, all wait for the program.
  h_.terminal.Idle(milliseconds(500)).Press(keys::kEsc).Type("a");
  h_.terminal.Idle(milliseconds(1000)).Type("b").Press(keys::kF10).Press(keys::kDown);
  con_.PrinterWriteLine("x");
  con_.PrinterEndJob();
  EXPECT_FALSE(printer_.JobOpen());
  EXPECT_EQ(printer_.Abandoned(), 0);
  ASSERT_EQ(rows.size(), 39u);  // every 50 ms up to 2 seconds
  EXPECT_EQ(rows[18], "status line");
  EXPECT_EQ(rows[19], testing::kPrinterNotice);
  EXPECT_EQ(rows[38], testing::kPrinterNotice);
  // Row 25 comes back, colours and all, on the page that was shown.
  EXPECT_EQ(con_.CellAt(1, 25, 1).ch, 's');
  EXPECT_EQ(con_.CellAt(1, 25, 1).attr, MakeAttr(14, 1));
  EXPECT_EQ(con_.CellAt(1, 25, 40).ch, ' ');
  EXPECT_EQ(con_.CellAt(0, 25, 1).ch, ' ');
  EXPECT_EQ(traps, 0);  // the trap is served where the program reads input
  EXPECT_EQ(con_.PollKey(), keys::kEsc);
  EXPECT_EQ(traps, 1);
  EXPECT_EQ(con_.PollKey(), Key::Char('a'));
  EXPECT_EQ(con_.PollKey(), Key::Char('b'));
  EXPECT_EQ(con_.PollKey(), keys::kDown);
}

}  // namespace
}  // namespace reelbox
