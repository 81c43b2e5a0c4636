#include "activities/search_match.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "text/amount.hpp"

namespace reelbox {
namespace {

using testing::MakeRecord;

TEST(SearchMatch, Cases) {
  struct Case {
    std::string field;  // the stored 60-character field
    int category;
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"STAR WARS", 1, "star", true},
      {"Lone Star", 1, "star", true},
      {"Starman", 1, "STAR", true},
      {"Alien", 1, "star", false},
      {"Star Wars", 1, "wars ", true},       // the stored field is padded with blanks
      {"   Star Wars", 1, "  star", false},  // leading blanks of the field do not count
      {"Star Wars", 1, "", true},
      {"", 1, "", true},  // a blank field, all records shown
      {"", 1, "x", false},
      {"Star Wars", 0, "", false},      // a click beside the search menu's items
      {"Star Wars", 6, "", false},      // the Value is never searched
      {"caf\x82", 1, "CAF\x82", true},  // letters outside a to z compare as they are
      {"caf\x82", 1, "CAF\x90", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " / " + c.text);
    ItemRecord record;
    record.SetField(c.category >= 1 && c.category <= 6 ? c.category : 1, c.field);
    const FieldTexts fields = SearchFieldTexts(record);
    EXPECT_EQ(MatchesSearch(fields, c.category, c.text), c.matches);
    // The scan tests the stored record itself; it must agree with the field texts.
    EXPECT_EQ(SearchMatcher(c.category, c.text).Matches(record), c.matches);
  }
}

TEST(SearchMatch, TextsLongerThanAStoredField) {
  struct Case {
    const char* name;
    std::string field;  // a field text as the browser may leave it after an edit
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"found at the end of a long text", std::string(100, 'a') + "Star", "STAR", true},
      {"not in a long text", std::string(100, 'a'), "star", false},
      {"a text longer than the field", "Star", "Star Wars", false},
      {"a text of 255 characters", std::string(255, 'x'), std::string(255, 'X'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldTexts fields;
    fields[1] = c.field;
    EXPECT_EQ(MatchesSearch(fields, 1, c.text), c.matches);
  }
}

TEST(SearchMatch, MarkedRemoved) {
  struct Case {
    const char* name;
    std::string title;
    bool removed;
  };
  const Case cases[] = {
      {"the marker first", "\xFE Empty", true},
      {"the marker after blanks", "   \xFE", true},
      {"a title", "Star Wars", false},
      {"the marker later in the title", "A \xFE", false},
      {"a blank title", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MarkedRemoved(MakeRecord({c.title, "", "", "", "", ""})), c.removed);
  }
}

TEST(SearchMatch, FieldTextsLoseLeadingBlanksOnly) {
  const FieldTexts fields =
      SearchFieldTexts(MakeRecord({"  Star Wars", "", "x", "", "", "  19.95"}));
  EXPECT_EQ(fields[1], "Star Wars" + std::string(49, ' '));
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[6], "19.95" + std::string(53, ' '));
}

TEST(SearchTotals, Cases) {
  struct Case {
    std::vector<std::string> values;
    std::int64_t ten_thousandths;
    std::int32_t whole;
  };
  const Case cases[] = {
      {{"12.5"}, 125000, 12},          // 12.5 goes to the even 12
      {{"12.5", "12.5"}, 250000, 24},  // 24.5 goes to 24
      {{"1,200"}, 10000, 1},
      {{"$5"}, 0, 0},
      {{"19.95", "0.05"}, 200000, 20},
      {{"0.00005"}, 0, 0},  // half a ten-thousandth goes to the even 0
      {{"-3.5"}, -35000, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    ViewedTotals totals;
    for (const std::string& v : c.values) EXPECT_TRUE(totals.Add(AmountOf(v)));
    EXPECT_EQ(totals.ViewedTotal.ten_thousandths, c.ten_thousandths);
    EXPECT_EQ(totals.ViewedWholeTotal, c.whole);
  }
}

TEST(SearchTotals, AmountsThatDoNotFitAreRefused) {
  for (const char* value : {"1E300", "9E15", "3E9", "1E999"}) {
    SCOPED_TRACE(value);
    ViewedTotals totals;
    totals.Add(5);
    EXPECT_FALSE(totals.Add(AmountOf(value)));
    EXPECT_EQ(totals.ViewedWholeTotal, 5);  // unchanged
  }
}

}  // namespace
}  // namespace reelbox
