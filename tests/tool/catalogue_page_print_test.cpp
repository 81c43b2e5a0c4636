// The catalogue's web page printed by a real browser (headless Chromium): the PDF it prints,
// page by page with the head of the table on each, a page of 32000 records too, and a long
// chart going on between two bars.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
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
using testing::TempWorkDir;
using testing::WritePage;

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

}  // namespace
}  // namespace reelbox
