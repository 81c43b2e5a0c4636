// The catalogue's web page in a real browser (headless Chromium): the rows it shows, their
// order after #sort=... in the address and after clicks on the column heads, that its
// script ran through without an error and that no field ran as markup, and the PDF it
// prints, page by page with the head of the table on each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "tool/headless_browser.hpp"
#include "tool/sha256.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::MakeRecord;
using testing::ProgramRun;
using testing::RunChromium;
using testing::RunInProcess;
using testing::TempWorkDir;
using testing::ToolOutcome;
using testing::ViewsCollection;

#define SKIP_WITHOUT_BROWSER()                                         \
  do {                                                                 \
    const std::string why = testing::WhyNoBrowser();                   \
    if (!why.empty()) GTEST_SKIP() << "not run in a browser: " << why; \
  } while (false)

/// Writes the page of a data file into `page`, with `extra` (the body of a script of the
/// test) after it, that script's hash added to the page's policy so that it may run.
void WritePage(const std::vector<std::string>& args, const fs::path& page,
               const std::string& extra = "") {
  const ToolOutcome r = RunInProcess(args);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string html = r.out;
  if (!extra.empty()) {
    const std::size_t policy = html.find("script-src ");
    ASSERT_NE(policy, std::string::npos);
    html.insert(policy + 11, "'sha256-" + tool::Sha256Base64(extra) + "' ");
    html += "<script>" + extra + "</script>\n";
  }
  std::ofstream(page, std::ios::binary | std::ios::trunc) << html;
}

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

/// The number of pages of a PDF, as poppler's pdfinfo tells it; 0 when it cannot.
int PdfPageCount(const fs::path& pdf) {
  const ProgramRun run = testing::RunLimited({"pdfinfo", pdf.string()}, std::chrono::seconds(30));
  const std::size_t at = run.out.find("Pages:");
  return at == std::string::npos ? 0 : std::stoi(run.out.substr(at + 6));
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

}  // namespace
}  // namespace reelbox
