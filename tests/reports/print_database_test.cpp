#include "reports/print_database.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

#include "app/main_loop.hpp"
#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/printer_stall.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "text/cp437.hpp"

namespace reelbox {
namespace {

using testing::ColourText;
using testing::DoesNothing;
using testing::FailsSaying;
using testing::Fields;
using testing::HangsAt;
using testing::MakeRecord;
using testing::PressesAfter;
using testing::ProgramHarness;
using testing::RemovedRecord;
using testing::Rows;
using testing::SlowAt;

const std::string kRule = " " + std::string(78, '_');
const std::string kBanner = " ------------------- Video Collection Data-Base -------------------";
const std::vector<std::string> kFirstHeader = {
    kBanner,
    "",
    " Date printed:  12-23-2026",
    " Filename    :  VIDEO1.DAT",
    "",
    " Data-Base contents:",
    "",
};
const std::vector<std::string> kNextHeader = {kBanner, "", "", "", "", "", ""};

const Fields kAlien = {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"};
const Fields kHeat = {"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"};
const Fields kBoot = {"Das Boot", "J\x81rgen Prochnow", "1981", "DVD", "R", "  12.5"};
const Fields kBootPrinted = {"Das Boot", "J\xC3\xBCrgen Prochnow", "1981", "DVD", "R",
                             "  12.5"};  // UTF-8

/// Printer lines, each ended by carriage return and line feed.
std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

/// The seven printed lines of a record: caption, zone to column 15, ": " and the text.
std::string RecordLines(const Fields& f) {
  return Lines({" Title        : " + f[0], " Actors       : " + f[1], " Release Year : " + f[2],
                " Format       : " + f[3], " Rating       : " + f[4], " Value        : " + f[5],
                kRule});
}

Fields Numbered(int k) { return {"Title " + std::to_string(k), "Actor", "1999", "VHS", "PG", "1"}; }

std::string NumberedLines(int first, int last) {
  std::string bytes;
  for (int k = first; k <= last; ++k) bytes += RecordLines(Numbered(k));
  return bytes;
}

std::vector<ItemRecord> NumberedRecords(int count) {
  std::vector<ItemRecord> records;
  for (int k = 1; k <= count; ++k) records.push_back(MakeRecord(Numbered(k)));
  return records;
}

/// The closing lines and the eject: an empty line, the rule, then the count and the total
/// (each in the number form) with " Total " standing in column 29.
std::string Closing(const std::string& count, const std::string& total) {
  std::string totals = "  Total Records: " + count;
  totals.resize(28, ' ');
  return Lines({"", kRule, totals + " Total Value:" + total}) + "\f";
}

void RunPrint(ProgramHarness& p) {
  p.EnterActivity("PRINT ");
  PrintDatabase(p.console(), p.state, p.file);
}

TEST(PrintDatabase, SentenceAndQuestion) {
  ProgramHarness p;
  testing::WriteNumberedFile("VIDEO1.DAT", 2);
  bool asked = false;
  p.terminal().Then([&] {
    asked = true;
    EXPECT_EQ(p.Screen(5, 16), Rows({
                                   "",
                                   "This option sends the contents of VIDEO1.DAT to your printer.",
                                   "",
                                   "",
                                   "                   ┌───────────────────────────────────────┐",
                                   "                   │                                       │██",
                                   "                   │   Choose [Y]es if printer is ready    │██",
                                   "                   │           Or [N]o to cancel           │██",
                                   "                   │                                       │██",
                                   "                   │         ◄ [Y]es ►▄   ◄ [N]o ►▄        │██",
                                   "                   └──────────▀▀▀▀▀▀▀▀▀────▀▀▀▀▀▀▀▀────────┘██",
                                   "                     █████████████████████████████████████████",
                               }));
    const std::map<std::uint8_t, char> legend = {
        {MakeAttr(13, 1), '.'}, {MakeAttr(15, 1), 'W'}, {MakeAttr(14, 3), 'Y'}};
    EXPECT_EQ(ColourText(p.Visible(), legend, 6, 6), std::string(61, 'W') + std::string(19, '.'));
    EXPECT_EQ(ColourText(p.Visible(), legend, 11, 11).substr(19, 41), std::string(41, 'Y'));
    EXPECT_TRUE(p.h.printer.Jobs().empty());  // nothing is printed before the answer
  });
  p.terminal().Type("n");
  RunPrint(p);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(p.h.printer.Jobs().empty());
  EXPECT_FALSE(p.file.IsOpen());
}

TEST(PrintDatabase, PrintedCatalogue) {
  struct Case {
    const char* name;
    std::vector<ItemRecord> slots;
    std::string page_answers;  // one key for each page prompt
    std::string printed;
  };
  const std::string seven_with_gap =
      Lines(kFirstHeader) + NumberedLines(1, 3) + NumberedLines(5, 8) + "\f" + Lines(kNextHeader);
  std::vector<ItemRecord> eight_with_gap = NumberedRecords(8);
  eight_with_gap[3] = RemovedRecord();
  const std::string title60(60, 'T');
  const Case cases[] = {
      {"an empty file", {}, "", Lines(kFirstHeader) + Closing(" 0 ", " 0 ")},
      {"three records, a removed slot between them: not printed, not counted",
       {MakeRecord(kAlien), RemovedRecord(), MakeRecord(kHeat), MakeRecord(kBoot)},
       "",
       Lines(kFirstHeader) + RecordLines(kAlien) + RecordLines(kHeat) + RecordLines(kBootPrinted) +
           Closing(" 3 ", " 42.44 ")},
      {"1,200 counts 1 and $5 counts 0",
       {MakeRecord({"A", "", "", "", "", "1,200"}), MakeRecord({"B", "", "", "", "", "$5"})},
       "",
       Lines(kFirstHeader) + RecordLines({"A", "", "", "", "", "1,200"}) +
           RecordLines({"B", "", "", "", "", "$5"}) + Closing(" 2 ", " 1 ")},
      {"a field of 60 characters ends in column 76",
       {MakeRecord({title60, "", "", "", "", ""})},
       "",
       Lines(kFirstHeader) + Lines({" Title        : " + title60}) +
           Lines({" Actors       : ", " Release Year : ", " Format       : ", " Rating       : ",
                  " Value        : ", kRule}) +
           Closing(" 1 ", " 0 ")},
      {"a total of ten million or more in exponent form",
       {MakeRecord({"A", "", "", "", "", "9999999"}), MakeRecord({"B", "", "", "", "", "2345678"})},
       "",
       Lines(kFirstHeader) + RecordLines({"A", "", "", "", "", "9999999"}) +
           RecordLines({"B", "", "", "", "", "2345678"}) + Closing(" 2 ", " 1.234568E+07 ")},
      {"seven records around a removed slot, Y at the page prompt: closing lines on the new page",
       eight_with_gap, "y", seven_with_gap + Closing(" 7 ", " 7 ")},
      {"N at the page prompt: no closing lines", NumberedRecords(8), "n",
       Lines(kFirstHeader) + NumberedLines(1, 7) + "\f"},
      {"fifteen records: a prompt after every seven", NumberedRecords(15), "yy",
       Lines(kFirstHeader) + NumberedLines(1, 7) + "\f" + Lines(kNextHeader) +
           NumberedLines(8, 14) + "\f" + Lines(kNextHeader) + NumberedLines(15, 15) +
           Closing(" 15 ", " 15 ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", c.slots);
    p.terminal().Type("y" + c.page_answers);
    RunPrint(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    EXPECT_EQ(p.h.printer.Jobs()[0], c.printed);
    EXPECT_FALSE(p.h.printer.JobOpen());  // everything has reached the spooler
    EXPECT_EQ(p.h.printer.Devices()[0], "LPT1");
    EXPECT_FALSE(p.file.IsOpen());
  }
}

TEST(PrintDatabase, FormFeedInAFieldPrintsAsItsGlyph) {
  // Eight records, each with a form feed in a field: only the catalogue's own page end and
  // its final eject leave the printer as form feeds.
  std::vector<ItemRecord> records;
  Fields fed = {"Ti\ftle", "\f", "1999", "VHS", "PG", "1\f"};
  Fields fed_printed = {"Ti\u2640tle", "\u2640", "1999", "VHS", "PG", "1\u2640"};
  for (int k = 1; k <= 8; ++k) records.push_back(MakeRecord(fed));
  ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", records);
  p.terminal().Type("yy");
  RunPrint(p);
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
  std::string seven;
  for (int k = 1; k <= 7; ++k) seven += RecordLines(fed_printed);
  EXPECT_EQ(p.h.printer.Jobs()[0], Lines(kFirstHeader) + seven + "\f" + Lines(kNextHeader) +
                                       RecordLines(fed_printed) + Closing(" 8 ", " 8 "));
}

TEST(PrintDatabase, PagePromptAfterThePageIsHandedOn) {
  ProgramHarness p;
  testing::WriteNumberedFile("VIDEO1.DAT", 9);
  bool asked = false;
  p.terminal().Type("y").Then([&] {
    asked = true;
    EXPECT_EQ(p.h.printer.Jobs()[0], Lines(kFirstHeader) + NumberedLines(1, 7) + "\f");
    EXPECT_EQ(p.h.printer.Flushes(), 1);
    EXPECT_EQ(p.Screen(9, 17), Rows({
                                   "                   ┌───────────────────────────────────────┐",
                                   "                   │          After page is done           │██",
                                   "                   │      Choose [Y]es for next page       │██",
                                   "                   │         and insert new page,          │██",
                                   "                   │      or [N]o to cancel printing       │██",
                                   "                   │                                       │██",
                                   "                   │         ◄ [Y]es ►▄   ◄ [N]o ►▄        │██",
                                   "                   └──────────▀▀▀▀▀▀▀▀▀────▀▀▀▀▀▀▀▀────────┘██",
                                   "                     █████████████████████████████████████████",
                               }));
    EXPECT_EQ(p.Visible()[CellIndex(10, 40)].attr, MakeAttr(15, 3));
  });
  p.terminal().Type("y");
  RunPrint(p);
  EXPECT_TRUE(asked);
  EXPECT_EQ(p.h.printer.Jobs().size(), 1u);
}

TEST(PrintDatabase, AJobTakenIntoAStoppedQueueIsSaidSo) {
  struct Case {
    const char* name;
    std::string answers;  // to the question, and to the page prompt
    bool printed;         // a job was handed to the spooler
  };
  const Case cases[] = {
      {"the whole catalogue", "yy", true},
      {"N at the page prompt: the pages printed wait too", "yn", true},
      {"N at the question: nothing printed, nothing said", "n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 8);
    p.h.printer.QueueStopped("office");
    p.terminal().Type(c.answers);
    int boxes = 0;
    if (c.printed) {
      p.terminal().Then([&] {
        ++boxes;
        EXPECT_EQ(p.Screen(9, 14),
                  Rows({"                   ┌───────────────────────────────────────┐",
                        "                   │                                       │██",
                        "                   │The printer office is stopped; the job │██",
                        "                   │          waits in its queue           │██",
                        "                   │                                       │██",
                        "                   │                ◄ OK? ►▄               │██"}));
        EXPECT_EQ(p.Visible()[CellIndex(11, 30)].attr, MakeAttr(14, 3));
      });
      p.terminal().Press(keys::kEnter);
    }
    RunPrint(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_EQ(boxes, c.printed ? 1 : 0);
    EXPECT_EQ(p.h.printer.Jobs().size(), c.printed ? 1u : 0u);
    EXPECT_FALSE(p.h.printer.JobOpen());
    EXPECT_FALSE(p.file.IsOpen());
  }
}

TEST(PrintDatabase, ErrorsShowTheirMessageAndGoBackToTheMenu) {
  struct Case {
    std::string name;
    std::function<void(ProgramHarness&)> inject;
    bool asked;           // the failure comes after the question
    bool mid_page;        // part of the first page is printed before it
    const char* message;  // nullptr: none
    int fore;
  };
  const char* kPrinterError = "Printer error, Please Check";
  std::vector<Case> cases;
  for (int number : {24, 25, 27, 57, 68}) {
    const char* message = number == error::kDeviceTimeout ? nullptr : kPrinterError;
    cases.push_back({"printer error " + std::to_string(number) + " at the first output",
                     [number](ProgramHarness& p) { p.h.printer.FailWrite(number, 1); }, true, false,
                     message, 15});
    cases.push_back({"printer error " + std::to_string(number) + " in the middle of a page",
                     [number](ProgramHarness& p) { p.h.printer.FailAfterBytes(number, 600); }, true,
                     true, message, 15});
  }
  cases.push_back({"no print job can start",
                   [](ProgramHarness& p) { p.h.printer.FailOpen(error::kDeviceUnavailable); }, true,
                   false, kPrinterError, 15});
  cases.push_back({"input past end",
                   [](ProgramHarness& p) { p.file.InjectFaults({.open = error::kInputPastEnd}); },
                   false, false, "Error! File Corrupted", 14});
  cases.push_back({"bad file name",
                   [](ProgramHarness& p) { p.file.InjectFaults({.open = error::kBadFileName}); },
                   false, false, "Error! Bad File mode ", 14});
  cases.push_back(
      {"permission denied",
       [](ProgramHarness& p) { p.file.InjectFaults({.open = error::kPermissionDenied}); }, false,
       false, "Error! Permission denied", 14});
  cases.push_back({"in use by another program",
                   [](ProgramHarness& p) { p.file.InjectFaults({.open = error::kFileInUse}); },
                   false, false, "File in use by another program", 14});
  // Any other failure to open the file is told too, in the words ADD and SEARCH use.
  cases.push_back({"the disk not ready at the open",
                   [](ProgramHarness& p) { p.file.InjectFaults({.open = error::kDiskNotReady}); },
                   false, false, "Error! Disk not ready", 14});
  cases.push_back({"a device error at the open, not the printer's",
                   [](ProgramHarness& p) { p.file.InjectFaults({.open = error::kDeviceIoError}); },
                   false, false, "Error! Device I/O error", 14});

  const std::string full = Lines(kFirstHeader) + NumberedLines(1, 3) + Closing(" 3 ", " 3 ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 3);
    c.inject(p);
    p.terminal().Type("3\r");
    if (c.asked) p.terminal().Type("y");
    int messages = 0;
    if (c.message) {
      p.terminal().Then([&] {
        ++messages;
        EXPECT_EQ(testing::BoxLine(p.Visible(), 11), c.message);
        EXPECT_NE(p.Screen(11, 11).find(c.message), std::string::npos) << p.Screen(11, 11);
        EXPECT_EQ(p.Visible()[CellIndex(11, 30)].attr, MakeAttr(c.fore, 4));
        EXPECT_EQ(p.Screen(14, 14).find("[N]o"), std::string::npos);  // one OK button
      });
      p.terminal().Press(keys::kEnter);
    }
    bool back = false;
    p.terminal().Then([&] {
      back = true;
      EXPECT_NE(p.Screen(3, 3).find("Current mode: MAIN"), std::string::npos);
      EXPECT_NE(p.Screen(8, 8).find("Main Menu"), std::string::npos);
      EXPECT_FALSE(p.h.printer.JobOpen());
      EXPECT_FALSE(p.file.IsOpen());
      // Nothing more printed after the failure: no later job, no closing lines, no eject.
      EXPECT_LE(p.h.printer.Jobs().size(), 1u);
      const std::string printed = p.h.printer.All();
      EXPECT_LE(printed.size(), 600u);
      EXPECT_EQ(full.substr(0, printed.size()), printed);
      EXPECT_EQ(printed.find("Title 2") != std::string::npos, c.mid_page);
    });
    p.terminal().Type("8\ry");
    RunMainLoop(p.console(), p.state, p.file);
    EXPECT_TRUE(back);
    EXPECT_EQ(messages, c.message ? 1 : 0);
  }
}

TEST(PrintDatabase, SpoolerThatHangsIsSlowOrFails) {
  using std::chrono::milliseconds;
  using Step = CapturePrinter::Step;
  struct Case {
    const char* name;
    Step at;  // where the spooler keeps the program waiting (or fails)
    testing::SpoolerBehaviour spooler;
    testing::WhileWaiting meanwhile;  // while the job waits
    const char* below;       // the row under "Printer error, Please Check"; nullptr: no box
    milliseconds last_step;  // the stall's last step, as time waited
    bool page_prompt;        // the first page was handed on and the next one asked for
  };
  const Case cases[] = {
      {"hangs at the end, then Esc ends the job", Step::kClose, HangsAt(Step::kClose),
       PressesAfter(milliseconds(1500), keys::kEsc), "cancelled", milliseconds(1500), true},
      {"hangs handing on the first page, then Esc: no page prompt, nothing more printed",
       Step::kFlush, HangsAt(Step::kFlush), PressesAfter(milliseconds(3000), keys::kEsc),
       "cancelled", milliseconds(3000), false},
      {"hangs handing on the first page for 30 seconds: no page prompt", Step::kFlush,
       HangsAt(Step::kFlush), DoesNothing, "no answer in 30 s", milliseconds(30000), false},
      {"hangs at the end for 30 seconds without progress", Step::kClose, HangsAt(Step::kClose),
       DoesNothing, "no answer in 30 s", milliseconds(30000), true},
      {"slow: 5 seconds for the first page, then it goes on", Step::kFlush,
       SlowAt(Step::kFlush, milliseconds(5000)), DoesNothing, nullptr, milliseconds(4950), true},
      {"fails at the end, saying why (in UTF-8, with control bytes)", Step::kClose,
       FailsSaying("\xE2\x80\x9clp0\xE2\x80\x9d is \x1b[1mdown\x1b[0m\t(J\xC3\xBCrgen)\r\nmore"),
       DoesNothing, "?lp0? is [1mdown[0m (J\x81rgen)", milliseconds(0), true},
  };
  const std::string whole = Lines(kFirstHeader) + NumberedLines(1, 7) + "\f" + Lines(kNextHeader) +
                            NumberedLines(8, 8) + Closing(" 8 ", " 8 ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 8);
    testing::PrinterStallWatch watch;
    watch.Watch(p);
    c.spooler(p.h.printer);
    p.terminal().Type("3\ry");
    bool prompted = false;
    if (c.at == Step::kFlush) c.meanwhile(p.terminal());
    if (c.page_prompt) {
      p.terminal().Then(
          [&] { prompted = p.Screen(10, 10).find("After page is done") != std::string::npos; });
      p.terminal().Type("y");
    }
    if (c.at == Step::kClose) c.meanwhile(p.terminal());
    std::vector<std::string> box;
    if (c.below) {
      p.terminal().Then([&] { box = testing::BoxRows(p.Visible()); });
      p.terminal().Press(keys::kEnter);
    }
    p.terminal().Then([&] {
      EXPECT_NE(p.Screen(8, 8).find("Main Menu"), std::string::npos);
      EXPECT_EQ(p.Screen(25, 25), "");  // the status line as it was
      EXPECT_FALSE(p.h.printer.JobOpen());
      EXPECT_FALSE(p.file.IsOpen());
    });
    p.terminal().Type("8\ry");
    RunMainLoop(p.console(), p.state, p.file);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_EQ(prompted, c.page_prompt);
    // Scripted idle time also passes in the boxes' own pauses before the stall.
    EXPECT_LE(watch.last_step, c.last_step);
    EXPECT_GE(watch.last_step, c.last_step - milliseconds(200));
    if (c.last_step >= Console::kPrinterNoticeAfter) {
      EXPECT_EQ(watch.before_notice, "");
      EXPECT_EQ(watch.from_notice, testing::kPrinterNotice);
      EXPECT_EQ(watch.notice_colours, MakeAttr(0, 7));
    }
    ASSERT_EQ(p.h.printer.Jobs().size(), 1u);
    const std::string& printed = p.h.printer.Jobs()[0];
    if (c.below) {
      ASSERT_EQ(box.size(), 4u);
      EXPECT_EQ(box[0], "Printer error, Please Check");
      EXPECT_EQ(box[1], c.below);
      EXPECT_NE(box[2].find("Printer error, Please Check"), std::string::npos);
      EXPECT_NE(box[3].find(Cp437ToUtf8(c.below)), std::string::npos) << box[3];
      EXPECT_EQ(p.h.printer.Abandoned(), c.last_step.count() > 0 ? 1 : 0);
      // Nothing is printed after the failure.
      EXPECT_EQ(whole.substr(0, printed.size()), printed);
      EXPECT_EQ(printed.size() < whole.size(), !c.page_prompt);
    } else {
      EXPECT_TRUE(box.empty());
      EXPECT_EQ(printed, whole);  // as with a spooler that is quick
    }
  }
}

}  // namespace
}  // namespace reelbox
