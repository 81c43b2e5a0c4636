#include "reports/instructions.hpp"

#include <initializer_list>

#include "text/text.hpp"
#include "widgets/work_area.hpp"

namespace reelbox {
namespace {

struct TextLine {
  int row;
  int column;
  const char* text;
};

void WriteLines(Console& con, int fore, int back, std::initializer_list<TextLine> lines) {
  con.SetColour(fore, back);
  for (const TextLine& line : lines) {
    con.MoveCursor(line.row, line.column);
    con.WriteLine(line.text);
  }
}

/// Rows 1 and 2 of both pages: the band of squares with the title over it, and the version.
void Banner(Console& con) {
  con.SetColour(4, 0);
  con.MoveCursor(1, 1);
  con.WriteLine(Chars(80, 254));
  WriteLines(con, 15, 0, {{1, 31, " INSTRUCTIONS "}});
  WriteLines(con, 14, 0, {{2, 32, "REELBOX  v1.2"}});
}

/// A prompt on row 25, over the grey bar of the main screen, without a line end.
void Prompt(Console& con, const char* text) {
  con.SetColour(14, 0);
  con.MoveCursor(kStatusRow, 1);
  con.WriteText(text);
}

}  // namespace

void ShowInstructions(Console& con) {
  con.SetColour(std::nullopt, 0);
  con.ClearViewport();
  Banner(con);
  WriteLines(
      con, 7, 0,
      {
          {4, 1, "REELBOX is a VERY easy to use database designed for keeping track of your"},
          {5, 1, "video collection. It's easy to use and prompts you as you go."},
      });
  Prompt(con, "More (Y/n)?");
  const Key key = con.WaitKey();
  if (key.IsCharacter() && UpperAscii(static_cast<char>(key.Character())) == 'N') return;

  con.ClearViewport();
  Banner(con);
  WriteLines(con, 14, 4, {{4, 2, " DISCLAIMER: "}});
  WriteLines(
      con, 15, 0,
      {
          {5, 1, "We offer no warranty for REELBOX Ver. 1.2 whether express or implied, including"},
          {6, 1, "without limitation any implied warranties of merchantability or fitness for a"},
          {7, 1, "particular purpose. We will not be responsible for any special, incidental or"},
          {8, 1, "consequential damages, either direct or indirect resulting from use of this"},
          {9, 1, "product. The user bears all risks when using this software and in no case shall"},
          {10, 1, "our liability for damages ever exceed the price paid for the software."},
      });
  WriteLines(
      con, 7, 0,
      {
          {13, 5, "Note that REMOVING a record merely markes that record empty, that"},
          {14, 5, "same record number will be re-used when more are added. It will"},
          {15, 5, "continue to show as a record number even if empty."},
          {17, 1, "All Text Fields are limited to 60 characters per field. Data files cannot"},
          {18, 1, "exceed 32000 records. Numeric fields are limited to 7 characters. Maximum "},
          {19, 1, "total values = 2,000,000,000."},
          {21, 1, "If entering numeric data in the last field, DO NOT ENTER COMMAS,"},
          {22, 1, "DITTOS or DOLLAR SIGNS. You MAY enter decimal points if needed. "},
      });
  Prompt(con, "Press Any Key...");
  con.WaitKey();
}

}  // namespace reelbox
