#include "tool/catalogue_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "text/amount.hpp"
#include "text/text.hpp"
#include "tool/catalogue_page.hpp"

namespace reelbox::tool {
namespace {

// The chart in pixels: the texts of the groups end at kLabelEnd; the bars of the counts
// start at kCountsStart, those of the Values (from the zero line) within kValuesStart and
// kValuesStart + kBarLength, each labelled after its end. The head is kTop high, each group
// a row of kRowHeight, and the last row kBottom more.
constexpr double kLabelEnd = 150;
constexpr double kCountsStart = 160;
constexpr double kValuesStart = 350;
constexpr double kBarLength = 120;
constexpr double kRowHeight = 20;
constexpr double kTop = 22;
constexpr double kBottom = 4;
constexpr double kChartWidth = 590;
constexpr std::size_t kLongestLabel = 20;

/// A whole number for a coordinate of a chart.
std::string Coordinate(double value) { return std::to_string(std::lround(value)); }

/// Where the bars of the Values go: the zero line and the place of a Value.
struct ValueScale {
  double low = 0;
  double span = 1;
  double X(double value) const { return kValuesStart + (value - low) / span * kBarLength; }
};

double ValueOf(const Tally& tally) { return static_cast<double>(tally.ten_thousandths) / 10000.0; }

/// The opening of one piece of the chart: the band from `top` to `top` + `height` of it, in
/// its coordinates.
std::string PieceOpening(double top, double height) {
  return "<svg width=\"" + Coordinate(kChartWidth) + "\" height=\"" + Coordinate(height) +
         "\" viewBox=\"0 " + Coordinate(top) + " " + Coordinate(kChartWidth) + " " +
         Coordinate(height) + "\" aria-hidden=\"true\">";
}

/// The two axes (the start of the counts and the zero line of the Values) from `top` down.
std::string Axes(const ValueScale& scale, double top, double bottom) {
  std::string html;
  for (const double x : {kCountsStart, scale.X(0)}) {
    html += "<line x1=\"" + Coordinate(x) + "\" y1=\"" + Coordinate(top) + "\" x2=\"" +
            Coordinate(x) + "\" y2=\"" + Coordinate(bottom) + "\" stroke=\"#000\"/>";
  }
  return html;
}

std::string Label(const Group& group) {
  if (group.text.empty()) return "(blank)";
  std::string label;
  AppendHtmlText(label, group.text.size() > kLongestLabel
                            ? std::string_view(group.text).substr(0, kLongestLabel - 1)
                            : std::string_view(group.text));
  if (group.text.size() > kLongestLabel) label += "\xE2\x80\xA6";  // an ellipsis
  return label;
}

/// The row of one group: its text, its bars and their figures.
std::string GroupRow(const Group& group, std::int64_t most, const ValueScale& scale, double top,
                     double height) {
  const std::string text_y = Coordinate(top + 14);
  const std::string bar_y = Coordinate(top + 3);
  std::string html = "<tr><td>" + PieceOpening(top, height) + Axes(scale, top, top + height);
  html += "<text x=\"" + Coordinate(kLabelEnd) + "\" y=\"" + text_y + "\" text-anchor=\"end\">" +
          Label(group) + "</text>";
  const double count_length = std::max(
      1.0, static_cast<double>(group.tally.records) / static_cast<double>(most) * kBarLength);
  html += "<rect x=\"" + Coordinate(kCountsStart) + "\" y=\"" + bar_y + "\" width=\"" +
          Coordinate(count_length) + "\" height=\"14\" fill=\"#444\"/>";
  html += "<text x=\"" + Coordinate(kCountsStart + count_length + 4) + "\" y=\"" + text_y + "\">" +
          std::to_string(group.tally.records) + "</text>";
  double label_x = scale.X(0) + 4;
  if (!group.tally.overflow) {
    const double value = ValueOf(group.tally);
    // A bar of a Value that is not zero shows, however small beside the others.
    const double length = std::max(std::fabs(scale.X(value) - scale.X(0)), value != 0 ? 1.0 : 0.0);
    const double from = value < 0 ? scale.X(0) - length : scale.X(0);
    html += "<rect x=\"" + Coordinate(from) + "\" y=\"" + bar_y + "\" width=\"" +
            Coordinate(length) + "\" height=\"14\" fill=\"#ccc\" stroke=\"#000\"/>";
    if (value > 0) label_x = from + length + 4;
  }
  html += "<text x=\"" + Coordinate(label_x) + "\" y=\"" + text_y + "\">" +
          AmountText(group.tally) + "</text></svg></td></tr>\n";
  return html;
}

}  // namespace

std::string AmountText(const Tally& tally) {
  return tally.overflow ? "Overflow"
                        : std::string(TrimLeading(MoneyText(Currency{tally.ten_thousandths})));
}

std::string Caption(const CatalogueHeading& heading, int field) {
  std::string html;
  AppendHtmlText(html, heading.FieldLabels[static_cast<std::size_t>(field)]);
  return html;
}

void WriteChart(const Grouping& grouping, const std::vector<const Group*>& groups,
                const CatalogueHeading& heading, std::string& html) {
  std::int64_t most = 1;
  double low = 0;
  double high = 0;
  for (const Group* group : groups) {
    most = std::max(most, group->tally.records);
    if (group->tally.overflow) continue;
    low = std::min(low, ValueOf(group->tally));
    high = std::max(high, ValueOf(group->tally));
  }
  const ValueScale scale{low, high - low > 0 ? high - low : 1};
  const std::string caption = Caption(heading, grouping.field);
  const std::string value_caption = Caption(heading, kFieldCount);
  html += "<table class=\"chart\" role=\"img\" aria-label=\"Records and " + value_caption + " by " +
          caption + "\">\n<thead><tr><td>" + PieceOpening(0, kTop);
  html += "<text x=\"" + Coordinate(kLabelEnd) + "\" y=\"14\" text-anchor=\"end\" " +
          "font-weight=\"bold\">" + caption + "</text>";
  html += "<text x=\"" + Coordinate(kCountsStart) + "\" y=\"14\" font-weight=\"bold\">Records" +
          "</text>";
  html += "<text x=\"" + Coordinate(kValuesStart) + "\" y=\"14\" font-weight=\"bold\">" +
          value_caption + "</text>";
  html += Axes(scale, 18, kTop) + "</svg></td></tr></thead>\n<tbody>\n";
  double top = kTop;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const double height = i + 1 == groups.size() ? kRowHeight + kBottom : kRowHeight;
    html += GroupRow(*groups[i], most, scale, top, height);
    top += kRowHeight;
  }
  html += "</tbody>\n</table>\n";
}

}  // namespace reelbox::tool
