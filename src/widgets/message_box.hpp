#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace reelbox {

/// The answer of a message box.
enum class Answer { kYes, kNo };

/// The buttons of a message box: "[Y]es" and "[N]o", or one "OK?".
enum class Buttons { kYesNo, kOk };

/// The text lines of a message box: elements 1 to 10 are shown, element k on row top + k - 1;
/// element 0 is never shown.
using MessageLines = std::array<std::string, 11>;

/// How a message box looks.
struct MessageBoxOptions {
  MessageLines lines{};
  /// The first and last inner rows of the box; the buttons stand on the last.
  int top = 10;
  int bottom = 14;
  /// The colours of the frame and the text; `back` is also the surface under the buttons.
  int fore = 15;
  int back = 3;
  int shadow_colour = 0;
  Buttons buttons = Buttons::kOk;
  bool shadow = true;
};

/// The look of one push button at (`row`, `column`), its face reading
/// "<triangle> caption <triangle>" (caption length + 4 cells).
struct ButtonLook {
  int row = 1;
  int column = 1;
  std::string caption{};
  /// The colour of what the button stands on.
  int surface_colour = 0;
  int face_colour = 8;
  int text_colour = 7;
  int shadow_colour = 8;
  /// Raised (a face, and a half-block shadow below and to the right), or pushed in (moved
  /// one column to the right without a shadow).
  bool pressed = false;
  /// Pushed in, the button then waits until the left button is up, or else for a short
  /// pause (none when the next key has come already).
  bool wait_release = false;
};

/// Draws one push button on the page being written.
void PushButton(Console& con, const ButtonLook& look);

/// Whether the pointer at (`row`, `column`) is on the button of `look`: on its face as it
/// stands raised, caption length + 4 cells of its row. A press there counts for the button.
bool OnButton(const ButtonLook& look, int row, int column);

/// The message box: a framed box in columns 20 to 60, rows `top` - 1 to `bottom` + 1, showing
/// lines 1 to 10 centred from `top`, with its buttons on `bottom` and a shadow. Sounds a
/// short low tone, is drawn on page 1 over a copy of the screen and is answered by Y, N or
/// Enter (either case) or a click on a button; "OK?" always answers yes. Page 0 is shown
/// again, unchanged.
Answer MessageBox(Console& con, const MessageBoxOptions& options);

/// The lines of a one-line message: `text` in element 2, so that it stands on the box's
/// second inner row.
MessageLines OneLine(const std::string& text);

/// The usual one-line message in the box of rows 10 to 14.
Answer ShowMessage(Console& con, const std::string& text, int fore, int back, Buttons buttons);

/// What a failing device (or a program it asked) said, made fit for the message box: its
/// first line turned from UTF-8 into code page 437 ("?" for what the code page lacks),
/// without control characters or outer blanks.
std::string DeviceMessageText(std::string_view said);

/// `text` as rows of the message box: wrapped at words into the 38 columns that, centred,
/// stay inside the frame, a word longer than that cut across rows. A text that fits one row
/// is that row as it is, blanks and all; an empty text is no row.
std::vector<std::string> WrapToBox(std::string_view text);

/// A message with one "OK?" button in the colours given: `text` from the box's second inner
/// row on and, below it, what the failing device said (`DeviceMessageText`), each wrapped by
/// `WrapToBox` and centred row by row. The box has its rows 10 to 14 while they fit, and
/// grows downward for more, to the ten lines a box shows (a text longer still ends in
/// "...").
void ShowWrapped(Console& con, std::string_view text, std::string_view device_said, int fore,
                 int back);

/// An error, yellow on red with one "OK?" button in the box of rows 10 to 14: `text` on the
/// second inner row and what the failing device said, if anything, on the rows below, as
/// `ShowWrapped` shows them.
void ShowError(Console& con, const std::string& text, std::string_view device_said = {});

}  // namespace reelbox
