// The CSV files people have, imported: the delimiters that spreadsheets write, byte order
// marks and every kind of line end, captions in any case, files in other encodings, columns
// that are not captions; and what a message shows of the bytes of a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/item_record.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "tool/csv.hpp"
#include "tool/shown_text.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::Fields;
using testing::FileBytes;
using testing::MakeRecord;
using testing::RecordBytes;
using testing::RunInProcess;
using testing::TempWorkDir;
using testing::ToolOutcome;
using testing::WriteText;

constexpr char kNothingWritten[] = "reelbox-data import: nothing was written\n";

TEST(CsvInputs, WhatEachFileGives) {
  struct Case {
    const char* name;
    std::string csv;
    std::vector<std::string> options;
    int status;
    std::string err;              // all of standard error
    std::vector<Fields> records;  // what the new data file holds afterwards
  };
  const Fields heat = {"Heat", "Al Pacino", "", "", "", "5"};
  const Case cases[] = {
      {"comma", "Title,Actors,Value\nHeat,Al Pacino,5\n", {}, 0, "", {heat}},
      {"semicolon, a comma within a field",
       "Title;Actors;Value\nHeat, the film;Al Pacino;5\n",
       {},
       0,
       "",
       {{"Heat, the film", "Al Pacino", "", "", "", "5"}}},
      {"tab", "Title\tActors\tValue\nHeat\tAl Pacino\t5\n", {}, 0, "", {heat}},
      {"a byte order mark",
       "\xEF\xBB\xBFTitle,Actors,Value\nHeat,Al Pacino,5\n",
       {},
       0,
       "",
       {heat}},
      {"CR LF",
       "Title,Actors,Value\r\nHeat,Al Pacino,5\r\nAlien,,6\r\n",
       {},
       0,
       "",
       {heat, {"Alien", "", "", "", "", "6"}}},
      {"CR alone",
       "Title,Actors,Value\rHeat,Al Pacino,5\rAlien,,6\r",
       {},
       0,
       "",
       {heat, {"Alien", "", "", "", "", "6"}}},
      {"LF, no line end at the end", "Title,Actors,Value\nHeat,Al Pacino,5", {}, 0, "", {heat}},
      {"a lower-case header with blanks",
       " title ,\tACTORS,release year ,value\nHeat,Al Pacino,"
       "1995,5\n",
       {},
       0,
       "",
       {{"Heat", "Al Pacino", "1995", "", "", "5"}}},
      {"a spreadsheet of a comma locale: BOM, semicolons, CR LF",
       "\xEF\xBB\xBFtitle;value\r\nCaf\xC3\xA9;5,50\r\n",
       {},
       0,
       "",
       {{"Caf\x82", "", "", "", "", "5,50"}}},
      {"Windows-1252 without --encoding",
       "Title;Value\r\nHeat;5\r\nCaf\xE9;5\r\n",
       {},
       1,
       "new.csv:3: not UTF-8 (the byte \\xe9); name the file's encoding with --encoding "
       "cp1252, latin1 or cp437\n" +
           std::string(kNothingWritten),
       {}},
      {"Windows-1252 with --encoding cp1252",
       "Title;Actors\r\nCaf\xE9;J\xFCrgen \x95 Mann\r\n",
       {"--encoding", "cp1252"},
       0,
       "",
       {{"Caf\x82", "J\x81rgen \x07 Mann", "", "", "", ""}}},
      {"Windows-1252 with a character that code page 437 lacks",
       "Title\r\n5 \x80\r\n",
       {"--encoding=cp1252"},
       1,
       "new.csv:2: Title holds a character that code page 437 lacks: \xE2\x82\xAC\n" +
           std::string(kNothingWritten),
       {}},
      {"a byte that Windows-1252 leaves unused",
       "Title\r\nA\x81\r\n",
       {"--encoding", "CP1252"},
       1,
       "new.csv:2: the byte \\x81 is no character of CP1252\n" + std::string(kNothingWritten),
       {}},
      {"latin1",
       "Title\nJ\xFCrgen\n",
       {"--encoding", "latin1"},
       0,
       "",
       {{"J\x81rgen", "", "", "", "", ""}}},
      // In code page 437 the bytes below 32 are glyphs too: the section sign, the pilcrow.
      {"cp437 with the glyphs of the control codes",
       "Title,Actors\nJ\x81rgen \x15\x14\x01\x7F,\x0b\n",
       {"--encoding", "cp437"},
       0,
       "",
       {{"J\x81rgen \x15\x14\x01\x7F", "\x0b", "", "", "", ""}}},
      {"cp437 with a zero byte",
       std::string("Title\nJ\x81rgen \x00\n", 15),
       {"--encoding", "cp437"},
       1,
       "new.csv:2: Title holds a control character (\\x00)\n" + std::string(kNothingWritten),
       {}},
      {"cp437 with the letters above 127",
       "Title\nJ\x81rgen \xAB\n",
       {"--encoding", "cp437"},
       0,
       "",
       {{"J\x81rgen \xAB", "", "", "", "", ""}}},
      {"UTF-16",
       std::string("\xFF\xFET\0i\0t\0l\0e\0", 12),
       {},
       1,
       "new.csv:1: not UTF-8 but UTF-16 (it begins with the byte order mark of UTF-16); save it "
       "as UTF-8\n" +
           std::string(kNothingWritten),
       {}},
      {"an unknown column",
       "Title,Director,Value\nHeat,Mann,5\n",
       {},
       1,
       "new.csv:1: unknown column 'Director' (--skip-unknown-columns leaves it out)\n" +
           std::string(kNothingWritten),
       {}},
      {"unknown columns skipped, each named once",
       "Title,Director,Value,Director,\nHeat,Mann,5,Mann,\n",
       {"--skip-unknown-columns"},
       0,
       "new.csv:1: skipping unknown column 'Director'\n"
       "new.csv:1: skipping column 5, which has no caption\n",
       {{"Heat", "", "", "", "", "5"}}},
      {"--delimiter obeyed",
       "Title,Value\nHeat,5\n",
       {"--delimiter", "semicolon"},
       1,
       "new.csv:1: missing header row: the first row names the columns (Title, Actors, Release "
       "Year, Format, Rating, Value), or --map FIELD=COLUMN names them\n",
       {}},
      {"--delimiter tab",
       "Title\tValue\nHeat; the film\t5\n",
       {"--delimiter=tab"},
       0,
       "",
       {{"Heat; the film", "", "", "", "", "5"}}},
      {"line numbers count every kind of line end",
       "Title\r\nOne\rTwo\nThr\"ee\n",
       {},
       1,
       "new.csv:4: Title holds a double quote (--verbatim takes it as it is)\n" +
           std::string(kNothingWritten),
       {}},
      {"a control byte in a header, escaped in the message",
       "Title,Dir\x1b[2Jector\nHeat,x\n",
       {},
       1,
       "new.csv:1: unknown column 'Dir\\x1b[2Jector' (--skip-unknown-columns leaves it out)\n" +
           std::string(kNothingWritten),
       {}},
      {"a control byte in a field, escaped in the message",
       "Title\n\"He\x1b]0;x\x07\"\n",
       {},
       1,
       "new.csv:2: Title holds a control character (\\x1b)\n" + std::string(kNothingWritten),
       {}},
      {"a carriage return in a quoted field",
       "Title\n\"two\rlines\"\n",
       {},
       1,
       "new.csv:2: Title holds a control character (\\x0d)\n" + std::string(kNothingWritten),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir dir;
    WriteText("new.csv", c.csv);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"new.csv", "F.DAT"});
    const ToolOutcome r = RunInProcess(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    std::string expected;
    for (const Fields& fields : c.records) expected += RecordBytes(MakeRecord(fields));
    if (c.status == 0) {
      EXPECT_EQ(FileBytes("F.DAT"), expected);
    } else {
      EXPECT_FALSE(fs::exists("F.DAT")) << "a file made for an import that failed";
    }
  }
}

TEST(CsvInputs, TheReaderTakesEachDelimiterAndEveryLineEnd) {
  for (const char delimiter : {',', ';', '\t'}) {
    SCOPED_TRACE(std::string("delimiter ") +
                 (delimiter == '\t' ? "tab" : std::string(1, delimiter)));
    const std::string d(1, delimiter);
    const std::string text = "a" + d + "\"b" + d + "c\"\r\n\"two\r\nlines\"" + d + "\rx\ry" + d;
    CsvReader reader(text, delimiter);
    std::vector<std::string> fields;
    int line = 0;
    std::string error;
    ASSERT_TRUE(reader.Next(fields, line, error));
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b" + d + "c"}));
    EXPECT_EQ(line, 1);
    ASSERT_TRUE(reader.Next(fields, line, error));
    EXPECT_EQ(fields, (std::vector<std::string>{"two\r\nlines", ""}));
    EXPECT_EQ(line, 2);
    ASSERT_TRUE(reader.Next(fields, line, error));
    EXPECT_EQ(fields, (std::vector<std::string>{"x"}));
    EXPECT_EQ(line, 4);
    ASSERT_TRUE(reader.Next(fields, line, error));
    EXPECT_EQ(fields, (std::vector<std::string>{"y", ""}));
    EXPECT_EQ(line, 5);
    EXPECT_FALSE(reader.Next(fields, line, error));
    // Written with the same delimiter, the fields read back the same.
    EXPECT_EQ(CsvLine({"b" + d + "c", "plain"}, delimiter), "\"b" + d + "c\"" + d + "plain\r\n");
  }
}

TEST(CsvInputs, MessagesShowTheBytesOfTheInputEscaped) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text, \xC3\xA9 and \xE2\x98\xBA", "plain text, \xC3\xA9 and \xE2\x98\xBA"},
      {"\x1b[2J\x07\r\n\t\x7f", "\\x1b[2J\\x07\\x0d\\x0a\\x09\\x7f"},
      {"\xC2\x9B"
       "31m",
       "\\u009b31m"},                      // a control character of 8 bits, in UTF-8
      {"caf\xE9 \xFF", "caf\\xe9 \\xff"},  // not UTF-8
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Shown(c.bytes), c.shown);
  }
  // The same for paths and arguments, wherever a message names them.
  TempWorkDir dir;
  fs::create_directory("D\x1b[2J.DAT");
  const ToolOutcome path = RunInProcess({"export", "D\x1b[2J.DAT"});
  EXPECT_EQ(path.err, "reelbox-data: Bad file name: D\\x1b[2J.DAT (not a regular file)\n");
  const ToolOutcome option = RunInProcess({"check", "--\x1b[2J"});
  EXPECT_EQ(option.err.rfind("reelbox-data check: unknown option '--\\x1b[2J'\n", 0), 0u)
      << option.err;
  const ToolOutcome command = RunInProcess({"\x1b[2J"});
  EXPECT_EQ(command.err.rfind("reelbox-data: unknown command '\\x1b[2J'\n", 0), 0u) << command.err;
}

}  // namespace
}  // namespace reelbox
