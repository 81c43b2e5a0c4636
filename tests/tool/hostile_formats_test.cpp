// Files of other formats that are broken or made to do harm are only data: entities are
// never read, a zip that would unpack to too much is refused before it is unpacked, a
// database is read through its table of records and nothing else.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/data_files.hpp"
#include "support/temp_dir.hpp"
#include "text/text.hpp"
#include "tool/format_records.hpp"
#include "tool/formats/zip_archive.hpp"
#include "tool/tool_fixtures.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ReadRecords;
using testing::TempDir;

constexpr char kSecret[] = "the secret of the machine";

/// A text made of the problems and records of a reading, to look for what must not be in it.
std::string Everything(const testing::ReadBack& back) {
  std::string all = back.kind + back.foreign;
  for (const std::string& problem : back.problems) all += problem;
  for (const ItemRecord& record : back.records) all += testing::RecordBytes(record);
  return all;
}

TEST(HostileXml, EntitiesAreNeverReadNorExpanded) {
  const TempDir dir;
  const fs::path secret = dir.path() / "secret.txt";
  testing::WriteText(secret, kSecret);
  const std::string file_url = "file://" + secret.string();
  const std::string refused =
      "its document type declaration declares entities or elements of its own, which "
      "reelbox-data never reads: the file is refused";
  const struct {
    const char* what;
    std::string xml;
    std::string problem;  // empty: read, bringing nothing in
  } cases[] = {
      {"an external entity in Tellico's file",
       "<!DOCTYPE tellico [<!ENTITY x SYSTEM \"" + file_url +
           "\">]><tellico syntaxVersion=\"11\"><collection type=\"3\"><entry id=\"1\">"
           "<title>&x;</title></entry></collection></tellico>",
       refused},
      {"an external entity in GCstar's file",
       "<!DOCTYPE collection [<!ENTITY x SYSTEM \"" + file_url +
           "\">]><collection type=\"GCfilms\"><item title=\"&x;\"/></collection>",
       refused},
      {"entities of entities (a billion laughs)",
       "<!DOCTYPE tellico [<!ENTITY a \"ha\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
       "<tellico syntaxVersion=\"11\"><collection type=\"3\"><entry id=\"1\"><title>&b;"
       "</title></entry></collection></tellico>",
       refused},
      {"a DTD of its own named outside",
       "<!DOCTYPE tellico SYSTEM \"" + file_url +
           "\"><tellico syntaxVersion=\"11\"><collection type=\"3\"><entry id=\"1\">"
           "<title>&x;</title></entry></collection></tellico>",
       ""},
      {"a reference to the zero byte",
       "<tellico syntaxVersion=\"11\"><collection type=\"3\"><entry id=\"1\"><title>A&#x00;B"
       "</title></entry></collection></tellico>",
       "not well-formed XML (line 1, column 72: a reference to the zero byte, which XML does "
       "not allow)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ReadBack back = ReadRecords(c.xml, {.verbatim = true});
    EXPECT_EQ(Everything(back).find(kSecret), std::string::npos);
    if (c.problem.empty()) {
      EXPECT_TRUE(back.problems.empty()) << back.problems.front();
      ASSERT_EQ(back.records.size(), 1u);
      EXPECT_EQ(TrimTrailing(back.records[0].Field(1)), "&x;");
    } else {
      EXPECT_EQ(back.problems, std::vector<std::string>{c.problem});
    }
  }
}

TEST(HostileXml, XmlThatIsNotWellFormedIsToldWithItsLine) {
  const testing::ReadBack back = ReadRecords(
      "<tellico syntaxVersion=\"11\">\n <collection type=\"3\">\n  <entry id=\"1\">\n"
      "   <title>Alien</titel>\n",
      {});
  EXPECT_EQ(back.problems, std::vector<std::string>{
                               "not well-formed XML (line 4, column 18: Start-end tags mismatch)"});
}

/// The zip of one member `name` holding `bytes`, with the sizes it tells of the member
/// (in its local header and its central directory) set to `said`.
std::string ZipSaying(const std::string& bytes, std::uint32_t said) {
  std::string zip = tool::ZipArchiveOf("tellico.xml", bytes);
  const auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i)
      zip[at + static_cast<std::size_t>(i)] = static_cast<char>(said >> (8 * i));
  };
  put(22);  // the local header's unpacked size
  const std::size_t central = zip.find("PK\x01\x02");
  put(central + 24);  // the central directory's
  return zip;
}

TEST(HostileZip, WhatWouldUnpackTooFarIsRefusedBeforeItIsUnpacked) {
  const std::string entry =
      "<tellico syntaxVersion=\"11\"><collection type=\"3\"><entry id=\"1\"><title>Alien"
      "</title></entry></collection></tellico>";
  const struct {
    const char* what;
    std::string zip;
    std::string problem;  // a part of it
  } cases[] = {
      {"more than 64 MiB", tool::ZipArchiveOf("tellico.xml", std::string((64 << 20) + 1, ' ')),
       "tellico.xml would unpack to 67108865 bytes, more than the 64 MiB"},
      {"more than 100 times its packed size",
       tool::ZipArchiveOf("tellico.xml", entry + std::string(1 << 20, ' ')),
       "more than 100 times its packed size"},
      {"more than it says", ZipSaying(entry + std::string(4000, ' '), 100),
       "tellico.xml unpacks to more than the zip archive says"},
      {"no zip archive", std::string("PK\x03\x04 and then nothing of a zip archive"),
       "not a zip archive that can be read ("},
      {"a zip without tellico.xml", tool::ZipArchiveOf("other.xml", entry),
       "a zip archive without tellico.xml"},
      {"a zip of GCstar's XML", tool::ZipArchiveOf("tellico.xml", "<collection type=\"GCfilms\"/>"),
       "tellico.xml of the zip archive is no Tellico file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ReadBack back = ReadRecords(c.zip, {});
    ASSERT_EQ(back.problems.size(), 1u);
    EXPECT_NE(back.problems[0].find(c.problem), std::string::npos) << back.problems[0];
    EXPECT_TRUE(back.records.empty());
  }
  EXPECT_EQ(ReadRecords(tool::ZipArchiveOf("tellico.xml", entry), {}).records.size(), 1u);
}

TEST(HostileZip, AnEncryptedMemberIsRefused) {
  if (testing::OnPath("zip").empty()) GTEST_SKIP() << "zip is not installed, to make one";
  const TempDir dir;
  testing::WriteText(dir.path() / "tellico.xml", "<tellico/>");
  const fs::path zipped = dir.path() / "locked.tc";
  const testing::ProgramRun made = testing::RunLimited(
      {"zip", "-q", "-j", "-P", "secret", zipped.string(), (dir.path() / "tellico.xml").string()},
      std::chrono::seconds(30));
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(ReadRecords(testing::FileBytes(zipped), {}).problems,
            std::vector<std::string>{"tellico.xml is encrypted in the zip archive"});
}

/// The bytes of a database made by running `sql` in a new one.
std::string DatabaseOf(const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  char* message = nullptr;
  const int done = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  EXPECT_EQ(done, SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::string copy(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  sqlite3_close(db);
  return copy;
}

TEST(HostileSqlite, OnlyTheTableOfTheRecordsIsRead) {
  const struct {
    const char* what;
    std::string db;
    std::string problem_begins;  // empty: read
  } cases[] = {
      {"no table of records", DatabaseOf("CREATE TABLE films (title TEXT);"),
       "a SQLite database without the table records (export --format sqlite writes it)"},
      {"records as a view of another table",
       DatabaseOf("CREATE TABLE secret (title TEXT); INSERT INTO secret VALUES ('the secret "
                  "of the machine'); CREATE VIEW records AS SELECT title FROM secret;"),
       "a SQLite database that cannot be read ("},
      {"records with none of the columns", DatabaseOf("CREATE TABLE records (name TEXT);"),
       "the table records holds none of the columns title, actors, release_year, format, "
       "rating and value"},
      {"the header of a database and nothing more",
       std::string("SQLite format 3\0", 16) + std::string(200, 'x'),
       "a SQLite database that cannot be read ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ReadBack back = ReadRecords(c.db, {});
    EXPECT_EQ(Everything(back).find(kSecret), std::string::npos);
    ASSERT_EQ(back.problems.size(), 1u);
    EXPECT_EQ(back.problems[0].substr(0, c.problem_begins.size()), c.problem_begins)
        << back.problems[0];
  }
}

TEST(SqliteTables, ColumnsByNameAndTheOthersNamed) {
  const testing::ReadBack back = ReadRecords(
      DatabaseOf("CREATE TABLE records (Title TEXT, RELEASE_YEAR INTEGER, director TEXT, "
                 "slot INTEGER); INSERT INTO records VALUES ('Brazil', 1985, 'Terry Gilliam', "
                 "9), ('Alien', NULL, NULL, 2), ('Heat', 1995, '', 5);"),
      {});
  ASSERT_TRUE(back.problems.empty()) << back.problems.front();
  ASSERT_EQ(back.records.size(), 3u);
  EXPECT_EQ(testing::RecordBytes(back.records[0]),
            testing::RecordBytes(testing::MakeRecord({"Alien", "", "", "", "", ""})));
  EXPECT_EQ(testing::RecordBytes(back.records[2]),
            testing::RecordBytes(testing::MakeRecord({"Brazil", "", "1985", "", "", ""})));
  EXPECT_EQ(back.places, (std::vector<std::string>{"slot 2", "slot 5", "slot 9"}));
  EXPECT_EQ(back.foreign, "director (1 record)");
}

}  // namespace
}  // namespace reelbox
