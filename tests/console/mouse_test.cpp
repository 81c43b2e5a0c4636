#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/headless.hpp"
#include "support/scripted_console.hpp"

namespace reelbox {
namespace {

TEST(MouseStatus, GivesTheCellAndTheLeftButton) {
  testing::ScriptedConsole h;
  h.terminal.MousePress(14, 30);
  const PointerStatus status = h.console.MouseStatus();
  EXPECT_EQ(status.row, 14);
  EXPECT_EQ(status.column, 30);
  EXPECT_TRUE(status.left);
  EXPECT_FALSE(status.right);
}

TEST(MouseStatus, RightButton) {
  testing::ScriptedConsole h;
  h.terminal.MousePress(1, 1, MouseEvent::Button::kRight);
  const PointerStatus status = h.console.MouseStatus();
  EXPECT_FALSE(status.left);
  EXPECT_TRUE(status.right);
  EXPECT_EQ(status.row, 1);
  EXPECT_EQ(status.column, 1);
}

TEST(MouseStatus, WithoutPointerReportsNothingIsReadAndNothingIsShown) {
  testing::ScriptedConsole h;
  h.terminal.SetReportsMouse(false);
  h.terminal.MousePress(14, 30);  // nothing reads it
  h.console.MouseHide();
  const PointerStatus status = h.console.MouseStatus();
  EXPECT_FALSE(status.left);
  EXPECT_FALSE(status.right);
  EXPECT_FALSE(h.terminal.ScriptUsedUp());  // the press was never taken in
  h.LeavesKeysOnPurpose();
  h.console.MouseShow();
  EXPECT_FALSE(h.console.PointerShown());
}

TEST(MouseStatus, ShowAndHideKeepThePointerState) {
  testing::ScriptedConsole h;
  EXPECT_FALSE(h.console.PointerShown());
  h.console.MouseShow();
  EXPECT_TRUE(h.console.PointerShown());
  h.console.MouseShow();
  h.console.MouseHide();
  EXPECT_FALSE(h.console.PointerShown());
}

TEST(MouseStatus, TheKeyTrapGivesThePointerStateBack) {
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    testing::ScriptedConsole h;
    if (shown) h.console.MouseShow();
    h.console.ArmKeyTrap(keys::kF10, [&] {
      // Whatever the handler leaves, as a message box leaves the pointer shown.
      if (shown) {
        h.console.MouseHide();
      } else {
        h.console.MouseShow();
      }
    });
    h.terminal.Press(keys::kF10).Type("x");
    EXPECT_EQ(h.console.WaitKey(), Key::Char('x'));
    EXPECT_EQ(h.console.PointerShown(), shown);
  }
}

}  // namespace
}  // namespace reelbox
