// The catalogue shared with other programs while an activity has it open: programs that only
// read it work beside ADD and SEARCH, and a file rewritten in place meanwhile (as `cp` does
// it, keeping the file) loses no record and is never shown as it no longer is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activities/add_records.hpp"
#include "activities/search.hpp"
#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"
#include "support/search_run.hpp"
#include "support/tool_run.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::RecordBytes;
using testing::Titled;

const std::string kChanged = "File changed by another program";
const std::string kInUse = "File in use by another program";
const std::string kAlien = "Alien\rSigourney Weaver\r1979\rVHS\rR\r19.95\r";
const ItemRecord kAlienRecord =
    MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});

void RunAdd(ProgramHarness& p) {
  p.EnterActivity("ADD   ");
  AddRecords(p.console(), p.state, p.file);
}

/// The two lines of the error box open now (rows 11 and 12), as the program gave them.
std::vector<std::string> ErrorLines(const ProgramHarness& p) {
  return {testing::BoxLine(p.Visible(), 11).value_or("?"),
          testing::BoxLine(p.Visible(), 12).value_or("?")};
}

/// Scripts the answer to the error box, noting its two lines in `seen`.
void AnswerError(ProgramHarness& p, std::vector<std::string>& seen) {
  p.terminal().Then([&p, &seen] { seen = ErrorLines(p); }).Press(keys::kEnter);
}

/// `cp BACKUP.DAT VIDEO1.DAT`, with the backup holding `records`.
std::function<void()> CopiedOver(std::vector<ItemRecord> records) {
  return [records] {
    testing::WriteDataFile("BACKUP.DAT", records);
    testing::CopyInPlace("BACKUP.DAT", "VIDEO1.DAT");
  };
}

TEST(SharedFile, ACopyOverTheFileWhileARecordIsTypedTakesNothing) {
  // VIDEO1.DAT: Title 1, a removed slot, Title 3: the record goes into slot 2.
  const std::vector<ItemRecord> file = {Titled("Title 1"), testing::RemovedRecord(),
                                        Titled("Title 3")};
  struct Case {
    const char* name;
    std::vector<ItemRecord> backup;
    bool stored;
  };
  const Case cases[] = {
      {"the free slot in use in the backup", {Titled("Title 1"), Titled("Backup 2")}, false},
      {"the backup a slot longer, the free slot in use",
       {Titled("Title 1"), Titled("Backup 2"), Titled("Title 3"), Titled("Backup 4")},
       false},
      {"the backup shorter: the slot gone", {Titled("Backup 1")}, false},
      {"the same bytes again", file, true},
      {"the free slot still free, other records changed",
       {Titled("Backup 1"), testing::RemovedRecord(), Titled("Backup 3")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", file);
    std::vector<std::string> seen;
    p.terminal().Type("Alien\rSigourney Weaver\r").Then(CopiedOver(c.backup));
    p.terminal().Type("1979\rVHS\rR\r19.95\r");
    if (c.stored) {
      p.terminal().Type("\ry");
    } else {
      AnswerError(p, seen);
    }
    RunAdd(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_FALSE(p.file.IsOpen());
    std::string expected = FileBytes("BACKUP.DAT");
    if (c.stored) {
      expected.replace(kSlotSize, kSlotSize, RecordBytes(kAlienRecord));
    } else {
      EXPECT_EQ(seen, (std::vector<std::string>{kChanged, "The record was not stored."}));
    }
    EXPECT_TRUE(FileBytes("VIDEO1.DAT") == expected);
  }
}

TEST(SharedFile, ACopyOverTheFileWhileARecordIsShownIsNeitherRemovedNorEditedOver) {
  const std::vector<ItemRecord> file = {Titled("Title 1"), Titled("Title 2"), Titled("Title 3")};
  const std::vector<ItemRecord> backup = {Titled("Title 1"), Titled("Backup 2"), Titled("Title 3")};
  struct Case {
    const char* name;
    std::string keys;  // with record 2 on display
    std::vector<ItemRecord> copied;
    std::string undone;  // empty: the change goes in
  };
  const Case cases[] = {
      {"Remove", "ry", backup, "The record was not removed."},
      {"Edit, saved", "e\rX\r\r\r\r\ry", backup, "The edit was not saved."},
      {"Remove, the same bytes copied over", "ryq", file, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", file);
    std::vector<std::string> seen;
    p.terminal().Type("\r\rn").Settle().Then(CopiedOver(c.copied)).Type(c.keys);
    if (!c.undone.empty()) AnswerError(p, seen);
    testing::RunSearch(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    std::string expected = FileBytes("BACKUP.DAT");
    if (c.undone.empty()) {
      expected.replace(kSlotSize, kSlotSize, RecordBytes(testing::RemovedRecord()));
    } else {
      EXPECT_EQ(seen, (std::vector<std::string>{kChanged, c.undone}));
    }
    EXPECT_TRUE(FileBytes("VIDEO1.DAT") == expected);
  }
}

TEST(SharedFile, TheBrowserShowsTheFileAsItIsAfterAnotherProgramChangedIt) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // while record 1 is on display
    std::vector<int> browsed;
    bool changed;                    // "File changed by another program" then
    std::vector<std::string> never;  // titles never shown: no longer in the file
    std::string search = "\r\r";     // the category and the text: all records
  };
  const Case cases[] = {
      {"cut to one slot",
       [] { fs::resize_file("VIDEO1.DAT", kSlotSize); },
       {1},
       true,
       {"Title 2", "Title 3"}},
      {"cut within slot 3",
       [] { fs::resize_file("VIDEO1.DAT", 2 * kSlotSize + 100); },
       {1, 2},
       true,
       {"Title 3"}},
      {"copied over",
       CopiedOver({Titled("Title 1"), Titled("Backup 2"), Titled("Backup 3")}),
       {1, 2, 3},
       false,
       {"Title 2", "Title 3"}},
      {"copied over, a record found only in the copy",
       CopiedOver({Titled("Backup 1"), Titled("Backup 2"), Titled("Title 3")}),
       {1, 2},
       false,
       {"Title 2"},
       "\rBackup\r"},
      {"another file renamed over it",
       [] {
         testing::WriteNumberedFile("NEW.DAT", 3);
         fs::rename("NEW.DAT", "VIDEO1.DAT");
       },
       {1},
       true,
       {"Title 2", "Title 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled(c.search == "\r\r" ? "Title 1" : "Backup 1"),
                                          Titled("Title 2"), Titled("Title 3")});
    std::vector<std::string> seen;
    p.terminal().Type(c.search).Then(c.meanwhile);
    for (std::size_t k = 0; k < c.browsed.size(); ++k) p.terminal().Type("n");
    if (c.changed) {
      AnswerError(p, seen);
    } else {
      p.terminal().Type(" ");  // the final screen
    }
    testing::RunSearch(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_EQ(testing::Browsed(p), c.browsed);
    const std::vector<std::string> told =
        c.changed ? std::vector<std::string>{kChanged, ""} : std::vector<std::string>{};
    EXPECT_EQ(seen, told);
    for (const std::string& title : c.never) EXPECT_FALSE(testing::EverShown(p, title)) << title;
  }
}

TEST(SharedFile, ReadersWorkBesideAddAndSearchAndAnImportDoesNot) {
  struct Case {
    const char* name;
    std::string keys_to_hold;  // the activity's keys up to where it waits with the file open
    std::string keys_after;
    std::function<void(ProgramHarness&)> run;
    std::string file_after;  // what the activity itself wrote by then
  };
  testing::TempWorkDir made;
  testing::WriteNumberedFile("VIDEO1.DAT", 2);
  const std::string before = FileBytes("VIDEO1.DAT");
  const Case cases[] = {
      {"ADD with its form up", "Alien\r", "Sigourney Weaver\r1979\rVHS\rR\r19.95\r\ry", RunAdd,
       before + RecordBytes(kAlienRecord)},
      {"SEARCH with a record on display", "\r\r", "ryq", testing::RunSearch,
       RecordBytes(testing::RemovedRecord()) + before.substr(kSlotSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 2);
    std::ofstream("NEW.CSV") << "Title,Actors,Release Year,Format,Rating,Value\nHeat,,,,,\n";
    std::optional<testing::ToolResult> exported, checked, imported;
    p.terminal().Type(c.keys_to_hold).Then([&] {
      exported = testing::Tool({"export", "VIDEO1.DAT"});
      checked = testing::Tool({"check", "VIDEO1.DAT"});
      imported = testing::Tool({"import", "NEW.CSV", "VIDEO1.DAT"});
    });
    p.terminal().Type(c.keys_after);
    c.run(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    ASSERT_TRUE(exported && checked && imported);
    EXPECT_EQ(exported->status, 0) << exported->err;
    EXPECT_NE(exported->out.find("Title 2"), std::string::npos) << exported->out;
    EXPECT_EQ(checked->status, 0) << checked->err;
    // An import writes many slots: it waits until no window may write.
    EXPECT_EQ(imported->status, 1);
    EXPECT_NE(imported->err.find(kInUse), std::string::npos) << imported->err;
    EXPECT_TRUE(FileBytes("VIDEO1.DAT") == c.file_after);
  }
}

TEST(SharedFile, AWriteThatAReaderHoldsUpIsToldAndNothingIsStored) {
  ProgramHarness p;
  testing::WriteNumberedFile("VIDEO1.DAT", 2);
  const std::string before = FileBytes("VIDEO1.DAT");
  p.file.SetReaderWait(std::chrono::milliseconds(20));
  // A reader that keeps the file open while the record is stored (an export into a pipe
  // that nobody reads, say).
  std::unique_ptr<DataFile> reader;
  std::vector<std::string> seen;
  p.terminal().Type("Alien\rSigourney Weaver\r1979\rVHS\rR\r").Then([&] {
    reader = std::make_unique<DataFile>();
    reader->OpenForReading("VIDEO1.DAT");
  });
  p.terminal().Type("19.95\r");
  AnswerError(p, seen);
  RunAdd(p);
  EXPECT_TRUE(p.terminal().ScriptUsedUp());
  EXPECT_EQ(seen, (std::vector<std::string>{kInUse, "The record was not stored."}));
  EXPECT_TRUE(FileBytes("VIDEO1.DAT") == before);
}

}  // namespace
}  // namespace reelbox
