#include "reports/instructions.hpp"

#include <gtest/gtest.h>

#include <map>

#include "app/main_loop.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

using testing::ColourText;
using testing::ProgramHarness;
using testing::Rows;

const std::map<std::uint8_t, char> kLegend = {
    {MakeAttr(4, 0), 'r'},   // the band of squares
    {MakeAttr(15, 0), 'W'},  // the title, the disclaimer text
    {MakeAttr(14, 0), 'Y'},  // the version, the prompts
    {MakeAttr(7, 0), '.'},   // the text
    {MakeAttr(14, 4), 'D'},  // " DISCLAIMER: "
    {MakeAttr(0, 7), 'G'},   // the grey bar of row 25
};

const std::string kBand =
    "■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■ INSTRUCTIONS ■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■■";
const std::string kBandColours = std::string(30, 'r') + std::string(14, 'W') + std::string(36, 'r');

const std::string kPage1 = Rows({
    kBand,
    "                               REELBOX  v1.2",
    "",
    "REELBOX is a VERY easy to use database designed for keeping track of your",
    "video collection. It's easy to use and prompts you as you go.",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "More (Y/n)?",
});

const std::string kPage2 = Rows({
    kBand,
    "                               REELBOX  v1.2",
    "",
    "  DISCLAIMER:",
    "We offer no warranty for REELBOX Ver. 1.2 whether express or implied, including",
    "without limitation any implied warranties of merchantability or fitness for a",
    "particular purpose. We will not be responsible for any special, incidental or",
    "consequential damages, either direct or indirect resulting from use of this",
    "product. The user bears all risks when using this software and in no case shall",
    "our liability for damages ever exceed the price paid for the software.",
    "",
    "",
    "    Note that REMOVING a record merely markes that record empty, that",
    "    same record number will be re-used when more are added. It will",
    "    continue to show as a record number even if empty.",
    "",
    "All Text Fields are limited to 60 characters per field. Data files cannot",
    "exceed 32000 records. Numeric fields are limited to 7 characters. Maximum",
    "total values = 2,000,000,000.",
    "",
    "If entering numeric data in the last field, DO NOT ENTER COMMAS,",
    "DITTOS or DOLLAR SIGNS. You MAY enter decimal points if needed.",
    "",
    "",
    "Press Any Key...",
});

const std::string kPage1Colours = Rows({
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrWWWWWWWWWWWWWWrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "...............................YYYYYYYYYYYYY....................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "YYYYYYYYYYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
});
// Page 2 is cleared in the colour of the first prompt, so its blanks are yellow on black;
// the trailing blanks of rows 18 and 22 are text and stand in grey.
const std::string kPage2Colours = Rows({
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrWWWWWWWWWWWWWWrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YDDDDDDDDDDDDDYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYY",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYY",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYY",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YYYY.................................................................YYYYYYYYYYY",
    "YYYY...............................................................YYYYYYYYYYYYY",
    "YYYY..................................................YYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    ".........................................................................YYYYYYY",
    "..........................................................................YYYYYY",
    ".............................YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "................................................................YYYYYYYYYYYYYYYY",
    "................................................................YYYYYYYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY",
    "YYYYYYYYYYYYYYYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG",
});

TEST(Instructions, BothPages) {
  ProgramHarness p;
  int pages = 0;
  p.terminal().Type("7\r").Then([&] {
    ++pages;
    EXPECT_EQ(p.Screen(), kPage1);
    EXPECT_EQ(ColourText(p.Visible(), kLegend), kPage1Colours);
  });
  p.terminal().Type("y").Then([&] {
    ++pages;
    EXPECT_EQ(p.Screen(), kPage2);
    EXPECT_EQ(ColourText(p.Visible(), kLegend), kPage2Colours);
  });
  bool back = false;
  p.terminal().Type(" ").Then([&] {
    back = true;
    EXPECT_NE(p.Screen(3, 3).find("Current mode: MAIN   "), std::string::npos);
    EXPECT_NE(p.Screen(8, 8).find("Main Menu"), std::string::npos);
  });
  p.terminal().Type("8\ry");
  RunMainLoop(p.console(), p.state, p.file);
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(back);
}

TEST(Instructions, AnswersAtTheFirstPrompt) {
  struct Case {
    const char* name;
    Key key;
    bool page2;
  };
  const Case cases[] = {
      {"n", Key::Char('n'), false}, {"N", Key::Char('N'), false},
      {"Y", Key::Char('Y'), true},  {"Enter", keys::kEnter, true},
      {"Esc", keys::kEsc, true},    {"an arrow key", keys::kUp, true},
      {"F10", keys::kF10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    p.console().SetPages(0, 0);
    DrawMainFrame(p.console(), p.state);
    p.terminal().Press(c.key);
    bool shown = false;
    if (c.page2) {
      p.terminal().Then([&] {
        shown = true;
        EXPECT_EQ(p.Screen(4, 4), "  DISCLAIMER:");
        EXPECT_EQ(p.Screen(25, 25), "Press Any Key...");
      });
      p.terminal().Press(keys::kEsc);
    }
    ShowInstructions(p.console());
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_EQ(shown, c.page2);
    if (!c.page2) {
      EXPECT_EQ(p.Screen(25, 25), "More (Y/n)?");
    }
  }
}

}  // namespace
}  // namespace reelbox
