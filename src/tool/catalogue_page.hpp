#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "reports/catalogue.hpp"
#include "tool/record_view.hpp"
#include "tool/summary.hpp"

namespace reelbox::tool {

/// What the catalogue's web page shows.
struct CataloguePage {
  /// The collection's title, the date printed, the file's name and the captions.
  CatalogueHeading heading;
  /// The records shown, in the order shown.
  std::vector<NumberedRecord> records;
  /// The field the records are sorted by (1 to 6), 0 for slot order.
  int sort_field = 0;
  /// The summaries shown above the records, each of the records shown; none when empty.
  std::vector<Grouping> summaries;
};

/// Writes the catalogue as one HTML page in UTF-8 that needs nothing else: its style sheet
/// (for the screen and for print) and its script (sorting by a click on a column head, or
/// by the address's #sort=Caption or #sort=-Caption) inside, every field escaped. Stops as
/// soon as `out` fails.
void WriteCataloguePage(const CataloguePage& page, std::ostream& out);

/// Appends code page 437 text as HTML text: every byte as its glyph, the characters & < > "
/// and ' as character references.
void AppendHtmlText(std::string& out, std::string_view cp437);

}  // namespace reelbox::tool
