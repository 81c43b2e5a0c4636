#pragma once

#include <string>
#include <string_view>

#include "app/program_state.hpp"
#include "console/platform_error.hpp"

namespace reelbox {

/// The answer of a message box.
enum class Answer { kYes, kNo };

/// Draws one push button at (`ButtonRow`, `ButtonColumn`), its face reading
/// "<triangle> caption <triangle>" (caption length + 4 cells), raised (`Pressed` 0: face,
/// and a half-block shadow below and to the right) or pushed in (`Pressed` 1: moved one
/// column to the right without shadow). Pushed in, it then waits until the left mouse
/// button is up (`WaitRelease` 1) or a short pause (`WaitRelease` 0).
void PushButton(ProgramState& state, int ButtonRow, int ButtonColumn, const std::string& ButtonCaption,
                int SurfaceColour, int FaceColour, int TextColour, int ShadowColour, int Pressed,
                int WaitRelease);

/// The press animation of a button: pushed in (waiting as `WaitRelease` says), then raised.
void PressButton(ProgramState& state, int ButtonRow, int ButtonColumn, const std::string& ButtonCaption,
                 int SurfaceColour, int RaisedFace, int RaisedText, int RaisedShadow, int PushedFace,
                 int PushedText, int PushedShadow, int WaitRelease);

/// The message box: a framed box in columns 20 to 60, rows `TopRow` - 1 to `BottomRow` + 1,
/// showing `MessageLines` 1 to 10 centred from `TopRow`, with "[Y]es" and "[N]o"
/// (`ButtonKind` 1) or "OK?" (`ButtonKind` 0) on `BottomRow`, and a shadow unless `NoShadow`.
/// Sounds a short low tone, is drawn on page 1 over a copy of the screen and is answered by
/// Y, N or Enter (either case) or a click on a button. The answer, "Y" or "N" (always "Y"
/// for "OK?"), goes to `BoxAnswer`; page 0 is shown again, unchanged.
void MessageBox(ProgramState& state, int TopRow, int BottomRow, int TextFore, int TextBack,
                int ShadowColour, int ButtonKind, int NoShadow);

/// The usual one-line message: empties `MessageLines`, puts `text` into element 2 and shows
/// it in the box of rows 10 to 14.
void ShowMessage(ProgramState& state, const std::string& text, int TextFore, int TextBack,
                 int ButtonKind, int NoShadow = 0);

/// What a failing device said, made fit for a row of the message box: its first line turned
/// from UTF-8 into code page 437 ("?" for what the code page lacks), without control
/// characters or outer blanks, cut to the 38 columns the box has inside.
std::string DeviceMessageLine(std::string_view said);

/// A failure's one-line message with one "OK?" button: empties `MessageLines`, puts `text`
/// into element 2 and what the failing device said (`DeviceMessageLine`), if anything, into
/// element 3 on the row below; then shows it in the box of rows 10 to 14.
void ShowFailure(ProgramState& state, const std::string& text, const PlatformError& failure,
                 int TextFore, int TextBack);

}  // namespace reelbox
