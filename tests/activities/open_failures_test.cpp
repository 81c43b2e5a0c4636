// A data file that cannot be opened or made: ADD, SEARCH and PRINT Database each say why, and
// all three say it in the same words.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "activities/add_records.hpp"
#include "activities/search.hpp"
#include "console/platform_error.hpp"
#include "reports/print_database.hpp"
#include "store/data_file.hpp"
#include "store/data_file_update.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;

struct Activity {
  const char* name;
  const char* keys;  // before it opens the file
  const char* mode_tag;
  std::function<void(ProgramHarness&)> run;
};

const Activity kActivities[] = {
    {"ADD", "", "ADD   ", [](ProgramHarness& p) { AddRecords(p.console(), p.state, p.file); }},
    {"SEARCH", "\r\r", "SEARCH",
     [](ProgramHarness& p) { SearchActivity(p.console(), p.state, p.file); }},
    {"PRINT Database", "", "PRINT ",
     [](ProgramHarness& p) { PrintDatabase(p.console(), p.state, p.file); }},
};

TEST(OpenFailures, OneFaultGetsOneAnswerInEveryActivity) {
  struct Case {
    const char* name;
    std::string path;
    DataFile::Faults faults;
    bool held_by_an_import;
    const char* message;
  };
  const Case cases[] = {
      // As in a directory that the user may not write (tried as an ordinary user, the same):
      // not the "Path not found" of the read-only retry.
      {"missing, and it cannot be made",
       "VIDEO1.DAT",
       {.read_only = true},
       false,
       "Error! Permission denied"},
      {"in a directory that is not there", "GONE/VIDEO1.DAT", {}, false, "Error! Path not found"},
      {"a bad file name",
       "VIDEO1.DAT",
       {.open = error::kBadFileName},
       false,
       "Error! Bad File mode "},
      {"a device error, not the printer's",
       "VIDEO1.DAT",
       {.open = error::kDeviceIoError},
       false,
       "Error! Device I/O error"},
      {"the disk not ready",
       "VIDEO1.DAT",
       {.open = error::kDiskNotReady},
       false,
       "Error! Disk not ready"},
      {"held by an import", "VIDEO1.DAT", {}, true, "File in use by another program"},
  };
  for (const Case& c : cases) {
    for (const Activity& activity : kActivities) {
      SCOPED_TRACE(std::string(activity.name) + ": " + c.name);
      ProgramHarness p;
      std::optional<DataFileUpdate> import;
      if (c.held_by_an_import) {
        testing::WriteNumberedFile("VIDEO1.DAT", 1);
        import.emplace("VIDEO1.DAT");
      }
      p.state.CurrentPath = c.path;
      p.file.InjectFaults(c.faults);
      testing::BoxMessage seen;
      p.terminal().Type(activity.keys);
      p.AnswerMessage(seen);
      p.EnterActivity(activity.mode_tag);
      activity.run(p);
      EXPECT_EQ(seen.text, c.message);
      EXPECT_EQ(seen.attr, MakeAttr(14, 4));
      EXPECT_TRUE(p.terminal().ScriptUsedUp());
      EXPECT_FALSE(p.file.IsOpen());
      EXPECT_TRUE(p.h.printer.Jobs().empty());
      EXPECT_EQ(fs::exists("VIDEO1.DAT"), c.held_by_an_import);  // nothing made
    }
  }
}

}  // namespace
}  // namespace reelbox
