// The duplicates step of reelbox-data import: records alike by Title and Release Year have
// one hash, a hash that matches is checked against the text, the file's first slot of a key
// names it, and only records whose hash another shares are named.
#include "tool/import_duplicates.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "tool/csv_records.hpp"
#include "tool/tool_fixtures.hpp"

namespace reelbox {
namespace {

using testing::Fields;
using testing::MakeRecord;

TEST(ImportDuplicates, RecordsAlikeByTitleAndYearHaveOneHashAndOthersDiffer) {
  const struct {
    const char* what;
    Fields one;
    Fields other;
    bool alike;
  } cases[] = {
      {"letters in either case",
       {"Star Wars", "", "1977", "", "", ""},
       {"STAR wars", "Mark Hamill", "1977", "DVD", "PG", "9"},
       true},
      {"blanks around the texts",
       {"  Heat ", "", " 1995", "", "", ""},
       {"Heat", "", "1995  ", "", "", ""},
       true},
      {"no Release Year in either",
       {"Alien", "", "", "", "", ""},
       {"alien", "", "", "VHS", "", ""},
       true},
      {"another year",
       {"Star Wars", "", "1977", "", "", ""},
       {"Star Wars", "", "1997", "", "", ""},
       false},
      {"a blank inside the title",
       {"StarWars", "", "1977", "", "", ""},
       {"Star Wars", "", "1977", "", "", ""},
       false},
      {"a letter moved from the title into the year",
       {"Heat", "", "X1995", "", "", ""},
       {"HeatX", "", "1995", "", "", ""},
       false},
      {"letters above z keep their case",
       {"\x81"
        "ber",
        "", "", "", "", ""},
       {"\x9A"
        "ber",
        "", "", "", "", ""},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ItemRecord one = MakeRecord(c.one);
    const ItemRecord other = MakeRecord(c.other);
    EXPECT_EQ(tool::SameTitleAndYear(one, other), c.alike);
    EXPECT_EQ(tool::TitleYearHash(one) == tool::TitleYearHash(other), c.alike);
  }
}

TEST(ImportDuplicates, SharedHashesAreThoseOfTheFileOrOfTwoRecordsOfTheImport) {
  const struct {
    const char* what;
    std::vector<tool::HeldHash> held;
    std::vector<std::uint64_t> taken;
    std::vector<std::uint64_t> shared;
  } cases[] = {
      {"none shared", {{1, 1}, {2, 2}}, {3, 4, 5}, {}},
      {"one in the file", {{9, 1}, {4, 2}}, {3, 4, 5}, {4}},
      {"twice in the import", {}, {7, 3, 7, 7, 2}, {7}},
      {"twice in the file only", {{5, 1}, {5, 2}}, {6}, {}},
      {"both, sorted", {{8, 3}}, {8, 2, 1, 2}, {2, 8}},
      {"an empty import", {{1, 1}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tool::SharedHashes(c.held, c.taken), c.shared);
  }
}

/// A data file in memory, its slots numbered from 1, with the slots read again counted.
struct SlotsInMemory {
  std::vector<ItemRecord> slots;
  int read_again = 0;

  tool::HeldTitles Titles() {
    return tool::HeldTitles(
        static_cast<std::int64_t>(slots.size()), "F.DAT",
        [this](std::int64_t k, ItemRecord& record) {
          record = slots[static_cast<std::size_t>(k - 1)];
        },
        [this](std::int64_t k, ItemRecord& record) {
          ++read_again;
          record = slots[static_cast<std::size_t>(k - 1)];
        });
  }
};

TEST(ImportDuplicates, TheFileNamesItsFirstSlotOfAKeyAndAHashAloneNamesNone) {
  SlotsInMemory file{{MakeRecord({"Heat", "", "1995", "", "", ""}), testing::RemovedRecord(),
                      MakeRecord({"Alien", "", "1979", "", "", ""}),
                      MakeRecord({"ALIEN", "", "1979", "DVD", "", ""})}};
  const tool::HeldTitles held = file.Titles();
  EXPECT_EQ(held.Hashes().size(), 3u) << "the removed slot holds no record";
  const ItemRecord alien = MakeRecord({"alien ", "Sigourney Weaver", "1979", "", "", ""});
  EXPECT_EQ(held.Holder(alien, tool::TitleYearHash(alien)), "slot 3 of F.DAT");
  // A record whose hash were that of Heat's without its text: the text tells them apart.
  const ItemRecord brazil = MakeRecord({"Brazil", "", "1985", "", "", ""});
  const std::uint64_t heat = tool::TitleYearHash(MakeRecord({"HEAT", "", "1995", "", "", ""}));
  file.read_again = 0;
  EXPECT_EQ(held.Holder(brazil, heat), "");
  EXPECT_EQ(file.read_again, 1) << "the slot of the hash is read again to compare the texts";
  EXPECT_EQ(held.Holder(brazil, tool::TitleYearHash(brazil)), "");
}

TEST(ImportDuplicates, EachIsNamedAgainstTheFileOrTheImportBeforeItAndLeftOutWhenAsked) {
  testing::TempWorkDir dir;
  const std::string rows =
      "Title,Release Year\nBrazil,1985\nstar wars,1977\nAlien,1979\nHeat,1995\n ALIEN,1979\n"
      "Star Wars,1977\n";
  const struct {
    const char* what;
    std::string csv;
    std::vector<ItemRecord> slots;
    bool skip;
    std::string told;
    std::vector<bool> left_out;
    std::int64_t named;
    std::int64_t kept;
  } cases[] = {
      {"none alike",
       "Title,Release Year\nBrazil,1985\nBrazil,1986\n",
       {MakeRecord({"Brazil", "", "1984", "", "", ""})},
       true,
       "",
       {false, false},
       0,
       2},
      {"alike within the import",
       rows,
       {MakeRecord({"Metropolis", "", "1927", "", "", ""})},
       false,
       "new.csv:6: a duplicate of new.csv:4: \"ALIEN\" (1979), added all the same "
       "(--skip-duplicates leaves it out)\n"
       "new.csv:7: a duplicate of new.csv:3: \"Star Wars\" (1977), added all the same "
       "(--skip-duplicates leaves it out)\n",
       {false, false, false, false, false, false},
       2,
       6},
      {"held by the file, left out",
       rows,
       {testing::RemovedRecord(), MakeRecord({"STAR WARS", "", " 1977", "", "", ""})},
       true,
       "new.csv:3: a duplicate of slot 2 of F.DAT: \"star wars\" (1977), left out\n"
       "new.csv:6: a duplicate of new.csv:4: \"ALIEN\" (1979), left out\n"
       "new.csv:7: a duplicate of slot 2 of F.DAT: \"Star Wars\" (1977), left out\n",
       {false, true, false, false, true, true},
       3,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteText("new.csv", c.csv);
    tool::CsvRecords reader("new.csv", tool::CsvOptions{});
    std::vector<std::string> refusals;
    std::ostringstream notes;
    const tool::ColumnMap map = tool::MapColumns(reader, {}, refusals, notes);
    ASSERT_TRUE(refusals.empty());
    std::vector<std::uint64_t> taken;
    tool::ReadMapAndCheck(
        reader, map, {},
        [&](const ItemRecord& record, const std::string&) {
          taken.push_back(tool::TitleYearHash(record));
        },
        [](const std::string& problem) { ADD_FAILURE() << problem; });
    SlotsInMemory file{c.slots};
    std::string told;
    const tool::Duplicates found =
        tool::FindDuplicates(reader, map, {}, taken, file.Titles(), c.skip,
                             [&](const std::string& line) { told += line + "\n"; });
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(found.left_out, c.left_out);
    EXPECT_EQ(found.named, c.named);
    EXPECT_EQ(found.kept, c.kept);
  }
}

}  // namespace
}  // namespace reelbox
