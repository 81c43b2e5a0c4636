#pragma once

#include <string>
#include <string_view>

namespace reelbox {

/// The column of the 14-column print zone after `column` (zones start at 1, 15, 29, ...),
/// or 0 when that zone does not fit an 80-column line.
int NextZoneColumn(int column);

/// Lays out printed text as the printer receives it: 80 columns, 14-column print zones,
/// lines ended by carriage return and line feed, character 12 as a page eject, and code
/// page 437 turned into UTF-8. Pure: it gives back the bytes to send.
class PrintFormatter {
 public:
  /// Text as on screen: text that does not fit the rest of the line starts a new line, a
  /// line longer than 80 columns goes on on the next one.
  std::string Write(std::string_view text);
  /// Stored data (a field, a file name) laid out as `Write` does, but every byte printed as
  /// its glyph, 12 too: only the program's own text ejects a page.
  std::string WriteData(std::string_view text);
  /// Text and a line end.
  std::string WriteLine(std::string_view text = {});
  /// Blanks up to the next 14-column zone, or a line end when that zone does not fit.
  std::string NextZone();
  /// The column the next character goes to (81 just after column 80).
  int Column() const { return column_; }
  /// Back to column 1, as at the start of a job.
  void Reset() { column_ = 1; }

 private:
  std::string Put(std::string_view text, bool eject_on_12);

  int column_ = 1;
};

}  // namespace reelbox
