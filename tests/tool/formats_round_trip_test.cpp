// Records carried out in every format of another program and read back: every field comes
// back byte for byte, whatever it holds, and the files are what the other programs' own
// tools read (Tellico's DTD, the sqlite3 command and Python's sqlite3 module).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "tool/format_records.hpp"
#include "tool/formats/zip_archive.hpp"
#include "tool/tool_fixtures.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::HardRecords;
using testing::ReadRecords;
using testing::RecordBytes;
using testing::TempDir;
using testing::Written;

constexpr const char* kFormats[] = {"tellico", "tellico-xml", "gcstar", "sqlite"};
constexpr char kTellicoDtd[] = "/usr/share/tellico/tellico.dtd";

TEST(FormatRoundTrip, EveryHardRecordComesBackByteForByte) {
  const std::vector<testing::HardRecord> hard = HardRecords();
  std::vector<ItemRecord> records;
  for (const auto& h : hard) records.push_back(h.record);
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const testing::ReadBack back = ReadRecords(Written(format, records));
    EXPECT_TRUE(back.problems.empty()) << back.problems.front();
    ASSERT_EQ(back.records.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(hard[i].what);
      EXPECT_EQ(RecordBytes(back.records[i]), RecordBytes(records[i]));
    }
    EXPECT_EQ(back.foreign, "") << "fields of its own read as foreign";
  }
}

TEST(FormatRoundTrip, ThirtyTwoThousandRecordsComeBackInOrder) {
  const std::vector<ItemRecord> records = testing::ManyRecords(32000);
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const testing::ReadBack back = ReadRecords(Written(format, records));
    ASSERT_TRUE(back.problems.empty()) << back.problems.front();
    ASSERT_EQ(back.records.size(), records.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (back.records[i] != records[i] && differ++ == 0) {
        ADD_FAILURE() << "record " << i + 1 << " differs: " << RecordBytes(back.records[i]);
      }
    }
    EXPECT_EQ(differ, 0u);
  }
}

TEST(FormatRoundTrip, EachFormatIsFoundByItsContent) {
  const std::vector<ItemRecord> records = {testing::MakeRecord({"Alien", "", "1979", "", "", ""})};
  const struct {
    const char* format;
    const char* kind;
  } cases[] = {
      {"tellico", "a Tellico video collection (syntax version 11, zipped as a .tc file)"},
      {"tellico-xml", "a Tellico video collection (syntax version 11)"},
      {"gcstar", "a GCstar film collection (GCfilms, GCstar 1.7.3)"},
      {"sqlite", "a SQLite database (its table records)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const testing::ReadBack back = ReadRecords(Written(c.format, records));
    EXPECT_EQ(back.kind, c.kind);
    EXPECT_EQ(back.places.size(), 1u);
  }
}

/// Runs a program of the machine on a file, with a reason to skip when it is missing.
struct ToolRun {
  testing::ProgramRun outcome;
  std::string skipped;
};

ToolRun RunProgram(const std::string& program, std::vector<std::string> args) {
  if (testing::OnPath(program).empty()) {
    return {{}, program + " is not installed (scripts/setup.sh installs it)"};
  }
  args.insert(args.begin(), program);
  return {testing::RunLimited(args, std::chrono::seconds(30)), ""};
}

TEST(TellicoFiles, AreValidAgainstTellicosDtd) {
  if (!fs::exists(kTellicoDtd)) {
    GTEST_SKIP() << kTellicoDtd << " is missing: the package tellico-data brings it "
                 << "(scripts/setup.sh installs it)";
  }
  const TempDir dir;
  std::vector<ItemRecord> records;
  for (const auto& h : HardRecords()) records.push_back(h.record);
  records.push_back(testing::MakeRecord({"Alien", "", "", "", "", ""}));  // one element only
  const fs::path bare = dir.path() / "bare.xml";
  const fs::path unzipped = dir.path() / "tellico.xml";
  testing::WriteText(bare, Written("tellico-xml", records));
  testing::WriteText(unzipped, tool::UnzippedMember(Written("tellico", records), "tellico.xml"));
  testing::WriteText(dir.path() / "empty.xml", Written("tellico-xml", {}));
  // A file that breaks the DTD, to show that the check would see one.
  const fs::path broken = dir.path() / "broken.xml";
  std::string text = Written("tellico-xml", records);
  text.replace(text.find("<title>"), 7, "<name>").replace(text.find("</title>"), 8, "</name>");
  testing::WriteText(broken, text);
  for (const fs::path& file : {bare, unzipped, dir.path() / "empty.xml", broken}) {
    SCOPED_TRACE(file.filename().string());
    // xmllint warns that it does not fetch the DTD that the file names: it is given.
    const ToolRun run =
        RunProgram("xmllint", {"--noout", "--nonet", "--dtdvalid", kTellicoDtd, file.string()});
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    const bool valid = file != broken;
    EXPECT_EQ(run.outcome.status == 0, valid) << run.outcome.err;
    EXPECT_EQ(run.outcome.err.find("does not validate") == std::string::npos, valid)
        << run.outcome.err;
  }
}

TEST(SqliteFiles, AreReadByTheSqlite3CommandWithTheirIndexes) {
  const TempDir dir;
  const fs::path db = dir.path() / "videos.db";
  testing::WriteText(
      db, Written("sqlite",
                  {testing::MakeRecord({"Star Wars", "Mark Hamill", "1977", "VHS", "PG", "19.95"}),
                   testing::MakeRecord({"Lone Star", "", "c. 1996", "DVD", "R", "$5"}),
                   testing::MakeRecord({"heat", "", "1995", "dvd", "R", "1,200"})}));
  const struct {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"SELECT slot, title, release_year, value, value_cents FROM records ORDER BY slot;",
       "1|Star Wars|1977|19.95|1995\n2|Lone Star|c. 1996|$5|\n3|heat|1995|1,200|100\n"},
      {"SELECT title FROM records WHERE format = 'DVD' ORDER BY title;", "heat\nLone Star\n"},
      {"SELECT sum(value_cents) FROM records;", "2095\n"},
      {"SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;",
       "records_release_year\nrecords_title\nrecords_value_cents\n"},
      {"EXPLAIN QUERY PLAN SELECT * FROM records WHERE title = 'HEAT';",
       "QUERY PLAN\n`--SEARCH records USING INDEX records_title (title=?)\n"},
      {"PRAGMA integrity_check;", "ok\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    const ToolRun run = RunProgram("sqlite3", {"-readonly", db.string(), c.sql});
    if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.err;
    EXPECT_EQ(run.outcome.out, c.rows);
  }
}

TEST(SqliteFiles, AreReadByPythonsSqlite3Module) {
  const TempDir dir;
  const fs::path db = dir.path() / "videos.db";
  testing::WriteText(db, Written("sqlite", testing::ManyRecords(32000)));
  const char* script =
      "import sqlite3, sys\n"
      "db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)\n"
      "rows = db.execute('SELECT slot, title, actors, release_year, format, rating, value, "
      "value_cents FROM records ORDER BY slot').fetchall()\n"
      "print(len(rows), rows[0][0], rows[-1][0], rows[0][1])\n"
      "print(all(isinstance(r[1], str) and isinstance(r[6], str) for r in rows))\n"
      "print(db.execute('SELECT count(*) FROM records WHERE title = ?', ('TITLE 3#3',))"
      ".fetchone()[0])\n";
  const ToolRun run = RunProgram("python3", {"-c", script, db.string()});
  if (!run.skipped.empty()) GTEST_SKIP() << run.skipped;
  EXPECT_EQ(run.outcome.status, 0) << run.outcome.err;
  EXPECT_EQ(run.outcome.out, "32000 1 32000 Title 0#0\nTrue\n1\n");
}

}  // namespace
}  // namespace reelbox
