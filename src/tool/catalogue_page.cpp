#include "tool/catalogue_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "text/amount.hpp"
#include "text/cp437.hpp"
#include "text/number_form.hpp"
#include "text/text.hpp"
#include "tool/catalogue_chart.hpp"
#include "tool/catalogue_page_style.hpp"
#include "tool/script_hash.hpp"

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

std::string HtmlOf(std::string_view cp437) {
  std::string html;
  AppendHtmlText(html, cp437);
  return html;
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
    // A chart wider than the screen scrolls sideways, by keyboard too.
    html +=
        "<div class=\"scroll\" tabindex=\"0\" role=\"group\" aria-label=\"Chart of the summary "
        "by " +
        caption + "\">\n";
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
  html += kCataloguePageStyle;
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
