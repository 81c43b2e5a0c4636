// reelbox-data export --format and import with the formats of other programs, as users run
// them: every record back byte for byte through each format, what the summary says, the
// duplicates, --truncate, --set and --map, and input that is refused leaving FILE as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"
#include "tool/format_records.hpp"
#include "tool/formats/zip_archive.hpp"
#include "tool/tool_fixtures.hpp"
#include "tool/tool_process.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::TempWorkDir;
using testing::Tool;
using testing::WriteText;

constexpr const char* kFormats[] = {"tellico", "tellico-xml", "gcstar", "sqlite"};

TEST(FormatCommands, ThirtyTwoThousandRecordsComeBackInTheirSlotsThroughEachFormat) {
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT", testing::ManyRecords(32000));
  const std::string before = FileBytes("VIDEO1.DAT");
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const std::string out = std::string("out.") + format;
    const auto exported = Tool({"export", "--format", format, "-o", out, "VIDEO1.DAT"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "");
    const auto imported = Tool({"import", "--verbatim", out, "COPY.DAT"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("added 32000 records to COPY.DAT (0 into removed slots, 32000 "
                                "after the last slot)\n"),
              std::string::npos)
        << imported.out;
    EXPECT_TRUE(FileBytes("COPY.DAT") == before) << "the slots differ";
    fs::remove("COPY.DAT");
  }
}

TEST(FormatCommands, WhatTheSummarySaysOfEachInput) {
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"Star Wars", "Mark Hamill", "1977", "VHS", "PG", "19.95"})});
  Tool({"export", "--format", "tellico", "-o", "videos.tc", "VIDEO1.DAT"});
  WriteText("diary.csv",
            "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched Date\n"
            "2024-01-02,Brazil,1985,https://boxd.it/2,4.5,,,2024-01-01\n");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"import", "videos.tc", "NEW.DAT"},
       "videos.tc: a Tellico video collection (syntax version 11, zipped as a .tc file)\n"
       "added 1 record to NEW.DAT (0 into removed slots, 1 after the last slot)\n"},
      {{"import", "--dry-run", "--set", "Format=Blu-ray", "diary.csv", "NEW.DAT"},
       "diary.csv: a Letterboxd diary (diary.csv)\n"
       "would add 1 record to NEW.DAT (0 into removed slots, 1 after the last slot)\n"
       "left out, as REELBOX has no field for them: Date (1 record), Letterboxd URI (1 "
       "record), Watched Date (1 record)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const auto r = Tool(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  Tool({"import", "--set", "Format=Blu-ray", "diary.csv", "NEW.DAT"});
  EXPECT_EQ(testing::SlotBytes("NEW.DAT", 2),
            testing::RecordBytes(MakeRecord({"Brazil", "", "1985", "Blu-ray", "4.5/5", ""})));
}

TEST(FormatCommands, DuplicatesAreNamedAndLeftOutWhenAsked) {
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"Star Wars", "", "1977", "VHS", "", ""}),
                                        testing::RemovedRecord()});
  WriteText("new.csv",
            "Title,Release Year,Format\nSTAR WARS,1977,DVD\nAlien,1979,VHS\nalien , 1979,DVD\n"
            "Star Wars,1997,DVD\n");
  const auto named = Tool({"import", "--dry-run", "new.csv", "VIDEO1.DAT"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err,
            "new.csv:2: a duplicate of slot 1 of VIDEO1.DAT: \"STAR WARS\" (1977), added all the "
            "same (--skip-duplicates leaves it out)\n"
            "new.csv:4: a duplicate of new.csv:3: \"alien\" (1979), added all the same "
            "(--skip-duplicates leaves it out)\n");
  EXPECT_EQ(named.out,
            "would add 4 records to VIDEO1.DAT (1 into removed slots, 3 after the last "
            "slot)\n");
  const auto skipped = Tool({"import", "--skip-duplicates", "new.csv", "VIDEO1.DAT"});
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_EQ(skipped.out,
            "added 2 records to VIDEO1.DAT (1 into removed slots, 1 after the last "
            "slot); 2 duplicates left out\n");
  EXPECT_EQ(testing::SlotBytes("VIDEO1.DAT", 2),
            testing::RecordBytes(MakeRecord({"Alien", "", "1979", "VHS", "", ""})));
  EXPECT_EQ(testing::SlotBytes("VIDEO1.DAT", 3),
            testing::RecordBytes(MakeRecord({"Star Wars", "", "1997", "DVD", "", ""})));
  EXPECT_EQ(FileBytes("VIDEO1.DAT").size(), 3 * kSlotSize);
}

TEST(FormatCommands, TooLongIsRefusedWithItsRecordAndFieldOrCutWithTruncate) {
  TempWorkDir dir;
  const std::string long_title(61, 'T');
  WriteText("long.xml",
            "<tellico syntaxVersion=\"11\"><collection title=\"V\" type=\"3\"><entry id=\"4\">"
            "<title>" +
                long_title +
                "</title><pur_price>$1,234.56</pur_price></entry>"
                "</collection></tellico>");
  const auto refused = Tool({"import", "long.xml", "VIDEO1.DAT"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "long.xml: entry 1 (id 4): Title is longer than 60 characters (--truncate cuts it)\n"
            "reelbox-data import: nothing was written\n");
  EXPECT_FALSE(fs::exists("VIDEO1.DAT"));
  const auto cut = Tool({"import", "--truncate", "long.xml", "VIDEO1.DAT"});
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.err,
            "long.xml: entry 1 (id 4): Title cut to fit (--truncate)\n"
            "long.xml: entry 1 (id 4): Value cut to fit (--truncate)\n");
  EXPECT_EQ(testing::SlotBytes("VIDEO1.DAT", 1),
            testing::RecordBytes(MakeRecord({std::string(60, 'T'), "", "", "", "", "$1,234."})));
}

TEST(FormatCommands, InputThatBreaksItsFormatIsRefusedAndFileLeftAsItWas) {
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"Star Wars", "", "1977", "", "", ""})});
  const std::string before = FileBytes("VIDEO1.DAT");
  WriteText("broken.tc", "PK\x03\x04 not a zip at all");
  WriteText("broken.xml", "<tellico syntaxVersion=\"11\"><collection type=\"3\">");
  WriteText("old.xml", "<tellico syntaxVersion=\"9\"><collection type=\"3\"/></tellico>");
  WriteText("films.db", std::string("SQLite format 3\0", 16) + std::string(100, '\x01'));
  const struct {
    const char* file;
    const char* message;  // the start of it
  } cases[] = {
      {"broken.tc", "reelbox-data: broken.tc: not a zip archive that can be read ("},
      {"broken.xml", "reelbox-data: broken.xml: not well-formed XML (line 1, column "},
      {"old.xml", "reelbox-data: old.xml: a Tellico file of syntax version '9', which "},
      {"films.db", "reelbox-data: films.db: a SQLite database that cannot be read ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const bool dry_run : {false, true}) {
      const auto r = dry_run ? Tool({"import", "--dry-run", c.file, "VIDEO1.DAT"})
                             : Tool({"import", c.file, "VIDEO1.DAT"});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(FileBytes("VIDEO1.DAT") == before);
      EXPECT_FALSE(fs::exists("VIDEO1.DAT-journal"));
    }
  }
}

TEST(FormatCommands, ExportRefusesWhatWouldLoseDataOrMakeNoSense) {
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"Alien", "", "1979", "", "", ""})});
  const std::string before = FileBytes("VIDEO1.DAT");
  fs::create_symlink("VIDEO1.DAT", "LINK.DAT");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"export", "--format", "sqlite", "-o", "LINK.DAT", "VIDEO1.DAT"},
       1,
       "reelbox-data export: LINK.DAT is VIDEO1.DAT itself, the file read: it is not written "
       "over\n"},
      {{"export", "--format", "sqlite", "VIDEO1.DAT"},
       2,
       "reelbox-data export: --format sqlite writes no text: name the file with -o OUTPUT (or -o "
       "- for standard output)\ntry 'reelbox-data export --help'\n"},
      {{"export", "--format", "tellico", "--fields", "Title", "-o", "x.tc", "VIDEO1.DAT"},
       2,
       "reelbox-data export: --fields is for CSV and JSON: tellico holds every field\ntry "
       "'reelbox-data export --help'\n"},
      {{"export", "--format", "gcstar", "--bom", "VIDEO1.DAT"},
       2,
       "reelbox-data export: --bom is for CSV, not gcstar\ntry 'reelbox-data export --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const auto r = Tool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(FileBytes("VIDEO1.DAT") == before);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2)
      << "a temporary file was left";
}

TEST(FormatCommands, OutputReplacesTheFileWholeAndGoesToStandardOutputWithDash) {
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT", {MakeRecord({"Alien", "", "1979", "", "", ""})});
  WriteText("videos.tc", "an older export");
  ASSERT_EQ(Tool({"export", "--format", "tellico", "-o", "videos.tc", "VIDEO1.DAT"}).status, 0);
  EXPECT_EQ(testing::ReadRecords(FileBytes("videos.tc")).records.size(), 1u);
  const auto piped = Tool({"export", "--format", "tellico", "-o", "-", "VIDEO1.DAT"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(testing::ReadRecords(piped.out).records.size(), 1u);
  EXPECT_EQ(Tool({"export", "--format", "csv", "-o", "out.csv", "VIDEO1.DAT"}).status, 0);
  EXPECT_EQ(FileBytes("out.csv"),
            "Title,Actors,Release Year,Format,Rating,Value\r\nAlien,,1979,,,\r\n");
}

TEST(FormatCommands, TheBuiltProgramTakesATcFileFromAPipe) {
  TempWorkDir dir;
  testing::WriteDataFile("VIDEO1.DAT",
                         {MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "9.99"})});
  ASSERT_EQ(Tool({"export", "--format", "tellico", "-o", "videos.tc", "VIDEO1.DAT"}).status, 0);
  const testing::ToolOutcome run = testing::RunTool({.args = {"import", "-", "COPY.DAT"},
                                                     .directory = dir.path(),
                                                     .input = FileBytes("videos.tc")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "standard input: a Tellico video collection (syntax version 11, zipped as a .tc "
            "file)\nadded 1 record to COPY.DAT (0 into removed slots, 1 after the last slot)\n");
  EXPECT_TRUE(FileBytes("COPY.DAT") == FileBytes("VIDEO1.DAT"));
}

}  // namespace
}  // namespace reelbox
