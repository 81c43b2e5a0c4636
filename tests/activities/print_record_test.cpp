#include "activities/print_record.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "activities/add_records.hpp"
#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/printer_stall.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "support/search_run.hpp"

namespace reelbox {
namespace {

using testing::Browsed;
using testing::DoesNothing;
using testing::FailsSaying;
using testing::HangsAt;
using testing::MakeRecord;
using testing::PressesAfter;
using testing::ProgramHarness;
using testing::RecordBytes;
using testing::RemovedRecord;
using testing::Rows;
using testing::RunSearch;
using testing::ScreenText;
using testing::SlotBytes;
using testing::SlowAt;
using testing::Titled;
using testing::TypesAfter;

// --- F10: the record on display to the printer ------------------------------------------------

TEST(PrintRecordKey, PrintsTheRecordAsEightLines) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"})});
  p.terminal().Type("\r\r").Settle().Press(keys::kF10).Type("q");
  RunSearch(p);
  auto line = [](const std::string& caption, const std::string& text) {
    return " " + caption + std::string(13 - caption.size(), ' ') + ": " + text +
           std::string(60 - text.size(), ' ') + "\r\n";
  };
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
  EXPECT_EQ(p.h.printer.Jobs()[0], "\r\n\r\n" + line("Title", "Alien") +
                                       line("Actors", "Sigourney Weaver") +
                                       line("Release Year", "1979") + line("Format", "VHS") +
                                       line("Rating", "R") + line("Value", "19.95"));
  EXPECT_FALSE(p.h.printer.JobOpen());                       // the job reached the spooler
  EXPECT_EQ(p.h.printer.Jobs()[0].find("Alien"), 4u + 16u);  // column 17, after ": " in 15 and 16
}

TEST(PrintRecordKey, TwicePrintsTwoJobs) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Type("\r\r").Settle().Press(keys::kF10).Press(keys::kF10).Type("q");
  RunSearch(p);
  ASSERT_EQ(p.h.printer.Jobs().size(), 2u);
  EXPECT_EQ(p.h.printer.Jobs()[0], p.h.printer.Jobs()[1]);
}

TEST(PrintRecordKey, RemovedSlotInTheBufferPrintsTheMarker) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  // Remove the only record; at the final screen the buffer holds the removed slot.
  p.terminal().Type("\r\rry").Settle().Press(keys::kF10).Type(" ");
  RunSearch(p);
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
  EXPECT_NE(p.h.printer.Jobs()[0].find(" Title        : \xE2\x96\xA0 Empty" + std::string(53, ' ') +
                                       "\r\n"),
            std::string::npos);
}

TEST(PrintRecordKey, FormFeedInAFieldPrintsAsItsGlyph) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"Alien\f", "\fRipley", "1979", "VHS", "R", "19.95"})});
  p.terminal().Type("\r\r").Settle().Press(keys::kF10).Type("q");
  RunSearch(p);
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
  const std::string& printed = p.h.printer.Jobs()[0];
  EXPECT_EQ(printed.find('\f'), std::string::npos) << printed;  // no page eject
  EXPECT_NE(printed.find(" Title        : Alien\u2640" + std::string(54, ' ') + "\r\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find(" Actors       : \u2640Ripley" + std::string(53, ' ') + "\r\n"),
            std::string::npos)
      << printed;
}

TEST(PrintRecordKey, PrinterFailureShowsAMessageAndTheBrowserWaitsOn) {
  for (int number : {error::kOutOfPaper, error::kDeviceFault, error::kDeviceIoError,
                     error::kDeviceUnavailable, error::kDeviceTimeout}) {
    SCOPED_TRACE(number);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    p.h.printer.FailWrite(number, 3);
    std::string message;
    p.terminal().Type("\r\r").Settle().Press(keys::kF10);
    if (number != error::kDeviceTimeout) {
      p.terminal().Then([&] { message = p.Message().text; }).Press(keys::kEnter);
    }
    p.terminal().Then([&] {
      EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  1 ");
      EXPECT_NE(p.Screen(17, 17).find("[N]ext"), std::string::npos);
    });
    p.terminal().Type("nq");
    RunSearch(p);
    if (number == error::kDeviceTimeout) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find("Error! Printer not ready "), std::string::npos);
    }
    EXPECT_EQ(Browsed(p), (std::vector<int>{1, 2}));
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    EXPECT_EQ(p.h.printer.Jobs()[0], "\r\n\r\n");  // the lines not yet written are dropped
  }
}

TEST(PrintRecordKey, SpoolerThatHangsIsSlowOrFails) {
  using std::chrono::milliseconds;
  using Step = CapturePrinter::Step;
  struct Case {
    const char* name;
    testing::SpoolerBehaviour spooler;
    testing::WhileWaiting meanwhile;  // while the job waits
    const char* below;                // the row under "Error! Printer not ready "; nullptr: no box
    // That row between the frame's sides in columns 20 and 60, centred.
    const char* below_inside;
    milliseconds last_step;  // the stall's last step, as time waited
    std::string after;       // keys for the browser afterwards: next, quit
  };
  const Case cases[] = {
      {"hangs, then Esc ends the job", HangsAt(Step::kClose),
       PressesAfter(milliseconds(2000), keys::kEsc), "cancelled",
       "               cancelled               ", milliseconds(2000), "nq"},
      {"hangs for 30 seconds without progress", HangsAt(Step::kClose), DoesNothing,
       "no answer in 30 s", "           no answer in 30 s           ", milliseconds(30000), "nq"},
      {"slow: 5 seconds, then it takes the job; keys meanwhile wait for the browser",
       SlowAt(Step::kClose, milliseconds(5000)), TypesAfter(milliseconds(2000), "n"), nullptr,
       nullptr, milliseconds(4950), "q"},
      {"an Esc before the notice is not a cancel", SlowAt(Step::kClose, milliseconds(3000)),
       PressesAfter(milliseconds(500), keys::kEsc), nullptr, nullptr, milliseconds(2950), "nq"},
      {"fails, saying why (wrapped at words)",
       FailsSaying("lp: Error - no default destination available."), DoesNothing,
       "lp: Error - no default destination", "  lp: Error - no default destination   ",
       milliseconds(0), "nq"},
  };
  const std::string status = "                         [F10] to print current record";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    testing::PrinterStallWatch watch;
    watch.Watch(p);
    c.spooler(p.h.printer);
    p.terminal().Type("\r\r").Settle().Press(keys::kF10);
    c.meanwhile(p.terminal());
    std::vector<std::string> box;
    if (c.below) {
      p.terminal().Then([&] { box = testing::BoxRows(p.Visible()); });
      p.terminal().Press(keys::kEnter);
    }
    p.terminal().Then([&] {
      // The browser waits on, its status line as it was.
      EXPECT_EQ(p.Screen(8, 8).substr(0, 19),
                c.below || c.after == "nq" ? "Record Number :  1 " : "Record Number :  2 ");
      EXPECT_EQ(p.Screen(25, 25), status);
      EXPECT_EQ(p.Screen(11, 12).find("Error!"), std::string::npos);
    });
    p.terminal().Type(c.after);
    RunSearch(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_EQ(Browsed(p), (std::vector<int>{1, 2}));
    EXPECT_EQ(watch.last_step, c.last_step);
    if (c.last_step >= Console::kPrinterNoticeAfter) {
      EXPECT_EQ(watch.before_notice, status);
      EXPECT_EQ(watch.from_notice, testing::kPrinterNotice);
      EXPECT_EQ(watch.notice_colours, MakeAttr(0, 7));
    }
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    if (c.below) {
      ASSERT_EQ(box.size(), 4u);
      EXPECT_EQ(box[0], "Error! Printer not ready ");
      EXPECT_EQ(box[1], c.below);
      EXPECT_NE(box[2].find("Error! Printer not ready"), std::string::npos);
      // Centred inside the frame of columns 20 and 60, the shadow beside it.
      EXPECT_EQ(box[3].substr(box[3].find("\u2502")),
                "\u2502" + std::string(c.below_inside) + "\u2502\u2588\u2588");
      EXPECT_EQ(p.h.printer.Abandoned(), c.last_step.count() > 0 ? 1 : 0);
    } else {
      EXPECT_TRUE(box.empty());
      EXPECT_EQ(p.h.printer.Abandoned(), 0);
      EXPECT_EQ(p.h.printer.Jobs()[0].size(), 4u + 6 * 78);  // the whole record
    }
  }
}

TEST(PrintRecordKey, AJobTakenIntoAStoppedQueueIsSaidSo) {
  struct Case {
    const char* name;
    std::string queue;               // the stopped queue the spooler tells of
    std::vector<std::string> lines;  // rows 11 on inside the box; none: no box
  };
  const Case cases[] = {
      {"a queue that runs: nothing said", "", {}},
      {"a stopped queue",
       "office",
       {"The printer office is stopped; the job", "waits in its queue", ""}},
      {"a name in UTF-8 with control characters",
       "caf\xC3\xA9\x1b[2J\x07",
       {"The printer caf\x82[2J is stopped; the", "job waits in its queue", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
    p.h.printer.QueueStopped(c.queue);
    p.terminal().Type("\r\r").Settle().Press(keys::kF10);
    if (!c.lines.empty()) {
      p.terminal().Then([&] {
        for (std::size_t k = 0; k < c.lines.size(); ++k) {
          const int row = 11 + static_cast<int>(k);
          SCOPED_TRACE(row);
          EXPECT_EQ(testing::BoxLine(p.Visible(), row).value_or("(no box)"), c.lines[k]);
        }
        // Yellow on cyan, with one OK button: the job is not lost, it waits.
        EXPECT_EQ(p.Visible()[CellIndex(11, 30)].attr, MakeAttr(14, 3));
        EXPECT_NE(p.Screen(14, 14).find("OK?"), std::string::npos);
        EXPECT_EQ(p.Screen(14, 14).find("[N]o"), std::string::npos);
      });
      p.terminal().Press(keys::kEnter);
    }
    p.terminal().Then([&] {
      // The browser waits on with the record printed.
      EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  1 ");
      EXPECT_EQ(p.Screen(11, 12).find("printer"), std::string::npos);
    });
    p.terminal().Type("nq");
    RunSearch(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    EXPECT_EQ(p.h.printer.Jobs()[0].size(), 4u + 6 * 78);  // the whole record
  }
}

TEST(PrintRecordKey, F10DuringEditingLeavesTheFieldAsItWas) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Type("\r\reNe").Press(keys::kF10).Type("w\r\r\r\r\r\ry").Type("q");
  RunSearch(p);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), RecordBytes(Titled("New")));
  EXPECT_EQ(p.h.printer.Jobs().size(), 1u);
  EXPECT_EQ(p.terminal().BellCount(), 0);
}

TEST(PrintRecordKey, AFailedPrintLeavesTheScreenAndTheOpenQuestionAsTheyWere) {
  struct Case {
    const char* name;
    std::string to_the_wait;  // keys that bring the search to where F10 is pressed
    std::string then;         // keys after the printer's message is answered
    std::string slot_after;   // slot 1 afterwards
  };
  const Case cases[] = {
      {"browsing", "\r\r", "q", RecordBytes(Titled("Alien"))},
      {"\"Remove Entry?\" answered No", "\r\rr", "n ", RecordBytes(Titled("Alien"))},
      {"\"Remove Entry?\" answered Yes", "\r\rr", "y ", RecordBytes(RemovedRecord())},
      {"\"Save Edited Record?\" answered No", "\r\reNew\r\r\r\r\r\r", "n ",
       RecordBytes(Titled("Alien"))},
      {"\"Save Edited Record?\" answered Yes", "\r\reNew\r\r\r\r\r\r", "yq",
       RecordBytes(Titled("New"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
    p.h.printer.FailOpen(error::kDeviceUnavailable);
    CellGrid before{};
    CursorState cursor_before{};
    std::string message;
    p.terminal().Type(c.to_the_wait).Then([&] {
      before = p.terminal().Shown();
      cursor_before = p.terminal().ShownCursor();
    });
    p.terminal().Press(keys::kF10).Then([&] { message = p.Message().text; }).Press(keys::kEnter);
    p.terminal().Then([&] {
      // Exactly the screen before F10: the question still on it, the cursor where it was.
      EXPECT_TRUE(p.terminal().Shown() == before) << p.Screen();
      EXPECT_EQ(p.terminal().ShownCursor(), cursor_before);
    });
    p.terminal().Type(c.then);
    RunSearch(p);
    EXPECT_NE(message.find("Error! Printer not ready "), std::string::npos) << message;
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), c.slot_after);
    // Nothing of a message box is left on the last screen.
    const std::string last = ScreenText(p.terminal().Shown());
    EXPECT_EQ(last.find("[N]o"), std::string::npos) << last;
    EXPECT_EQ(last.find("[Y]es"), std::string::npos) << last;
    EXPECT_EQ(last.find("OK?"), std::string::npos) << last;
  }
}

TEST(PrintRecordKey, AFailedPrintDuringTheScanLeavesItsScreen) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien"), Titled("Heat")});
  p.h.printer.FailOpen(error::kDeviceUnavailable);
  std::string message;
  CellGrid at_the_end{};
  // F10 comes with the search text: the scan has begun when the trap serves it.
  p.terminal().Type("\rzzz\r").Press(keys::kF10).Then([&] { message = p.Message().text; });
  p.terminal().Press(keys::kEnter).Then([&] { at_the_end = p.terminal().Shown(); }).Type(" ");
  RunSearch(p);
  EXPECT_NE(message.find("Error! Printer not ready "), std::string::npos) << message;
  // The scan went on to its end; its screen holds no trace of the message box.
  const std::string last = ScreenText(at_the_end);
  EXPECT_NE(last.find(" = no more matches in VIDEO1.DAT database"), std::string::npos) << last;
  EXPECT_EQ(last.find("Printer"), std::string::npos) << last;
  EXPECT_EQ(last.find("OK?"), std::string::npos) << last;
  // Every screen of the scan after the box is the scan's own.
  bool box_seen = false;
  for (const CellGrid& g : p.terminal().History()) {
    const std::string text = ScreenText(g);
    if (text.find("Error! Printer not ready") != std::string::npos) {
      box_seen = true;
      EXPECT_NE(text.find("Searching . . ."), std::string::npos) << "the box stands over the scan\n"
                                                                 << text;
    } else if (box_seen) {
      EXPECT_EQ(text.find("OK?"), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(box_seen);
}

TEST(PrintRecordKey, NotArmedOnceTheSearchIsOver) {
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", {Titled("Alien")});
  p.terminal().Type("\r\rq");
  RunSearch(p);
  EXPECT_FALSE(p.console().KeyTrapArmed());
  p.terminal().Press(keys::kF10).Type("\ry");
  p.EnterActivity("ADD   ");
  AddRecords(p.console(), p.state, p.file);
  EXPECT_TRUE(p.h.printer.Jobs().empty());
}

}  // namespace
}  // namespace reelbox
