// The CSV of reelbox-data: fields quoted only where they need it; the reader's quotes, line
// ends and line numbers, whatever pieces the input comes in.
#include "tool/csv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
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

/// A text given `size` bytes at a time, as a file is read a piece at a time.
class PiecesOf : public ByteSource {
 public:
  PiecesOf(std::string_view text, std::size_t size) : text_(text), size_(size) {}
  void Next(std::string& piece) override {
    const std::size_t taken = std::min(size_, text_.size());
    piece.assign(text_.substr(0, taken));
    text_.remove_prefix(taken);
  }

 private:
  std::string_view text_;
  std::size_t size_;
};

TEST(Csv, RecordsAreTheSameWhereverThePiecesOfTheInputEnd) {
  struct Row {
    std::vector<std::string> fields;
    int line;
    std::string error;
  };
  const struct {
    const char* what;
    std::string text;
    std::vector<Row> rows;
  } cases[] = {
      {"plain and quoted fields, CR LF, LF and CR",
       "\xEF\xBB\xBFTitle,Actors\r\n\"Heat\",\"Al Pacino, Robert De Niro\"\nAlien,\rlast",
       {{{"Title", "Actors"}, 1, ""},
        {{"Heat", "Al Pacino, Robert De Niro"}, 2, ""},
        {{"Alien", ""}, 3, ""},
        {{"last"}, 4, ""}}},
      {"fewer fields than the record before, then more",
       "a,b,c,d\ne\nf,g\n",
       {{{"a", "b", "c", "d"}, 1, ""}, {{"e"}, 2, ""}, {{"f", "g"}, 3, ""}}},
      {"doubled quotes and line ends within quotes",
       "\"say \"\"hi\"\"\",\"two\r\nlines\"\nx\"y,\"\"\n",
       {{{"say \"hi\"", "two\r\nlines"}, 1, ""}, {{"x\"y", ""}, 3, ""}}},
      {"text after a closing quote",
       "ok\n\"a\"b,c\n",
       {{{"ok"}, 1, ""},
        {{"a"},
         2,
         "text after the quote that closes a field (a quote within a field is doubled)"}}},
      {"a quote left open", "x,\"open\nstill", {{{"x"}, 1, "a quoted field is not closed"}}},
  };
  for (const auto& c : cases) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, c.text.size()}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(size) + " bytes");
      PiecesOf pieces(c.text, size);
      CsvReader reader(pieces, ',');
      // One vector for every record, as the import reads them.
      Row row;
      std::size_t k = 0;
      while (reader.Next(row.fields, row.line, row.error)) {
        ASSERT_LT(k, c.rows.size());
        EXPECT_EQ(row.fields, c.rows[k].fields) << "record " << k;
        EXPECT_EQ(row.line, c.rows[k].line) << "record " << k;
        EXPECT_EQ(row.error, c.rows[k].error) << "record " << k;
        ++k;
        if (!row.error.empty()) break;
      }
      EXPECT_EQ(k, c.rows.size());
    }
  }
}

}  // namespace
}  // namespace reelbox
