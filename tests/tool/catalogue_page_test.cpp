// The catalogue as a web page (report --format html): the whole page of a small collection
// against its golden copy, every field escaped, nothing asked of the network, and the
// options as the text report takes them.
#include "tool/catalogue_page.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "tool/record_view.hpp"
#include "tool/script_hash.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::MakeRecord;
using testing::RunInProcess;
using testing::TempWorkDir;
using testing::ToolOutcome;

const fs::path kGoldenDirectory = fs::path(__FILE__).parent_path() / "golden";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

/// A small collection with what a page must get right: a removed slot, a letter of code
/// page 437, a control byte's glyph, HTML's own characters, leading blanks, Values that
/// count as 1 and 0, a group whose Values add up below zero and a total in exponent form.
std::vector<ItemRecord> Fixture() {
  return {
      MakeRecord({"Star Wars", "Mark Hamill", "1977", "VHS", "PG", "19.95"}),
      MakeRecord({"Das Boot", "J\x81rgen Prochnow", "1981", "DVD", "R", "1,200"}),
      testing::RemovedRecord(),
      MakeRecord({"Chapter \x15 2 & <more>", "  two blanks first", "c. 1996", "dvd", "", "$5"}),
      MakeRecord({"Big", "", "", "Blu-ray", "PG", "9999999"}),
      MakeRecord({"Short", "", "1977", "vhs", "R", "-25.5"}),
  };
}

TEST(CataloguePage, TheWholePageOfASmallCollection) {
  struct Case {
    const char* golden;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"report_page.html", {}},
      {"report_page_summary.html", {"--summary", "--sort", "value"}},
  };
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT", Fixture());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<std::string> args = {"report", "--format", "html", "--date", "12-23-2026"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("VIDEO1.DAT");
    const ToolOutcome r = RunInProcess(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const fs::path golden = kGoldenDirectory / c.golden;
    if (std::getenv("REELBOX_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(golden, std::ios::binary | std::ios::trunc) << r.out;
    }
    const std::string expected = ReadText(golden);
    ASSERT_FALSE(expected.empty()) << golden;
    if (r.out != expected) {
      // Kept for the reader, in a directory of its own that no other run writes into.
      std::string kept = (fs::temp_directory_path() / "reelbox-page-XXXXXX").string();
      ASSERT_NE(::mkdtemp(kept.data()), nullptr);
      const fs::path actual = fs::path(kept) / c.golden;
      std::ofstream(actual, std::ios::binary | std::ios::trunc) << r.out;
      ADD_FAILURE() << "the page differs from " << golden << "; it is in " << actual
                    << " (REELBOX_UPDATE_GOLDEN=1 writes it as the golden copy)";
    }
  }
}

TEST(CataloguePage, EveryFieldIsShownAsText) {
  struct Case {
    const char* text;     // in every field of a record, and in the file's name
    const char* escaped;  // as the page writes it
  };
  const Case cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"'><svg onload=alert(1)>", "&#39;&gt;&lt;svg onload=alert(1)&gt;"},
      {"</td></tr></table></script>", "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;/script&gt;"},
      {"Tom & Jerry &amp; &#60;", "Tom &amp; Jerry &amp;amp; &amp;#60;"},
      {"a < b > c", "a &lt; b &gt; c"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"<!-- -->", "&lt;!-- --&gt;"},
      {"]]><![CDATA[", "]]&gt;&lt;![CDATA["},
      // Control bytes as their glyphs: a bell, an escape, a form feed, a delete.
      {"\x07\x1b[31m\x0c\x7f", "\xE2\x80\xA2\xE2\x86\x90[31m\xE2\x99\x80\xE2\x8C\x82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempWorkDir dir;
    const std::string name = std::string(c.text).find('/') == std::string::npos
                                 ? std::string(c.text)
                                 : std::string("F.DAT");
    testing::WriteDataFile(name, {MakeRecord({c.text, c.text, c.text, c.text, c.text, c.text})});
    const ToolOutcome r =
        RunInProcess({"report", "--format", "html", "--date", "12-23-2026", "--summary", name});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& page = r.out;
    // Six cells, and the group in each of three summaries.
    EXPECT_EQ(Occurrences(page, "<td>" + std::string(c.escaped) + "</td>"), 6u + 3u) << page;
    if (name != "F.DAT") {
      EXPECT_NE(page.find("<title>Video Collection: " + std::string(c.escaped) + "</title>"),
                std::string::npos);
      EXPECT_NE(page.find("<span class=\"file\">" + std::string(c.escaped) + "</span>"),
                std::string::npos);
    }
    if (std::string(c.escaped) != c.text) {
      EXPECT_EQ(page.find(c.text), std::string::npos) << "the text stands in the page unescaped";
    }
    // Without the texts (and the labels of the charts, which may be cut short), the page's
    // own markup: only its own script, and nothing that refers to anything else or runs on
    // an event.
    std::string markup = page;
    for (std::size_t at = markup.find(c.escaped); at != std::string::npos;
         at = markup.find(c.escaped, at)) {
      markup.erase(at, std::string(c.escaped).size());
    }
    for (std::size_t end = markup.find("</text>"); end != std::string::npos;
         end = markup.find("</text>", end + 1)) {
      const std::size_t start = markup.rfind('>', end) + 1;
      markup.erase(start, end - start);
      end = start;
    }
    EXPECT_EQ(Occurrences(markup, "<script"), 1u);
    EXPECT_EQ(Occurrences(markup, "</script"), 1u);
    for (const char* part : {"<img", " href=", " src=", "onerror", "onload", "javascript:"}) {
      EXPECT_EQ(markup.find(part), std::string::npos) << part;
    }
  }
}

TEST(CataloguePage, TheHashThatNamesItsScript) {
  // SHA-256 as the standard's examples and openssl give it, in base64.
  struct Case {
    std::string text;
    const char* hash;
  };
  const Case cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {std::string(55, 'a'), "n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg="},  // one block
      {std::string(1000, 'x'), "RPg1RJSlugO6F5Ko0+nFNMR6kYGYD956P0SwbvKufH8="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(tool::Sha256Base64(c.text), c.hash);
  }
}

TEST(CataloguePage, ASummaryOfMoreThanFiftyGroupsIsATableAndSaysSo) {
  TempWorkDir dir;
  std::vector<ItemRecord> records;
  for (int n = 1; n <= 51; ++n)
    records.push_back(MakeRecord({"T" + std::to_string(n), "", "", "", "", "1"}));
  testing::WriteDataFile("F.DAT", records);
  const ToolOutcome many =
      RunInProcess({"report", "--format=html", "--summary-by", "Title", "F.DAT"});
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(Occurrences(many.out, "<svg"), 0u);
  EXPECT_EQ(Occurrences(many.out, "class=\"chart\""), 0u);
  EXPECT_NE(many.out.find("51 groups: more than 50, too many to chart; the table holds them all."),
            std::string::npos);
  EXPECT_EQ(Occurrences(many.out, "<td class=\"number\">1</td>"), 51u);
  records.pop_back();
  testing::WriteDataFile("F.DAT", records);
  const ToolOutcome fifty =
      RunInProcess({"report", "--format=html", "--summary-by", "Title", "F.DAT"});
  // One chart: its head and a row for each of the 50 groups.
  EXPECT_EQ(Occurrences(fifty.out, "class=\"chart\""), 1u);
  EXPECT_EQ(Occurrences(fifty.out, "<svg"), 51u);
  EXPECT_EQ(fifty.out.find("too many to chart"), std::string::npos);
}

TEST(CataloguePage, AsksNothingOfTheNetwork) {
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", Fixture());
  const ToolOutcome r = RunInProcess({"report", "--format=html", "--summary", "F.DAT"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string& page = r.out;
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u);
  // The policy forbids every request; only the inline style sheet and the page's one
  // script, named by its hash, run.
  const std::size_t script = page.find("<script>") + 8;
  ASSERT_EQ(Occurrences(page, "<script>"), 1u);
  const std::string hash =
      tool::Sha256Base64(page.substr(script, page.find("</script>", script) - script));
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none'; style-src 'unsafe-inline'; script-src 'sha256-" +
                      hash + "'; base-uri 'none'; form-action 'none'\">"),
            std::string::npos);
  EXPECT_EQ(Occurrences(page, "unsafe-inline"), 1u);  // for the style sheet only
  // The only address in it is the name of the namespace of its charts.
  EXPECT_EQ(Occurrences(page, "://"), Occurrences(page, "xmlns=\"http://www.w3.org/2000/svg\""));
  for (const char* reference : {" src=", " href=", "url(", "@import", "<link", "<iframe"}) {
    EXPECT_EQ(page.find(reference), std::string::npos) << reference;
  }
}

TEST(CataloguePage, TheViewsAndTheSummaryOfTheTextReport) {
  TempWorkDir dir;
  testing::WriteDataFile("F.DAT", Fixture());
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> rows;  // the slot of each row, in order
    std::string total;              // the foot's totals
    std::size_t summaries = 0;      // tables of a summary above the records
  };
  const Case cases[] = {
      {{}, {"1", "2", "4", "5", "6"}, "Total Records: 5"},
      {{"--sort", "Title"}, {"5", "4", "2", "6", "1"}, "Total Records: 5"},
      {{"--sort", "release-year"}, {"1", "6", "2", "5", "4"}, "Total Records: 5"},
      {{"--where", "Format=dvd"},
       {"2", "4"},
       "Total Records: 2</th><td>Total Value as printed: 1</td>"},
      {{"--where", "Format=dvd", "--sort", "Value"}, {"4", "2"}, "Total Records: 2"},
      // The page keeps the records beside a summary, and so takes --sort with it.
      {{"--summary", "--sort", "Title"}, {"5", "4", "2", "6", "1"}, "Total Records: 5", 3},
      {{"--where", "any=boot", "--summary-by", "Format"},
       {"2"},
       "Total Records: 1</th><td>Total Value as printed: 1</td><td class=\"amount\">Total "
       "Amount: $1.00</td>",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"report", "--format", "html"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("F.DAT");
    const ToolOutcome r = RunInProcess(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rows;
    for (std::size_t at = r.out.find("<tr data-k=\""); at != std::string::npos;
         at = r.out.find("<tr data-k=\"", at + 1)) {
      const std::size_t start = at + 12;
      rows.push_back(r.out.substr(start, r.out.find(' ', start) - start));
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_NE(r.out.find(c.total), std::string::npos);
    EXPECT_EQ(Occurrences(r.out, "<section class=\"summary\">"), c.summaries);
  }
  // The text report still refuses --sort beside a summary, which has no records to order.
  EXPECT_EQ(RunInProcess({"report", "--summary", "--sort", "Title", "F.DAT"}).status, 2);
  const ToolOutcome wrong = RunInProcess({"report", "--format", "pdf", "F.DAT"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.rfind("reelbox-data report: the format is text or html\n", 0), 0u)
      << wrong.err;
  EXPECT_EQ(RunInProcess({"report", "--format", "text", "--date", "12-23-2026", "F.DAT"}).out,
            RunInProcess({"report", "--date", "12-23-2026", "F.DAT"}).out);
}

TEST(CataloguePage, ThePlacesOfTheRecordsInEachOrder) {
  // Each record's place in the order of --sort, ties sharing one, so that the page's script
  // sorts by numbers alone.
  const std::vector<tool::NumberedRecord> records = {
      {1, MakeRecord({"b", "", "1977", "VHS", "", "19.95"})},
      {2, MakeRecord({"A", "", "984", "dvd", "", "1,200"})},
      {3, MakeRecord({"a", "", "c. 1996", "DVD", "", "$5"})},
      {5, MakeRecord({"  C", "", "", "vhs", "", "-3"})},
  };
  struct Case {
    int field;
    std::vector<std::int64_t> places;
  };
  const Case cases[] = {
      {1, {1, 0, 0, 2}},  // letters in any case, leading blanks left out
      {3, {1, 0, 3, 2}},  // numbers first, then the texts, the blank first
      {4, {1, 0, 0, 1}},
      {6, {3, 2, 1, 0}},  // by the amount rule: 1,200 is 1, $5 is 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(tool::SortPlaces(records, c.field), c.places);
  }
}

}  // namespace
}  // namespace reelbox
