// The CSV exports of IMDb and Letterboxd, known by their header rows and read into the
// fields, and any other CSV file through --map; and the check of every field read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "tool/format_records.hpp"
#include "tool/formats/csv_columns.hpp"
#include "tool/formats/field_check.hpp"

namespace reelbox {
namespace {

using testing::Fields;
using testing::MakeRecord;
using testing::ReadRecords;
using testing::RecordBytes;

TEST(CsvExports, EachIsKnownByItsHeaderRowAndItsColumnsMapped) {
  const struct {
    const char* kind;
    std::string csv;
    Fields record;
    std::string foreign;
  } cases[] = {
      {"an IMDb list export",
       "Position,Const,Created,Modified,Description,Title,URL,Title Type,IMDb Rating,Runtime "
       "(mins),Year,Genres,Num Votes,Release Date,Directors\n"
       "1,tt0078748,2024-01-02,2024-01-02,,Alien,https://www.imdb.com/title/tt0078748/,movie,"
       "8.5,117,1979,\"Horror, Sci-Fi\",950000,1979-05-25,Ridley Scott\n",
       {"Alien", "", "1979", "", "", ""},
       "Position (1 record), Const (1 record), Created (1 record), Modified (1 record), URL (1 "
       "record), Title Type (1 record), IMDb Rating (1 record), Runtime (mins) (1 record), "
       "Genres (1 record), Num Votes (1 record), Release Date (1 record), Directors (1 record)"},
      {"an IMDb list export",
       "Position,Const,Created,Modified,Description,Title,Original Title,URL,Title Type,IMDb "
       "Rating,Runtime (mins),Year,Genres,Num Votes,Release Date,Directors,Your Rating,Date "
       "Rated\n1,tt0211915,2024-01-02,,,Amelie,Le fabuleux destin d'Amélie Poulain,,movie,,,"
       "2001,,,,,9,2024-02-03\n",
       {"Amelie", "", "2001", "", "9/10", ""},
       "Position (1 record), Const (1 record), Created (1 record), Original Title (1 record), "
       "Title Type (1 record), Date Rated (1 record)"},
      {"an IMDb ratings export",
       "Const,Your Rating,Date Rated,Title,URL,Title Type,IMDb Rating,Runtime (mins),Year,"
       "Genres,Num Votes,Release Date,Directors\n"
       "tt0113277,8,2023-05-06,Heat,,movie,8.3,170,1995,,,,Michael Mann\n",
       {"Heat", "", "1995", "", "8/10", ""},
       "Const (1 record), Date Rated (1 record), Title Type (1 record), IMDb Rating (1 record), "
       "Runtime (mins) (1 record), Directors (1 record)"},
      {"a Letterboxd watched list (watched.csv, or watchlist.csv of the same columns)",
       "Date,Name,Year,Letterboxd URI\n2024-01-02,Brazil,1985,https://boxd.it/1\n",
       {"Brazil", "", "1985", "", "", ""},
       "Date (1 record), Letterboxd URI (1 record)"},
      {"a Letterboxd ratings export (ratings.csv)",
       "Date,Name,Year,Letterboxd URI,Rating\n2024-01-02,Brazil,1985,https://boxd.it/1,4.5\n",
       {"Brazil", "", "1985", "", "4.5/5", ""},
       "Date (1 record), Letterboxd URI (1 record)"},
      {"a Letterboxd diary (diary.csv)",
       "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched Date\n"
       "2024-01-02,\"Crocodile\"\" Dundee\",1986,https://boxd.it/2,,Yes,,2024-01-01\n",
       {"Crocodile\" Dundee", "", "1986", "", "", ""},
       "Date (1 record), Letterboxd URI (1 record), Rewatch (1 record), Watched Date (1 record)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv.substr(0, 40));
    const testing::ReadBack back = ReadRecords(c.csv, {});
    EXPECT_EQ(back.kind, c.kind);
    ASSERT_TRUE(back.problems.empty()) << back.problems.front();
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(RecordBytes(back.records[0]), RecordBytes(MakeRecord(c.record)));
    EXPECT_EQ(back.foreign, c.foreign);
  }
}

TEST(CsvExports, MapNamesTheColumnOfAField) {
  const std::string csv = "Film;Cast;Year;Price\nBrazil;Jonathan Pryce;1985;9.99\n";
  const struct {
    const char* what;
    std::vector<std::string> maps;
    bool skip_unknown;
    Fields record;                      // when read
    std::vector<std::string> problems;  // when refused
  } cases[] = {
      {"every column mapped",
       {"Title=Film", "actors=cast", "release-year=YEAR", "Value=Price"},
       false,
       {"Brazil", "Jonathan Pryce", "1985", "", "", "9.99"},
       {}},
      {"a column mapped twice, the last one counts",
       {"Title=Cast", "Title=Film"},
       false,
       {"Brazil", "", "", "", "", ""},
       {}},
      {"no --map: no caption in the header row",
       {},
       false,
       {},
       {"line 1: missing header row: the first row names the columns (Title, Actors, Release "
        "Year, Format, Rating, Value), or --map FIELD=COLUMN names them"}},
      {"a column that the header lacks",
       {"Title=Name"},
       false,
       {},
       {"line 1: --map Title=Name: the header row has no column 'Name' (its columns: 'Film', "
        "'Cast', 'Year', 'Price')",
        "line 2: Title is blank (--verbatim takes it as it is)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ReadBack back =
        ReadRecords(csv, {}, {.skip_unknown = c.skip_unknown, .maps = c.maps});
    if (!c.problems.empty()) {
      EXPECT_EQ(back.problems, c.problems);
      continue;
    }
    ASSERT_TRUE(back.problems.empty()) << back.problems.front();
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(RecordBytes(back.records[0]), RecordBytes(MakeRecord(c.record)));
  }
}

TEST(CsvExports, CaptionsAreCheckedAsTheyComeAndEachRowAgainstTheHeader) {
  const struct {
    const char* what;
    std::string csv;
    bool skip_unknown;
    std::vector<std::string> problems;
  } cases[] = {
      {"a column that names no caption",
       "Title,Director\nAlien,Ridley Scott\n",
       false,
       {"line 1: unknown column 'Director' (--skip-unknown-columns leaves it out)"}},
      {"left out with --skip-unknown-columns", "Title,Director\nAlien,Ridley Scott\n", true, {}},
      {"a caption twice",
       "Title,title\nAlien,Alien\n",
       false,
       {"line 1: the column Title comes twice"}},
      {"rows of too few and too many fields",
       "Title,Value\nAlien\nHeat,5,6\nBrazil,7\n",
       false,
       {"line 2: 1 field where the header row has 2",
        "line 3: 3 fields where the header row has 2"}},
      {"a quoted field left open",
       "Title\n\"Alien\nHeat\n",
       false,
       {"line 2: a quoted field is not closed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadRecords(c.csv, {}, {.skip_unknown = c.skip_unknown}).problems, c.problems);
  }
}

TEST(FieldCheck, EachRuleWithItsMessage) {
  using tool::FieldRules;
  const std::string sixty_one(61, 'x');
  const struct {
    const char* what;
    int field;
    std::string utf8;
    FieldRules rules;
    std::string cp437;    // when taken
    std::string problem;  // when refused
    bool cut;
  } cases[] = {
      {"a glyph is its byte", 2, "\xE2\x98\xBA \xC2\xA7", {}, "\x01 \x15", "", false},
      {"a control character", 2, "a\tb", {}, "", "Actors holds a control character (\\x09)", false},
      {"a character that code page 437 lacks",
       1,
       "\xE2\x82\xAC",
       {},
       "",
       "Title holds a character that code page 437 lacks: \xE2\x82\xAC",
       false},
      {"not UTF-8", 4, "\xE9", {}, "", "Format is not UTF-8", false},
      {"61 characters",
       2,
       sixty_one,
       {},
       "",
       "Actors is longer than 60 characters (--truncate cuts it)",
       false},
      {"61 characters cut", 2, sixty_one, {.truncate = true}, std::string(60, 'x'), "", true},
      {"a Value of 8",
       6,
       "12345.67",
       {},
       "",
       "Value is longer than 7 characters (--truncate cuts it), or --verbatim takes it",
       false},
      {"a Value of 8 cut", 6, "12345.67", {.truncate = true}, "12345.6", "", true},
      {"a Value of 8, verbatim", 6, "12345.67", {.verbatim = true}, "12345.67", "", false},
      {"a quote where quotes are refused",
       1,
       "\"Heat\"",
       {.quotes_refused = true},
       "",
       "Title holds a double quote (--verbatim takes it as it is)",
       false},
      {"a quote elsewhere", 1, "\"Heat\"", {}, "\"Heat\"", "", false},
      {"the symbol of a zero byte",
       2,
       "a\xE2\x90\x80",
       {},
       "",
       "Actors holds \xE2\x90\x80, a zero byte (--verbatim takes it as it is)",
       false},
      {"the symbol of a zero byte, verbatim",
       2,
       "a\xE2\x90\x80",
       {.verbatim = true},
       std::string("a\0", 2),
       "",
       false},
      {"a blank Title", 1, "  ", {}, "", "Title is blank (--verbatim takes it as it is)", false},
      {"a Title of the removed mark",
       1,
       "\xE2\x96\xA0 Empty",
       {.verbatim = true},
       "",
       "Title begins with \xE2\x96\xA0, the mark of a removed record",
       false},
      {"a Title of blanks and the removed mark",
       1,
       "  \xE2\x96\xA0",
       {},
       "",
       "Title begins with \xE2\x96\xA0, the mark of a removed record (--verbatim takes it as it "
       "is)",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const tool::CheckedField checked = tool::CheckField(c.field, c.utf8, c.rules);
    EXPECT_EQ(checked.problem, c.problem);
    if (c.problem.empty()) {
      EXPECT_EQ(checked.cp437, c.cp437);
    }
    EXPECT_EQ(checked.cut, c.cut);
  }
}

TEST(FieldCheck, DuplicatesByTitleAndReleaseYearInEitherCase) {
  tool::DuplicateTitles held;
  held.Hold(MakeRecord({"Star Wars", "Mark Hamill", "1977", "VHS", "", ""}), "slot 3");
  held.Hold(MakeRecord({"Heat", "", "", "", "", ""}), "slot 4");
  const struct {
    Fields record;
    const char* holder;  // nullptr: none
  } cases[] = {
      {{"STAR WARS", "", "1977", "DVD", "", ""}, "slot 3"},
      {{"  star wars  ", "", " 1977", "", "", ""}, "slot 3"},
      {{"Star Wars", "", "1997", "", "", ""}, nullptr},
      {{"heat", "Al Pacino", "", "", "", "9"}, "slot 4"},
      {{"Heat", "", "1995", "", "", ""}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record[0] + "/" + c.record[2]);
    const std::string* holder = held.Holder(MakeRecord(c.record));
    if (c.holder == nullptr) {
      EXPECT_EQ(holder, nullptr);
    } else {
      ASSERT_NE(holder, nullptr);
      EXPECT_EQ(*holder, c.holder);
    }
  }
}

}  // namespace
}  // namespace reelbox
