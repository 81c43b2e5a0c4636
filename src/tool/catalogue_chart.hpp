#pragma once

#include <string>
#include <vector>

#include "reports/catalogue.hpp"
#include "tool/summary.hpp"

namespace reelbox::tool {

/// Appends the bar chart of a summary to `html`: for each group its text, a bar of its
/// records and one of its Values' total (from the zero line), each labelled with its figure,
/// in greys, at its own size (labels at 12 px). It is a table of one head and a row for each
/// group, each an SVG drawing of its own, so that a chart too long for a printed page goes
/// on between two bars, its head at the top of the next page; as a whole it is one image
/// named "Records and Value by Format".
void WriteChart(const Grouping& grouping, const std::vector<const Group*>& groups,
                const CatalogueHeading& heading, std::string& html);

/// The money form of a tally without its leading blanks, or "Overflow".
std::string AmountText(const Tally& tally);

/// The caption of a field (1 to 6) as HTML text.
std::string Caption(const CatalogueHeading& heading, int field);

}  // namespace reelbox::tool
