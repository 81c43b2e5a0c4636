#include "reports/catalogue.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "reports/print_database.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"

namespace reelbox {
namespace {

using testing::MakeRecord;

CatalogueHeading Heading() {
  return {"Video Collection",
          "12-23-2026",
          "VIDEO1.DAT",
          {"", "Title", "Actors", "Release Year", "Format", "Rating", "Value"}};
}

/// The catalogue of `records`, slot after slot, as a byte stream gives it.
std::string StreamOf(const std::vector<ItemRecord>& records, CatalogueEnd* end = nullptr) {
  std::ostringstream bytes;
  CatalogueStream out(bytes);
  const CatalogueEnd result = WriteCatalogue(
      Heading(), static_cast<int>(records.size()),
      [&records](int k) -> const ItemRecord& {
        return records.at(static_cast<std::size_t>(k - 1));
      },
      out);
  if (end) *end = result;
  return bytes.str();
}

/// The last printed line before the eject.
std::string TotalsLine(const std::string& catalogue) {
  const std::size_t end = catalogue.rfind("\r\n");
  const std::size_t start = catalogue.rfind("\r\n", end - 1) + 2;
  return catalogue.substr(start, end - start);
}

TEST(Catalogue, StreamGivesTheBytesThePrinterGets) {
  std::vector<ItemRecord> records;
  for (int k = 1; k <= 16; ++k) {
    records.push_back(k % 5 == 0 ? testing::RemovedRecord()
                                 : MakeRecord({"Title " + std::to_string(k), "J\x81rgen \xFE",
                                               "1981", "VHS", "PG", std::to_string(k) + ".25"}));
  }
  testing::ProgramHarness p;
  testing::WriteDataFile("VIDEO1.DAT", records);
  p.terminal().Type("yy");  // the printer is ready; the first page is done
  p.EnterActivity("PRINT ");
  PrintDatabase(p.console(), p.state, p.file);
  ASSERT_EQ(p.h.printer.Jobs().size(), 1u);

  CatalogueEnd end = CatalogueEnd::kStopped;
  const std::string streamed = StreamOf(records, &end);
  EXPECT_EQ(end, CatalogueEnd::kComplete);
  EXPECT_EQ(streamed, p.h.printer.Jobs()[0]);
  EXPECT_NE(streamed.find("J\xC3\xBCrgen \xE2\x96\xA0"),
            std::string::npos);  // code page 437 as UTF-8
}

TEST(Catalogue, StopsWhenTheNextPageIsRefused) {
  class Refusing : public CatalogueOutput {
   public:
    void Write(std::string_view text) override { text_ += text; }
    void WriteLine(std::string_view text) override { text_ += std::string(text) + "\n"; }
    void NextZone() override { text_ += "|"; }
    bool PageDone() override {
      ++pages_;
      return false;
    }
    std::string text_;
    int pages_ = 0;
  };
  std::vector<ItemRecord> records;
  for (int k = 1; k <= 8; ++k)
    records.push_back(MakeRecord({"Title " + std::to_string(k), "", "", "", "", ""}));
  const auto record_at = [&records](int k) -> const ItemRecord& {
    return records.at(static_cast<std::size_t>(k - 1));
  };
  Refusing out;
  EXPECT_EQ(WriteCatalogue(Heading(), 8, record_at, out), CatalogueEnd::kStopped);
  EXPECT_EQ(out.pages_, 1);
  EXPECT_EQ(out.text_.back(), '\f');
  EXPECT_EQ(out.text_.find("Title 8"), std::string::npos);
}

TEST(Catalogue, TotalOfTheSixthFields) {
  struct Case {
    const char* name;
    std::vector<std::string> values;
    const char* total;
  };
  const Case cases[] = {
      {"blanks, hexadecimal and octal", {" 1 2", "&H10", "&O17", "&7"}, " 50 "},
      {"a negative total", {"-20", "7.5"}, "-12.5 "},
      {"below one", {".25", ".25"}, " .5 "},
      {"single precision keeps seven digits", {"1234567", ".89"}, " 1234568 "},
      {"an amount beyond single precision", {"1", "1E39"}, " Overflow "},
      {"huge amounts of both signs are no number", {"1E39", "-1E39"}, " Overflow "},
      {"a sum that leaves the range", {"3E38", "3E38"}, " Overflow "},
      {"an overflowed total stays overflowed", {"-1D400", "5"}, " Overflow "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ItemRecord> records;
    for (const std::string& value : c.values)
      records.push_back(MakeRecord({"T", "", "", "", "", value}));
    const std::string count = std::to_string(c.values.size());
    EXPECT_EQ(TotalsLine(StreamOf(records)),
              "  Total Records:  " + count + " " + std::string(8, ' ') + " Total Value:" + c.total);
  }
}

}  // namespace
}  // namespace reelbox
