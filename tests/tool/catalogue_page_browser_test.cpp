// The catalogue's web page in a real browser (headless Chromium): the rows it shows, their
// order after #sort=... in the address and after clicks on the column heads, that its
// script ran through without an error and that no field ran as markup; every field readable
// and axe-core content at 1280 and at 375 px.
#include <gtest/gtest.h>

#include <chrono>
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

using testing::MakeRecord;
using testing::PdfPageCount;
using testing::ProgramRun;
using testing::RunChromium;
using testing::RunInProcess;
using testing::TempWorkDir;
using testing::ToolOutcome;
using testing::ViewsCollection;
using testing::WritePage;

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
