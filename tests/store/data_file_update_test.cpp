#include "store/data_file_update.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "support/data_files.hpp"
#include "support/errors.hpp"
#include "support/temp_dir.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOf;
using testing::FileBytes;
using testing::MakeRecord;
using testing::TempWorkDir;

TEST(DataFileUpdate, HoldsTheFileAndWritesOnlyWhileItIsTheFileOpened) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 2);
  {
    DataFileUpdate update("F.DAT");
    DataFile other;
    EXPECT_EQ(ErrorOf([&] { other.OpenForReading("F.DAT"); }), error::kFileInUse);
    update.WriteSlot(3, testing::RemovedRecord());
    update.Commit();
    other.OpenForReading("F.DAT");  // free once the change is made
    EXPECT_EQ(other.CountSlots(), 3);
  }
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::uint64_t left;  // the length the path's file has afterwards; 0 when none is there
  };
  const Case cases[] = {
      {"a file renamed over it",
       [] {
         testing::WriteNumberedFile("NEW.DAT", 5);
         fs::rename("NEW.DAT", "F.DAT");
       },
       5 * kSlotSize},
      {"removed", [] { fs::remove("F.DAT"); }, 0},
      {"cut short by a program that takes no locks", [] { fs::resize_file("F.DAT", kSlotSize); },
       kSlotSize},
  };
  for (const Case& c : cases) {
    for (const bool write_after : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (write_after ? ", then a slot written" : ", then saved"));
      TempWorkDir inner;
      testing::WriteNumberedFile("F.DAT", 2);
      DataFileUpdate update("F.DAT");
      update.WriteSlot(3, testing::RemovedRecord());
      c.meanwhile();
      const std::string before = fs::exists("F.DAT") ? FileBytes("F.DAT") : "";
      EXPECT_EQ(ErrorOf([&] {
                  if (write_after) update.WriteSlot(4, testing::RemovedRecord());
                  update.Commit();
                }),
                error::kFileChanged);
      update.Rollback();
      // What the other program left is its own: neither written into nor cut back.
      EXPECT_EQ(fs::exists("F.DAT") ? FileBytes("F.DAT") : "", before);
      EXPECT_EQ(fs::exists("F.DAT") ? fs::file_size("F.DAT") : 0, c.left);
    }
  }
}

TEST(DataFileUpdate, AFailurePartWayLeavesTheFileAsItWas) {
  TempWorkDir dir;
  testing::WriteNumberedFile("F.DAT", 3);
  const std::string before = FileBytes("F.DAT");
  {
    DataFileUpdate update("F.DAT");
    update.InjectFaults({.write = 61, .writes_before = 1});
    update.WriteSlot(4, MakeRecord({"written, then put back", "", "", "", "", ""}));
    EXPECT_THROW(update.WriteSlot(5, ItemRecord{}), PlatformError);
  }
  EXPECT_EQ(FileBytes("F.DAT"), before);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(".")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"F.DAT"});  // nothing else left behind
}

}  // namespace
}  // namespace reelbox
