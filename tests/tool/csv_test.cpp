// The CSV of reelbox-data: fields quoted only where they need it; the reader's quotes, line
// ends and line numbers.
#include "tool/csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelbox {
namespace {

TEST(Csv, FieldsAreQuotedOnlyWhenTheyNeedIt) {
  EXPECT_EQ(CsvLine({"plain", "with, comma", "say \"hi\"", "", "two\nlines"}),
            "plain,\"with, comma\",\"say \"\"hi\"\"\",,\"two\nlines\"\r\n");
}

TEST(Csv, ReaderTakesQuotesLineEndsAndLineNumbers) {
  CsvReader reader("a,b\r\n\"x, y\",\"z\"\"q\"\n\"multi\nline\",end\nlast");
  std::vector<std::string> fields;
  int line = 0;
  std::string error;
  ASSERT_TRUE(reader.Next(fields, line, error));
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(reader.Next(fields, line, error));
  EXPECT_EQ(fields, (std::vector<std::string>{"x, y", "z\"q"}));
  EXPECT_EQ(line, 2);
  ASSERT_TRUE(reader.Next(fields, line, error));
  EXPECT_EQ(fields, (std::vector<std::string>{"multi\nline", "end"}));
  EXPECT_EQ(line, 3);
  ASSERT_TRUE(reader.Next(fields, line, error));
  EXPECT_EQ(fields, (std::vector<std::string>{"last"}));
  EXPECT_EQ(line, 5);
  EXPECT_FALSE(reader.Next(fields, line, error));
}

}  // namespace
}  // namespace reelbox
