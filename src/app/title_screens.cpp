#include "app/title_screens.hpp"

#include <array>
#include <chrono>
#include <string_view>

#include "text/cp437.hpp"
#include "text/text.hpp"

namespace reelbox {
namespace {

// Block letters of the line-drawing characters of code page 437, written here in their
// Unicode forms and turned into code page 437 bytes below. The rows are a picture, kept as
// drawn, one to a line.
// clang-format off
constexpr std::array<std::u8string_view, 5> kFirstBanner = {   // REEL: 4 letters, 30 columns
    u8"╓────╖  ╓─────  ╓─────  ╥     ",
    u8"║    ║  ║       ║       ║     ",
    u8"╟──╥─╜  ╟────   ╟────   ║     ",
    u8"║  ╙╖   ║       ║       ║     ",
    u8"╨   ╨   ╙─────  ╙─────  ╙─────",
};
constexpr std::array<std::u8string_view, 5> kSecondBanner = {  // CATALOG: 7 letters, 62 columns
    u8"╓──────╖ ╓──────╖ ───╥──── ╓──────╖ ╥        ╓──────╖ ╓──────╖",
    u8"║      ╨ ║      ║    ║     ║      ║ ║        ║      ║ ║      ╨",
    u8"║        ╟──────╢    ║     ╟──────╢ ║        ║      ║ ║   ───╖",
    u8"║      ╥ ║      ║    ║     ║      ║ ║        ║      ║ ║      ║",
    u8"╙──────╜ ╨      ╨    ╨     ╨      ╨ ╙─────── ╙──────╜ ╙──────╜",
};
// clang-format on

constexpr std::string_view kProductLine = "  REELBOX v1.2 ";
constexpr std::array<std::string_view, 4> kTitleNotice = {
    " Video Collection DB ",
    " Keep track of every ",
    " tape, disc and film ",
    " in your collection. ",
};
constexpr std::array<std::string_view, 4> kExitNotice = {
    "Thanks for using REELBOX",
    "Your collection stays",
    "safe in its data file",
    "until the next time. ",
};
static_assert(kProductLine.size() == 15);
static_assert(kTitleNotice[0].size() == 21 && kTitleNotice[1].size() == 21 &&
              kTitleNotice[2].size() == 21 && kTitleNotice[3].size() == 21);
static_assert(kExitNotice[0].size() == 24 && kExitNotice[1].size() == 21 &&
              kExitNotice[2].size() == 21 && kExitNotice[3].size() == 21);

// One step of the sliding bar: long enough to see the bar slide, short enough not to hold the
// user up (14 steps in all).
constexpr std::chrono::milliseconds kAnimationStep{40};

/// A banner row in code page 437: the box-drawing characters the banners use.
std::string BannerRow(std::u8string_view row) {
  return Utf8ToCp437Shown(std::string_view(reinterpret_cast<const char*>(row.data()), row.size()));
}

}  // namespace

void ShowTitleScreen(Console& con) {
  con.SetPages(1, 1);
  con.ClearViewport();
  const int first_rows[] = {2, 3, 4, 5, 6};
  const int second_rows[] = {8, 9, 10, 11, 12};
  for (int i = 0; i < 5; ++i) {
    con.SetColour(i == 2 ? 15 : 13, 0);
    con.MoveCursor(first_rows[i], 25);
    con.WriteLine(BannerRow(kFirstBanner[static_cast<std::size_t>(i)]));
  }
  for (int i = 0; i < 5; ++i) {
    con.SetColour(i == 2 ? 9 : 11, 0);
    con.MoveCursor(second_rows[i], 10);
    con.WriteLine(BannerRow(kSecondBanner[static_cast<std::size_t>(i)]));
  }
  con.SetColour(11, 4);
  con.MoveCursor(16, 31);
  con.WriteLine(kProductLine);
  con.SetColour(15, 1);
  for (int i = 0; i < 4; ++i) {
    con.MoveCursor(17 + i, 28);
    con.WriteLine(kTitleNotice[static_cast<std::size_t>(i)]);
  }

  const std::string bar = std::string(30, ' ') + "S O F T W A R E" + std::string(35, ' ');
  for (int i = 1; i <= 14; ++i) {
    con.CopyPage(1, 0);
    con.SetPages(0, 0);
    con.SetColour(14, 4);
    con.WriteAt(i, 1, bar);
    con.Delay(kAnimationStep);
    con.SetPages(1, 1);
  }
  con.SetPages(0, 0);
  con.SetColour(12, 0);
  con.WriteAt(25, 2, " Press Any key... ");
  con.WaitKey();
  con.ClearViewport();
}

void ShowExitScreen(Console& con) {
  con.ResetViewport();
  con.SetColour(0, 0);
  con.ClearViewport();
  con.SetColour(15, 1);
  con.WriteAt(3, 20, Chars(38, 205));
  con.WriteAt(10, 20, Chars(38, 205));
  con.WriteAt(3, 19, Chars(1, 201));
  con.WriteAt(3, 58, Chars(1, 187));
  con.WriteAt(10, 19, Chars(1, 200));
  con.WriteAt(10, 58, Chars(1, 188));
  for (int row = 4; row <= 9; ++row) {
    con.WriteAt(row, 19, Chars(1, 186));
    con.WriteAt(row, 58, Chars(1, 186));
  }
  con.SetColour(14, 0);
  con.WriteAt(5, 27, kExitNotice[0]);
  for (int i = 1; i < 4; ++i) con.WriteAt(5 + i, 29, kExitNotice[static_cast<std::size_t>(i)]);
  con.Pause(4);
}

}  // namespace reelbox
