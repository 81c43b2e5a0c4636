#include "tool/catalogue_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "console/amount.hpp"
#include "console/cp437.hpp"
#include "console/number_form.hpp"
#include "console/text.hpp"
#include "tool/sha256.hpp"

namespace reelbox::tool {
namespace {

// The page asks for nothing from anywhere: the policy forbids every request, and allows
// only the style sheet and the script written into it.
constexpr char kPageHead[] =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; script-src 'sha256-";
// The policy allows the page's one script by its hash, and no other: not a script that a
// field might smuggle in, nor one added to the page afterwards.
constexpr char kPageHeadEnd[] = "'; base-uri 'none'; form-action 'none'\">\n";

// For the screen, and for print: black on white, the head of the records' table on every
// printed page, no row split across two, the totals once after the last record. On the
// screen the records' rows stand in a grid of fixed columns, in groups that the browser
// lays out only when they come into view, so that a long table opens and sorts quickly.
constexpr char kStyle[] = R"css(<style>
body { font: 15px/1.4 system-ui, sans-serif; margin: 1.5em; color: #111; background: #fff; }
h1 { font-size: 1.6em; margin: 0 0 .3em; }
header p { margin: .1em 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: .2em .5em; text-align: left; vertical-align: top; }
td { white-space: pre-wrap; overflow-wrap: anywhere; }
.amount, .number { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
#records tfoot .amount { white-space: normal; }
#records { width: 100%; margin-top: 1em; }
#records caption { text-align: left; font-weight: bold; padding: .3em 0; }
#records thead th { background: #e8e8e8; }
#records tbody tr:nth-child(even) { background: #f4f4f4; }
#records tfoot th, #records tfoot td { font-weight: bold; border-top: 2px solid #000; }
th button { font: inherit; color: inherit; background: none; border: 0; padding: 0;
  cursor: pointer; text-align: inherit; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
.summary { margin: 1em 0; break-inside: avoid; }
.summary h2 { font-size: 1.15em; margin: 0 0 .3em; }
.figures { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
.chart text { font: 12px system-ui, sans-serif; fill: #000; }
@media screen {
  #records, #records caption, #records thead, #records tbody, #records tfoot { display: block; }
  #records tr { display: grid; grid-template-columns: minmax(0, 3fr) minmax(0, 3fr)
    minmax(0, 1.3fr) minmax(0, 1.3fr) minmax(0, 1fr) minmax(0, 1.3fr) minmax(0, 1.5fr); }
  #records th, #records td { display: block; border-width: 0 1px 1px 0; }
  #records tr { border-left: 1px solid #999; }
  #records thead tr { border-top: 1px solid #999; }
  #records tfoot th { grid-column: span 4; }
  #records tfoot td:nth-child(2) { grid-column: span 2; }  /* room for the total */
  #records thead { position: sticky; top: 0; z-index: 1; }
  #records tbody { content-visibility: auto; contain-intrinsic-size: auto 3000px; }
}
@media screen and (max-width: 40em) {
  /* Narrow: each record stands as a block of its fields, each named by its caption. */
  body { margin: .8em; }
  #records thead tr { display: flex; flex-wrap: wrap; }
  #records thead th { flex: 1 1 auto; }
  #records tbody tr, #records tfoot tr { display: block; border-top: 1px solid #999; }
  #records tbody td, #records tfoot th, #records tfoot td { display: flex; gap: .5em; }
  #records tbody td::before { flex: 0 0 7.5em; font-weight: bold; }
  #records tbody td:nth-child(1)::before { content: "Title"; }
  #records tbody td:nth-child(2)::before { content: "Actors"; }
  #records tbody td:nth-child(3)::before { content: "Release Year"; }
  #records tbody td:nth-child(4)::before { content: "Format"; }
  #records tbody td:nth-child(5)::before { content: "Rating"; }
  #records tbody td:nth-child(6)::before { content: "Value"; }
  #records tbody td:nth-child(7)::before { content: "Amount"; }
  #records .amount { text-align: left; }
}
.scroll { overflow-x: auto; max-width: 100%; }
.chart { flex: none; }  /* drawn at its own size, its labels at 12 px: it scrolls sideways */
@media print {
  @page { margin: 10mm; }
  body { margin: 0; font-size: 7.5pt; line-height: 1.2; color: #000; background: #fff; }
  /* Fixed columns, words whole: a word longer than its column runs past it unbroken. */
  #records { table-layout: fixed; width: 100%; }
  #records th, #records td { padding: .1em .3em; overflow-wrap: normal; word-break: normal; }
  #records th:nth-child(1) { width: 25%; }
  #records th:nth-child(2) { width: 22%; }
  #records th:nth-child(3) { width: 11%; }
  #records th:nth-child(4) { width: 10%; }
  #records th:nth-child(5) { width: 8%; }
  #records th:nth-child(6) { width: 10%; }
  #records th:nth-child(7) { width: 14%; }
  th, td { border-color: #000; }
  #records thead { display: table-header-group; }
  #records thead th { background: none; border-bottom: 2px solid #000; }
  th button { display: contents; }  /* a button is not drawn in the head of a later page */
  #records tbody tr:nth-child(even) { background: none; }
  #records tfoot { display: table-row-group; }
  tr, tfoot { break-inside: avoid; }
  .scroll { overflow: visible; }
}
</style>
)css";

// Sorts the records' table by a click on a column head (again to reverse) and by the
// address's #sort=Caption (#sort=-Caption descending), in the order of --sort: each row
// carries its slot and, for each field, its place in that order, so that the browser only
// compares numbers; the sorted rows fill the groups of rows again, as many in each as
// before. Marks the body when it has run through.
constexpr char kScript[] = R"js(
(function () {
  "use strict";
  var table = document.getElementById("records");
  var bodies = Array.prototype.slice.call(table.tBodies);
  var sizes = bodies.map(function (body) { return body.rows.length; });
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var rows = [];
  bodies.forEach(function (body) {
    Array.prototype.forEach.call(body.rows, function (row) {
      rows.push({ row: row, places: row.getAttribute("data-k").split(" ").map(Number) });
    });
  });
  var shown = { head: -1, dir: 0 };
  heads.forEach(function (head, i) {
    var order = head.getAttribute("aria-sort");
    if (order) shown = { head: i, dir: order === "descending" ? -1 : 1 };
  });
  function sortBy(i, dir) {
    var field = Number(heads[i].getAttribute("data-field"));
    rows.sort(function (a, b) {
      return (a.places[field] - b.places[field]) * dir || a.places[0] - b.places[0];
    });
    var next = 0;
    bodies.forEach(function (body, b) {
      var sorted = document.createDocumentFragment();
      for (var n = 0; n < sizes[b]; ++n) sorted.appendChild(rows[next++].row);
      body.appendChild(sorted);
    });
    heads.forEach(function (head, j) {
      if (j === i) head.setAttribute("aria-sort", dir < 0 ? "descending" : "ascending");
      else head.removeAttribute("aria-sort");
    });
    shown = { head: i, dir: dir };
  }
  function nameForm(name) { return name.replace(/[-_]/g, " ").trim().toUpperCase(); }
  function fromAddress() {
    var asked = /^#sort=(-?)(.*)$/.exec(location.hash);
    if (!asked) return;
    var name;
    try { name = nameForm(decodeURIComponent(asked[2])); } catch (e) { return; }
    heads.forEach(function (head, i) {
      if (nameForm(head.textContent) === name) sortBy(i, asked[1] ? -1 : 1);
    });
  }
  heads.forEach(function (head, i) {
    var button = document.createElement("button");
    button.type = "button";
    while (head.firstChild) button.appendChild(head.firstChild);
    head.appendChild(button);
    button.addEventListener("click", function () {
      var dir = shown.head === i && shown.dir > 0 ? -1 : 1;
      sortBy(i, dir);
      try {
        history.replaceState(null, "", "#sort=" + (dir < 0 ? "-" : "") +
                             encodeURIComponent(head.textContent));
      } catch (e) { }
    });
  });
  window.addEventListener("hashchange", fromAddress);
  fromAddress();
  document.body.setAttribute("data-sortable", "yes");
})();
)js";

/// The rows of the records' table in each of its bodies: the groups that the browser lays
/// out as they come into view.
constexpr std::size_t kRowsPerGroup = 100;

/// The money form without its leading blanks, or "Overflow".
std::string AmountText(const Tally& tally) {
  return tally.overflow ? "Overflow"
                        : std::string(TrimLeading(MoneyText(Currency{tally.ten_thousandths})));
}

std::string HtmlOf(std::string_view cp437) {
  std::string html;
  AppendHtmlText(html, cp437);
  return html;
}

std::string Caption(const CatalogueHeading& heading, int field) {
  return HtmlOf(heading.FieldLabels[static_cast<std::size_t>(field)]);
}

/// A whole number for a coordinate of a chart.
std::string Coordinate(double value) { return std::to_string(std::lround(value)); }

// The bar chart beside a summary's table, in pixels: the texts of the groups end at
// kLabelEnd; the bars of the counts start at kCountsStart, those of the Values (from the
// zero line) within kValuesStart and kValuesStart + kBarLength, each labelled after its end.
constexpr double kLabelEnd = 150;
constexpr double kCountsStart = 160;
constexpr double kValuesStart = 350;
constexpr double kBarLength = 120;
constexpr double kRowHeight = 20;
constexpr double kTop = 22;
constexpr double kChartWidth = 590;
constexpr std::size_t kLongestLabel = 20;

void WriteChart(const Grouping& grouping, const std::vector<const Group*>& groups,
                const CatalogueHeading& heading, std::string& html) {
  std::int64_t most = 1;
  double low = 0;
  double high = 0;
  for (const Group* group : groups) {
    most = std::max(most, group->tally.records);
    if (group->tally.overflow) continue;
    const double value = static_cast<double>(group->tally.ten_thousandths) / 10000.0;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  const double span = high - low > 0 ? high - low : 1;
  const auto value_x = [&](double value) {
    return kValuesStart + (value - low) / span * kBarLength;
  };
  const double height = kTop + kRowHeight * static_cast<double>(groups.size()) + 4;
  const std::string caption = Caption(heading, grouping.field);
  const std::string value_caption = Caption(heading, kFieldCount);
  html += "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"" +
          Coordinate(kChartWidth) + "\" height=\"" + Coordinate(height) + "\" viewBox=\"0 0 " +
          Coordinate(kChartWidth) + " " + Coordinate(height) + "\" aria-label=\"Records and " +
          value_caption + " by " + caption + "\">\n";
  html += "<text x=\"" + Coordinate(kLabelEnd) + "\" y=\"14\" text-anchor=\"end\" " +
          "font-weight=\"bold\">" + caption + "</text>\n";
  html += "<text x=\"" + Coordinate(kCountsStart) + "\" y=\"14\" font-weight=\"bold\">Records" +
          "</text>\n";
  html += "<text x=\"" + Coordinate(kValuesStart) + "\" y=\"14\" font-weight=\"bold\">" +
          value_caption + "</text>\n";
  const std::string bottom = Coordinate(height);
  html += "<line x1=\"" + Coordinate(kCountsStart) + "\" y1=\"18\" x2=\"" +
          Coordinate(kCountsStart) + "\" y2=\"" + bottom + "\" stroke=\"#000\"/>\n";
  html += "<line x1=\"" + Coordinate(value_x(0)) + "\" y1=\"18\" x2=\"" + Coordinate(value_x(0)) +
          "\" y2=\"" + bottom + "\" stroke=\"#000\"/>\n";
  double top = kTop;
  for (const Group* group : groups) {
    const std::string text_y = Coordinate(top + 14);
    const std::string bar_y = Coordinate(top + 3);
    std::string label = "(blank)";
    if (!group->text.empty()) {
      label = HtmlOf(group->text.size() > kLongestLabel ? group->text.substr(0, kLongestLabel - 1)
                                                        : group->text);
      if (group->text.size() > kLongestLabel) label += "\xE2\x80\xA6";  // an ellipsis
    }
    html += "<text x=\"" + Coordinate(kLabelEnd) + "\" y=\"" + text_y + "\" text-anchor=\"end\">" +
            label + "</text>\n";
    const double count_length = std::max(
        1.0, static_cast<double>(group->tally.records) / static_cast<double>(most) * kBarLength);
    html += "<rect x=\"" + Coordinate(kCountsStart) + "\" y=\"" + bar_y + "\" width=\"" +
            Coordinate(count_length) + "\" height=\"14\" fill=\"#444\"/>\n";
    html += "<text x=\"" + Coordinate(kCountsStart + count_length + 4) + "\" y=\"" + text_y +
            "\">" + std::to_string(group->tally.records) + "</text>\n";
    double label_x = value_x(0) + 4;
    if (!group->tally.overflow) {
      const double value = static_cast<double>(group->tally.ten_thousandths) / 10000.0;
      // A bar of a Value that is not zero shows, however small beside the others.
      const double length =
          std::max(std::fabs(value_x(value) - value_x(0)), value != 0 ? 1.0 : 0.0);
      const double from = value < 0 ? value_x(0) - length : value_x(0);
      const double to = from + length;
      html += "<rect x=\"" + Coordinate(from) + "\" y=\"" + bar_y + "\" width=\"" +
              Coordinate(to - from) + "\" height=\"14\" fill=\"#ccc\" stroke=\"#000\"/>\n";
      if (value > 0) label_x = to + 4;
    }
    html += "<text x=\"" + Coordinate(label_x) + "\" y=\"" + text_y + "\">" +
            AmountText(group->tally) + "</text>\n";
    top += kRowHeight;
  }
  html += "</svg>\n";
}

/// The most groups that a summary draws as a chart; beyond them a chart would be too long
/// to read (and to lay out), and the table alone shows them.
constexpr std::size_t kMostChartedGroups = 50;

void WriteSummary(const Grouping& grouping, const CatalogueHeading& heading, std::string& html) {
  const std::vector<const Group*> groups = grouping.InOrder();
  const std::string caption = Caption(heading, grouping.field);
  html += "<section class=\"summary\">\n<h2>Summary by " + caption +
          "</h2>\n<div class=\"figures\">\n<table>\n<thead><tr><th scope=\"col\">" + caption +
          "</th><th scope=\"col\" class=\"number\">Records</th><th scope=\"col\" " +
          "class=\"amount\">" + Caption(heading, kFieldCount) + "</th></tr></thead>\n<tbody>\n";
  for (const Group* group : groups) {
    html += "<tr><td>" + (group->text.empty() ? std::string("(blank)") : HtmlOf(group->text)) +
            "</td><td class=\"number\">" + std::to_string(group->tally.records) +
            "</td><td class=\"amount\">" + AmountText(group->tally) + "</td></tr>\n";
  }
  html += "</tbody>\n</table>\n";
  if (groups.size() > kMostChartedGroups) {
    html += "<p class=\"no-chart\">" + std::to_string(groups.size()) + " groups: more than " +
            std::to_string(kMostChartedGroups) + ", too many to chart; the table holds them " +
            "all.</p>\n";
  } else {
    html += "<div class=\"scroll\">\n";
    WriteChart(grouping, groups, heading, html);
    html += "</div>\n";
  }
  html += "</div>\n</section>\n";
}

/// The date of the header for the machine: 2026-12-23 for 12-23-2026.
std::string IsoDate(const std::string& date) {
  return date.size() == 10 ? date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2)
                           : date;
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view cp437) {
  for (const char c : cp437) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += Cp437Glyph(static_cast<std::uint8_t>(c));
    }
  }
}

void WriteCataloguePage(const CataloguePage& page, std::ostream& out) {
  const CatalogueHeading& heading = page.heading;
  const std::string title = HtmlOf(heading.DatabaseTitle);
  const std::string file_name = HtmlOf(heading.FileName);
  std::string html = kPageHead + Sha256Base64(kScript) + kPageHeadEnd;
  html += "<title>" + title + ": " + file_name + "</title>\n";
  html += kStyle;
  html += "</head>\n<body>\n<header>\n<h1>" + title + "</h1>\n";
  html += "<p>Date printed: <time datetime=\"" + HtmlOf(IsoDate(heading.DateText)) + "\">" +
          HtmlOf(heading.DateText) + "</time></p>\n";
  html += "<p>Filename: <span class=\"file\">" + file_name + "</span></p>\n</header>\n<main>\n";
  for (const Grouping& grouping : page.summaries) WriteSummary(grouping, heading, html);

  html += "<table id=\"records\">\n<caption>Data-Base contents</caption>\n<thead>\n<tr>";
  for (int field = 1; field <= kFieldCount + 1; ++field) {
    const int sorts_by = std::min(field, kFieldCount);
    html += "<th scope=\"col\" data-field=\"" + std::to_string(sorts_by) + "\"";
    if (field == kFieldCount + 1) html += " class=\"amount\"";
    if (field == page.sort_field) html += " aria-sort=\"ascending\"";
    html +=
        ">" + (field <= kFieldCount ? Caption(heading, field) : std::string("Amount")) + "</th>";
  }
  html += "</tr>\n</thead>\n<tbody>\n";
  out << html;

  std::vector<std::vector<std::int64_t>> places;
  for (int field = 1; field <= kFieldCount; ++field) {
    places.push_back(SortPlaces(page.records, field));
  }
  Tally tally;
  float total = 0;
  for (std::size_t i = 0; i < page.records.size() && out; ++i) {
    const ItemRecord& record = page.records[i].record;
    html = i > 0 && i % kRowsPerGroup == 0 ? "</tbody>\n<tbody>\n" : "";
    html += "<tr data-k=\"" + std::to_string(page.records[i].slot);
    for (const std::vector<std::int64_t>& place : places) html += " " + std::to_string(place[i]);
    html += "\">";
    for (int field = 1; field <= kFieldCount; ++field) {
      html += "<td>";
      AppendHtmlText(html, TrimTrailing(record.Field(field)));
      html += "</td>";
    }
    const std::string_view value = TrimTrailing(record.Field(kFieldCount));
    Tally amount;  // of this record alone
    amount.Add(AmountOf(value));
    tally.Add(AmountOf(value));
    total = AddToCatalogueTotal(total, value);
    html += "<td class=\"amount\">" + AmountText(amount) + "</td></tr>\n";
    out << html;
  }
  if (!out) return;

  html = "</tbody>\n<tfoot>\n<tr><th scope=\"row\" colspan=\"5\">Total Records: " +
         std::to_string(tally.records) + "</th><td>Total " + Caption(heading, kFieldCount) +
         " as printed: " + std::string(Trim(CatalogueTotalText(total))) +
         "</td><td class=\"amount\">Total Amount: " + AmountText(tally) +
         "</td></tr>\n</tfoot>\n</table>\n</main>\n";
  html += "<script>";
  html += kScript;
  html += "</script>\n</body>\n</html>\n";
  out << html;
}

}  // namespace reelbox::tool
