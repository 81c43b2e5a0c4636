#include "console/mouse.hpp"

#include <gtest/gtest.h>

#include "console/headless.hpp"

namespace reelbox {
namespace {

TEST(MouseServices, PositionsAreInDriverUnitsOf8PerCell) {
  HeadlessConsole h;
  MouseServices mouse(h.console);
  h.terminal.MousePress(14, 30);
  std::int16_t y = 0, x = 0, left = 0, right = 0;
  mouse.MouseStatus(y, x, left, right);
  EXPECT_TRUE(mouse.MouseTested);
  EXPECT_TRUE(mouse.MousePresent);
  EXPECT_EQ(x, 232);
  EXPECT_EQ(y, 104);
  EXPECT_EQ(left, -1);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(mouse.ButtonMask, 1);
}

TEST(MouseServices, RightButton) {
  HeadlessConsole h;
  MouseServices mouse(h.console);
  h.terminal.MousePress(1, 1, MouseEvent::Button::kRight);
  std::int16_t y = 0, x = 0, left = 0, right = 0;
  mouse.MouseStatus(y, x, left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, -1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST(MouseServices, WithoutADriverNothingHappens) {
  HeadlessConsole h;
  h.terminal.SetReportsMouse(false);
  MouseServices mouse(h.console);
  h.terminal.MousePress(14, 30);  // nothing reads it
  mouse.MouseHide();
  EXPECT_TRUE(mouse.MouseTested);
  EXPECT_FALSE(mouse.MousePresent);
  std::int16_t y = 77, x = 99, left = 5, right = 5;
  mouse.MouseStatus(y, x, left, right);
  EXPECT_EQ(x, 99);  // the caller's position stays
  EXPECT_EQ(y, 77);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  mouse.MouseShow();
  EXPECT_FALSE(mouse.PointerShown);
  std::int16_t ax = 3, bx = 1, cx = 2, dx = 3;
  mouse.MouseDriver(ax, bx, cx, dx);
  EXPECT_EQ(ax, 3);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(dx, 3);
}

TEST(MouseServices, ShowAndHideKeepThePointerState) {
  HeadlessConsole h;
  MouseServices mouse(h.console);
  mouse.MouseShow();
  EXPECT_TRUE(mouse.PointerShown);
  mouse.MouseShow();
  mouse.MouseHide();
  EXPECT_FALSE(mouse.PointerShown);
}

TEST(MouseServices, ScreenModeTable) {
  struct Case {
    int bios;
    int number;
  };
  const Case cases[] = {{3, 0},  {4, 1},   {6, 2},   {13, 7},  {14, 8}, {15, 10},
                        {16, 9}, {17, 11}, {18, 12}, {19, 13}, {7, 3},  {0, 3}};
  for (const Case& c : cases) EXPECT_EQ(ScreenModeNumber(c.bios), c.number) << c.bios;
  std::int16_t mode = -1, columns = -1;
  MouseServices::ScreenModeProbe(mode, columns);
  EXPECT_EQ(mode, 0);  // the 80-column text mode: no scaling of positions
  EXPECT_EQ(columns, 80);
}

}  // namespace
}  // namespace reelbox
