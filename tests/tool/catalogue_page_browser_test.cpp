// The catalogue's web page in a real browser (headless Chromium): the rows it shows, their
// order after #sort=... in the address and after clicks on the column heads, that its
// script ran through without an error and that no field ran as markup; the PDF it prints,
// page by page with the head of the table on each, a page of 32000 records too, and a long
// chart going on between two bars; every field readable and axe-core content at 1280 and
// at 375 px.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "tool/devtools_page.hpp"
#include "tool/headless_browser.hpp"
#include "tool/page_in_browser.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::MakeRecord;
using testing::PdfPageCount;
using testing::ProgramRun;
using testing::RunChromium;
using testing::RunInProcess;
using testing::TempWorkDir;
using testing::ToolOutcome;
using testing::ViewsCollection;
using testing::WritePage;

#define SKIP_WITHOUT_BROWSER()                                         \
  do {                                                                 \
    const std::string why = testing::WhyNoBrowser();                   \
    if (!why.empty()) GTEST_SKIP() << "not run in a browser: " << why; \
  } while (false)

/// The text of the first cell of each row of the records' table, as the browser's document
/// holds them.
std::vector<std::string> TitlesIn(const std::string& dom) {
  std::vector<std::string> titles;
  for (std::size_t row = dom.find("<tr data-k=\""); row != std::string::npos;
       row = dom.find("<tr data-k=\"", row + 1)) {
    const std::size_t start = dom.find("<td>", row) + 4;
    titles.push_back(dom.substr(start, dom.find("</td>", start) - start));
  }
  return titles;
}

/// Runs the browser on the page and checks that it and the page's script went through.
std::string DomOf(const std::string& url) {
  const ProgramRun run = RunChromium(url, {"--dump-dom"});
  EXPECT_FALSE(run.timed_out) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("Uncaught"), std::string::npos) << "the page's script failed:\n"
                                                         << run.err;
  EXPECT_NE(run.out.find("<body data-sortable=\"yes\""), std::string::npos)
      << "the page's script did not run through:\n"
      << run.out.substr(0, 2000);
  return run.out;
}

TEST(CataloguePageInABrowser, TheRowsInTheOrderThatTheAddressAsksFor) {
  SKIP_WITHOUT_BROWSER();
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", ViewsCollection());
  WritePage({"report", "--format", "html", "--date", "12-23-2026", "F.DAT"}, "page.html");
  struct Case {
    std::string address;  // after the file's
    std::vector<std::string> titles;
    std::string sorted_head;  // the head marked as the table's order
  };
  const Case cases[] = {
      {"", {"Star Wars", "heat", "Lone Star", "Alien", "Starman", "  Scarface"}, ""},
      // As --sort orders them: letters in any case, leading blanks left out.
      {"#sort=Title",
       {"Alien", "heat", "Lone Star", "  Scarface", "Star Wars", "Starman"},
       "data-field=\"1\" aria-sort=\"ascending\""},
      // By amount, the greatest first; equal amounts (1,200 is 1; $5 and a blank are 0)
      // in slot order.
      {"#sort=-Value",
       {"Star Wars", "Alien", "heat", "Lone Star", "  Scarface", "Starman"},
       "data-field=\"6\" aria-sort=\"descending\""},
      // By number where it is one, then the texts, the blank first.
      {"#sort=release-year",
       {"Starman", "Star Wars", "Alien", "heat", "  Scarface", "Lone Star"},
       "data-field=\"3\" aria-sort=\"ascending\""},
      {"#sort=-Release%20Year",
       {"Lone Star", "  Scarface", "heat", "Alien", "Star Wars", "Starman"},
       "data-field=\"3\" aria-sort=\"descending\""},
      {"#sort=-format",
       {"Star Wars", "Alien", "heat", "Lone Star", "  Scarface", "Starman"},
       "data-field=\"4\" aria-sort=\"descending\""},
      {"#sort=Director", {"Star Wars", "heat", "Lone Star", "Alien", "Starman", "  Scarface"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string dom = DomOf(testing::FileUrl("page.html") + c.address);
    EXPECT_EQ(TitlesIn(dom), c.titles);
    if (c.sorted_head.empty()) {
      EXPECT_EQ(dom.find("aria-sort=\""), std::string::npos);
    } else {
      EXPECT_NE(dom.find(c.sorted_head), std::string::npos);
    }
    // The rows as the browser shows them, each field a cell of its own, and the totals.
    EXPECT_NE(dom.find("<td>Lone Star</td><td>Chris Cooper</td><td>c. 1996</td><td>dvd</td>"
                       "<td>R</td><td>$5</td><td class=\"amount\">$0.00</td>"),
              std::string::npos);
    EXPECT_NE(dom.find("<td>Starman</td><td>Jeff Bridges</td><td>984</td><td>Blu-ray</td>"
                       "<td>PG</td><td>-3</td><td class=\"amount\">-$3.00</td>"),
              std::string::npos);
    EXPECT_NE(dom.find("Total Records: 6</th><td>Total Value as printed: 30.45</td>"
                       "<td class=\"amount\">Total Amount: $30.45</td>"),
              std::string::npos);
  }
}

TEST(CataloguePageInABrowser, AClickOnAHeadSortsAndAClickAgainReverses) {
  SKIP_WITHOUT_BROWSER();
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", ViewsCollection());
  // The test's script clicks as a user would, and notes the Titles and the address after
  // each click.
  const std::string clicks = R"(
(function () {
  var heads = document.querySelectorAll("#records thead th button");
  var notes = [];
  function click(i) {
    heads[i].click();
    var titles = Array.prototype.map.call(document.querySelectorAll("#records tbody tr"),
        function (row) { return row.cells[0].textContent; });
    notes.push(location.hash + "=" + titles.join("|"));
  }
  click(0); click(0); click(6); click(6); click(0);
  document.body.setAttribute("data-clicks", notes.join(";"));
})();
)";
  WritePage({"report", "--format", "html", "--sort", "Value", "F.DAT"}, "page.html", clicks);
  const std::string dom = DomOf(testing::FileUrl("page.html"));
  const std::size_t notes = dom.find("data-clicks=\"");
  ASSERT_NE(notes, std::string::npos) << dom.substr(0, 2000);
  const std::string said = dom.substr(notes + 13, dom.find('"', notes + 13) - notes - 13);
  EXPECT_EQ(said,
            "#sort=Title=Alien|heat|Lone Star|  Scarface|Star Wars|Starman;"
            "#sort=-Title=Starman|Star Wars|  Scarface|Lone Star|heat|Alien;"
            // The page was sorted by Value: a click on its amount sorts that way.
            "#sort=Amount=Starman|Lone Star|  Scarface|heat|Alien|Star Wars;"
            "#sort=-Amount=Star Wars|Alien|heat|Lone Star|  Scarface|Starman;"
            "#sort=Title=Alien|heat|Lone Star|  Scarface|Star Wars|Starman");
}

TEST(CataloguePageInABrowser, NoFieldRunsAsMarkup) {
  SKIP_WITHOUT_BROWSER();
  TempWorkDir dir;
  // Each would mark the body if it ran.
  const std::string name = "<img src=x onerror=document.body.dataset.pwned=1>";
  testing::WriteDataFile(
      name,
      {MakeRecord({"<script>document.body.dataset.pwned=2</script>",
                   "\"><img src=x onerror=document.body.dataset.pwned=3>",
                   "</td></tr></table><svg onload=document.body.dataset.pwned=4>",
                   "javascript:document.body.dataset.pwned=5", "Tom & Jerry \x15", "'><b>5</b>"})});
  WritePage({"report", "--format", "html", "--summary", name}, "page.html");
  const std::string dom = DomOf(testing::FileUrl("page.html"));
  EXPECT_EQ(dom.find("pwned=\""), std::string::npos) << "a field ran as a script";
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_EQ(dom.find("<b>"), std::string::npos);
  EXPECT_EQ(dom.find("<svg onload"), std::string::npos);
  // Text in the document as the browser writes it back: < > & escaped, quotes as they are.
  EXPECT_NE(dom.find("<tr data-k=\"1 0 0 0 0 0 0\"><td>&lt;script&gt;document.body.dataset."
                     "pwned=2&lt;/script&gt;</td><td>\"&gt;&lt;img src=x onerror=document.body."
                     "dataset.pwned=3&gt;</td><td>&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;svg "
                     "onload=document.body.dataset.pwned=4&gt;</td><td>javascript:document.body."
                     "dataset.pwned=5</td><td>Tom &amp; Jerry \xC2\xA7</td><td>'&gt;&lt;b&gt;5&lt;"
                     "/b&gt;</td>"),
            std::string::npos)
      << dom;
  EXPECT_NE(dom.find("<span class=\"file\">&lt;img src=x onerror=document.body.dataset.pwned=1"
                     "&gt;</span>"),
            std::string::npos);
}

TEST(CataloguePageInABrowser, ThePrintedPagesEachBeginWithTheHeadOfTheTable) {
  SKIP_WITHOUT_BROWSER();
  const std::string why = testing::WhyNoPdfReader();
  if (!why.empty()) GTEST_SKIP() << "not printed in a browser: " << why;
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 100);
  WritePage({"report", "--format", "html", "--date", "12-23-2026", "F.DAT"}, "page.html");
  const fs::path pdf = dir.path() / "page.pdf";
  const ProgramRun run = RunChromium(testing::FileUrl("page.html"),
                                     {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()});
  ASSERT_FALSE(run.timed_out) << run.err;
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> pages = testing::PdfPages(pdf);
  ASSERT_GT(pages.size(), 1u) << "the PDF of 100 records has one page";
  const auto has_head = [](const std::string& page) {
    std::size_t at = 0;
    for (const char* caption :
         {"Title", "Actors", "Release Year", "Format", "Rating", "Value", "Amount"}) {
      at = page.find(caption, at);
      if (at == std::string::npos) return false;
    }
    return page.find("Actors") < page.find("$1.00");
  };
  int rows = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    EXPECT_TRUE(has_head(pages[p])) << pages[p];
    // Every row whole on one page: its Title and, on the same line, its amount.
    std::size_t start = 0;
    while (start < pages[p].size()) {
      const std::size_t end = std::min(pages[p].find('\n', start), pages[p].size());
      const std::string line = pages[p].substr(start, end - start);
      if (line.find("Title ") != std::string::npos && line.find("$1.00") != std::string::npos) {
        ++rows;
      }
      start = end + 1;
    }
  }
  EXPECT_EQ(rows, 100);
  // The header on the first page, the totals once, after the last record.
  EXPECT_NE(pages.front().find("Video Collection"), std::string::npos);
  EXPECT_NE(pages.front().find("Date printed: 12-23-2026"), std::string::npos);
  EXPECT_NE(pages.front().find("Filename: F.DAT"), std::string::npos);
  EXPECT_NE(pages.back().find("Total Records: 100"), std::string::npos) << pages.back();
  EXPECT_NE(pages.back().find("$100.00"), std::string::npos);
  for (std::size_t p = 0; p + 1 < pages.size(); ++p) {
    EXPECT_EQ(pages[p].find("Total Records"), std::string::npos) << "page " << p + 1;
  }
}

TEST(CataloguePageInABrowser, APrintedPageHoldsFortyRowsAtLeastAndBreaksNoWord) {
  SKIP_WITHOUT_BROWSER();
  const std::string why = testing::WhyNoPdfReader();
  if (!why.empty()) GTEST_SKIP() << "not printed in a browser: " << why;
  TempWorkDir dir;
  const char* formats[] = {"LaserDisc", "Blu-ray", "VHS", "DVD"};
  std::vector<ItemRecord> records;
  constexpr int kRecords = 1200;
  for (int n = 0; n < kRecords; ++n) {
    records.push_back(
        MakeRecord({"The Film Number " + std::to_string(n), "Someone Famous",
                    std::to_string(1950 + n % 70), formats[n % 4], "PG-13", "12.50"}));
  }
  testing::WriteDataFile("F.DAT", records);
  WritePage({"report", "--format", "html", "F.DAT"}, "page.html");
  const fs::path pdf = dir.path() / "page.pdf";
  const ProgramRun run = RunChromium(testing::FileUrl("page.html"),
                                     {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()});
  ASSERT_FALSE(run.timed_out) << run.err;
  ASSERT_EQ(run.status, 0) << run.err;
  const int pages = PdfPageCount(pdf);
  ASSERT_GT(pages, 1);
  EXPECT_LE(pages, kRecords / 40) << "fewer than 40 rows a page";
  const std::vector<std::string> texts = testing::PdfPages(pdf);
  int laserdiscs = 0;
  for (const std::string& text : texts) {
    for (std::size_t at = text.find("LaserDis"); at != std::string::npos;
         at = text.find("LaserDis", at + 1)) {
      EXPECT_EQ(text.compare(at, 9, "LaserDisc"), 0)
          << "a word broken inside: " << text.substr(at, 20);
      ++laserdiscs;
    }
  }
  EXPECT_EQ(laserdiscs, kRecords / 4);
}

TEST(CataloguePageInABrowser, APageOf32000RecordsPrintsWhole) {
  SKIP_WITHOUT_BROWSER();
  const std::string why = testing::WhyNoPdfReader();
  if (!why.empty()) GTEST_SKIP() << "not printed in a browser: " << why;
  TempWorkDir dir;
  const char* formats[] = {"LaserDisc", "Blu-ray", "VHS", "DVD"};
  constexpr int kRecords = 32000;
  std::vector<ItemRecord> records;
  for (int n = 0; n < kRecords; ++n) {
    records.push_back(
        MakeRecord({"Film " + std::to_string(n), "Someone Famous", std::to_string(1950 + n % 70),
                    formats[n % 4], "PG-13", "12.50"}));
  }
  testing::WriteDataFile("F.DAT", records);
  WritePage({"report", "--format", "html", "F.DAT"}, "page.html");
  std::string not_started;
  const auto browser = testing::DevToolsPage::Start(1280, 900, not_started);
  ASSERT_NE(browser, nullptr) << not_started;
  ASSERT_EQ(browser->Open(testing::FileUrl("page.html"), std::chrono::seconds(60)).failure, "");
  // Printed as for a printer, without the PDF's tags for screen readers: those cost
  // Chromium three times the rest on so long a table (bench/catalogue_page.sh measures both;
  // the print of 1200 records above is tagged).
  const fs::path pdf = dir.path() / "page.pdf";
  const testing::DevToolsAnswer printed =
      browser->PrintToPdf(pdf, testing::Paper::kA4, false, std::chrono::seconds(150));
  ASSERT_EQ(printed.failure, "");
  EXPECT_EQ(browser->Errors(), std::vector<std::string>{});

  const std::vector<testing::PrintedPage> pages = testing::PrintedPages(pdf);
  ASSERT_EQ(static_cast<int>(pages.size()), PdfPageCount(pdf));
  ASSERT_GT(pages.size(), 1u);
  int rows = 0;
  std::set<long> format_columns;  // where the Formats of the rows begin, on every page
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const testing::PrintedPage& page = pages[p];
    // The head on every page, above the rows, each caption where it is on the first page.
    ASSERT_GE(page.head_top, 0) << "no head";
    for (const char* caption :
         {"Title", "Actors", "Release", "Format", "Rating", "Value", "Amount"}) {
      ASSERT_EQ(page.head.count(caption), 1u) << caption;
      EXPECT_NEAR(page.head.at(caption), pages[0].head.at(caption), 0.5) << caption;
    }
    int films = 0;
    int amounts = 0;
    for (const testing::PdfWord& word : page.words) {
      if (word.text == "Film") {
        ++films;
        EXPECT_GT(word.top, page.head_top);
      }
      if (word.text == "$12.50") ++amounts;
      if (word.text.rfind("LaserDis", 0) == 0 || word.text == "c") {
        EXPECT_EQ(word.text, "LaserDisc") << "a word broken inside";
      }
      for (const char* format : formats) {
        if (word.text == format) format_columns.insert(std::lround(word.left));
      }
    }
    // Each row whole on its page (its Title and its amount), 40 rows at least but on the last.
    EXPECT_EQ(films, amounts);
    if (p + 1 < pages.size()) {
      EXPECT_GE(films, 40);
    }
    rows += films;
  }
  EXPECT_EQ(rows, kRecords);
  EXPECT_EQ(format_columns.size(), 1u) << "the Format column moves from page to page";
}

TEST(CataloguePageInABrowser, AChartTooLongForAPageGoesOnBetweenTwoBarsWithItsHead) {
  SKIP_WITHOUT_BROWSER();
  const std::string why = testing::WhyNoPdfReader();
  if (!why.empty()) GTEST_SKIP() << "not printed in a browser: " << why;
  TempWorkDir dir;
  // 50 Titles, each its own group: a chart of 50 bars, longer than the rest of the first
  // page. The chart cuts each Title short ("07 A film with a lo…"), so its rows are the lines
  // with a word that ends in an ellipsis.
  constexpr int kGroups = 50;
  std::vector<ItemRecord> records;
  for (int n = 1; n <= kGroups; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    records.push_back(MakeRecord({number + " A film with a long title", "", "", "", "", number}));
  }
  testing::WriteDataFile("F.DAT", records);
  WritePage({"report", "--format", "html", "--summary-by", "Title", "F.DAT"}, "page.html");
  std::string not_started;
  const auto browser = testing::DevToolsPage::Start(1280, 900, not_started);
  ASSERT_NE(browser, nullptr) << not_started;
  ASSERT_EQ(browser->Open(testing::FileUrl("page.html"), std::chrono::seconds(30)).failure, "");
  for (const testing::Paper paper : {testing::Paper::kA4, testing::Paper::kLetter}) {
    SCOPED_TRACE(paper == testing::Paper::kA4 ? "A4" : "Letter");
    const fs::path pdf = dir.path() / "page.pdf";
    ASSERT_EQ(browser->PrintToPdf(pdf, paper, false, std::chrono::seconds(60)).failure, "");
    std::set<std::string> bars;  // the numbers of the groups whose bars were printed
    std::set<long> head_places;  // where the chart's caption "Records" stands on each page
    int pages_with_bars = 0;
    for (const testing::PrintedPage& page : testing::PrintedPages(pdf)) {
      double first_bar = -1;
      for (const testing::PdfWord& label : page.words) {
        if (label.text.size() < 3 || label.text.compare(label.text.size() - 3, 3, "\xE2\x80\xA6")) {
          continue;
        }
        if (first_bar < 0) first_bar = label.top;
        // The whole bar on this page: its number and its amount on the line of its label.
        std::string number;
        std::string amount;
        for (const testing::PdfWord& word : page.words) {
          if (std::abs(word.top - label.top) > 1) continue;
          if (word.left < label.left && number.empty()) number = word.text;
          if (word.text.rfind('$', 0) == 0) amount = word.text;
        }
        EXPECT_TRUE(bars.insert(number).second) << "the bar of " << number << " printed twice";
        EXPECT_EQ(amount, "$" + std::to_string(std::stoi(number)) + ".00") << number;
      }
      if (first_bar < 0) continue;
      ++pages_with_bars;
      // The chart's head: its captions on the line above its first bar on this page.
      double head_left = -1;
      for (const testing::PdfWord& word : page.words) {
        if (word.text == "Records" && word.top < first_bar && first_bar - word.top < 25) {
          head_left = word.left;
        }
      }
      EXPECT_GE(head_left, 0) << "no head above the bars of page " << page.words.front().page + 1;
      if (head_left >= 0) head_places.insert(std::lround(head_left));
    }
    EXPECT_EQ(bars.size(), static_cast<std::size_t>(kGroups));
    EXPECT_GE(pages_with_bars, 2) << "the chart did not go on to another page";
    EXPECT_EQ(head_places.size(), 1u);
  }
}

/// The page of a small collection with its summaries, fields as long as they may be and
/// words longer than a narrow column, opened in a browser `width` px wide.
std::unique_ptr<testing::DevToolsPage> OpenSummaryPage(int width) {
  std::vector<ItemRecord> records = ViewsCollection();
  records.push_back(
      MakeRecord({std::string(60, 'W'), "Someone with a very long name, and another one", "1999",
                  "LaserDisc", "PG-13", "1234567"}));
  testing::WriteDataFile("F.DAT", records);
  WritePage({"report", "--format", "html", "--summary", "--sort", "Title", "F.DAT"}, "page.html");
  std::string not_started;
  auto browser = testing::DevToolsPage::Start(width, 800, not_started);
  EXPECT_NE(browser, nullptr) << not_started;
  if (browser == nullptr) return nullptr;
  const std::string failure =
      browser->Open(testing::FileUrl("page.html"), std::chrono::seconds(30)).failure;
  EXPECT_EQ(failure, "");
  return failure.empty() ? std::move(browser) : nullptr;
}

TEST(CataloguePageInABrowser, AtEitherWidthEveryFieldReads) {
  SKIP_WITHOUT_BROWSER();
  for (const int width : {1280, 375}) {
    SCOPED_TRACE(std::to_string(width) + " px wide");
    TempWorkDir dir;
    const auto browser = OpenSummaryPage(width);
    ASSERT_NE(browser, nullptr);
    const testing::DevToolsAnswer unreadable =
        browser->Evaluate(testing::kUnreadableParts, std::chrono::seconds(30));
    ASSERT_EQ(unreadable.failure, "");
    EXPECT_EQ(unreadable.value, nlohmann::json::array()) << unreadable.value.dump(1);
    EXPECT_EQ(browser->Errors(), std::vector<std::string>{});
  }
}

TEST(CataloguePageInABrowser, AtEitherWidthAxeFindsNothing) {
  SKIP_WITHOUT_BROWSER();
  std::string why;
  const std::string axe = testing::AxeSource(why);
  if (axe.empty()) GTEST_SKIP() << "not checked by axe-core: " << why;
  for (const int width : {1280, 375}) {
    SCOPED_TRACE(std::to_string(width) + " px wide");
    TempWorkDir dir;
    const auto browser = OpenSummaryPage(width);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->Evaluate(axe + "\n;true", std::chrono::seconds(30)).failure, "");
    const testing::DevToolsAnswer violations =
        browser->Evaluate(testing::kAxeViolations, std::chrono::seconds(60));
    ASSERT_EQ(violations.failure, "");
    EXPECT_EQ(violations.value, nlohmann::json::array()) << violations.value.dump(1);
  }
}

}  // namespace
}  // namespace reelbox
