#include "activities/add_records.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/private_mounts.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::ColourText;
using testing::Fields;
using testing::FileBytes;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::RecordBytes;
using testing::Rows;
using testing::SlotBytes;

/// Enter after each text: one record typed into the form.
std::string Typed(const Fields& fields) {
  std::string keys;
  for (const std::string& f : fields) keys += f + "\r";
  return keys;
}

const Fields kAlien = {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"};
const Fields kHeat = {"Heat", "Al Pacino", "1995", "DVD", "R", "9.99"};
const std::string kQuitYes = "\ry";  // Enter alone at Title, then [Y]es

void RunAdd(ProgramHarness& p) {
  p.EnterActivity("ADD   ");
  AddRecords(p.console(), p.state, p.file);
}

TEST(AddRecords, FormScreen) {
  ProgramHarness p;
  bool seen = false;
  p.terminal()
      .Type("Alien\rSigourney \"Weaver\"\rSigourney Weaver\r1979\rVHS\rR\r12345678\r  19.95")
      .Then([&] {
        seen = true;
        EXPECT_EQ(
            p.Screen(5, 25),
            Rows({
                " 0  Records in current file",
                "Enter new item information",
                "Limit 60 characters per line (7 for last field if it is numeric).",
                "",
                "Title         : Alien",
                "Actors        : Sigourney \"Weaver\"",
                "Actors        : Sigourney Weaver",
                "Release Year  : 1979",
                "Format        : VHS",
                "Rating        : R",
                "Value         : 12345678",
                "Value         :   19.95",
                "",
                "",
                "",
                "",
                "",
                "",
                "",
                "────────────────────────────────────────────────────────────────────────────────",
                "Enter data.  Press [ENTER] alone to quit...",
            }));
        const std::map<std::uint8_t, char> legend = {
            {MakeAttr(7, 0), '.'}, {MakeAttr(15, 0), 'W'}, {MakeAttr(0, 7), 'G'}};
        EXPECT_EQ(ColourText(p.Visible(), legend, 9, 10),
                  std::string(21, 'W') + std::string(59, '.') + "\n" + std::string(80, '.'));
        EXPECT_EQ(ColourText(p.Visible(), legend, 25, 25), std::string(80, 'G'));
        EXPECT_EQ(p.terminal().BellCount(), 2);  // the quote and the long Value
      });
  p.terminal().Type("\r" + kQuitYes);
  RunAdd(p);
  EXPECT_TRUE(seen);
  EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1),
            RecordBytes(MakeRecord({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "  19.95"})));
}

TEST(AddRecords, StatusLineWhileTheFileIsScanned) {
  ProgramHarness p;
  p.terminal().KeepHistory(true);
  testing::WriteNumberedFile("VIDEO1.DAT", 3);
  p.terminal().Type(kQuitYes);
  RunAdd(p);
  // The screen shows "One moment..." in blinking black on grey while the file is scanned.
  const CellGrid& first = p.terminal().History().front();
  EXPECT_EQ(testing::ScreenText(first, 25, 25), "One moment...");
  EXPECT_EQ(first[CellIndex(25, 1)].attr, MakeAttr(16, 7));
  EXPECT_EQ(first[CellIndex(25, 80)].attr, MakeAttr(0, 7));
  EXPECT_EQ(p.terminal().History().back()[CellIndex(25, 1)].attr, MakeAttr(0, 7));
  EXPECT_EQ(p.console().ForeColour(), 7);
  EXPECT_EQ(p.console().BackColour(), 1);
}

TEST(AddRecords, SlotChoice) {
  struct Case {
    const char* name;
    std::vector<testing::Fields> before;  // empty Title "-" marks a removed slot
    std::string keys;
    std::vector<int> slots_written;        // in order, the records typed
    std::vector<std::string> count_lines;  // the count line of each form shown
  };
  std::vector<Fields> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({"Title " + std::to_string(i), "", "", "", "", ""});
  ten[2] = {"-", "", "", "", "", ""};
  const Case cases[] = {
      {"empty file: slot 1", {}, Typed(kAlien) + kQuitYes, {1}, {" 0  Records in current file"}},
      {"slot 3 of 10 removed: slot 3, then 11",
       ten,
       Typed(kAlien) + Typed(kHeat) + kQuitYes,
       {3, 11},
       {" 10  Records in current file", " 10  Records in current file"}},
      {"N at the quit question reuses the slot",
       ten,
       "\rn" + Typed(kAlien) + kQuitYes,
       {3},
       {" 10  Records in current file"}},
      {"appending: N keeps the slot after the last", {}, "\rn" + Typed(kAlien) + kQuitYes, {1}, {}},
      {"Y writes nothing", ten, kQuitYes, {}, {}},
      {"Enter at the question is yes", ten, "\r\r", {}, {}},
      {"a Title of blanks is an empty one", {}, "   \ry", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    std::vector<ItemRecord> records;
    for (const Fields& f : c.before) {
      records.push_back(f[0] == "-" ? testing::RemovedRecord() : MakeRecord(f));
    }
    testing::WriteDataFile("VIDEO1.DAT", records);
    const std::string before = FileBytes("VIDEO1.DAT");
    std::vector<std::string> count_lines;
    p.terminal().KeepHistory(true);
    p.terminal().Type(c.keys);
    RunAdd(p);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    const std::string after = FileBytes("VIDEO1.DAT");
    std::vector<int> written;
    for (std::size_t k = 1; k * kSlotSize <= after.size(); ++k) {
      const std::string old =
          before.size() >= k * kSlotSize ? before.substr((k - 1) * kSlotSize, kSlotSize) : "";
      if (after.substr((k - 1) * kSlotSize, kSlotSize) != old)
        written.push_back(static_cast<int>(k));
    }
    std::vector<int> expected = c.slots_written;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    if (!c.slots_written.empty()) {
      EXPECT_EQ(SlotBytes("VIDEO1.DAT", c.slots_written[0]), RecordBytes(MakeRecord(kAlien)));
    }
    for (const std::string& line : c.count_lines) {
      bool shown = false;
      for (const CellGrid& g : p.terminal().History())
        shown |= testing::ScreenText(g, 5, 5) == line;
      EXPECT_TRUE(shown) << line;
    }
  }
}

TEST(AddRecords, FieldChecks) {
  struct Case {
    const char* name;
    std::string keys;
    Fields stored;
    int beeps;
  };
  const Case cases[] = {
      {"a double quote in Actors is asked again, the Title kept",
       "Alien\rSigourney \"Weaver\"\rSigourney Weaver\r1979\rVHS\rR\r19.95\r", kAlien, 1},
      {"a Value of 8 characters is refused",
       "Alien\rSigourney Weaver\r1979\rVHS\rR\r12345678\r19.95\r", kAlien, 1},
      {"7 characters after leading blanks are accepted",
       "Alien\rSigourney Weaver\r1979\rVHS\rR\r  19.95\r",
       {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "  19.95"},
       0},
      {"trailing blanks do not count", "Alien\rSigourney Weaver\r1979\rVHS\rR\r19.95      \r",
       kAlien, 0},
      {"a quote in the Value is refused", "Alien\rSigourney Weaver\r1979\rVHS\rR\r1\"5\r19.95\r",
       kAlien, 1},
      {"70 characters keep 60 and a quote past 60 is no fault",
       std::string(64, 'a') + "\"bcde\r\r\r\r\r\r",
       {std::string(60, 'a'), "", "", "", "", ""},
       0},
      {"Enter alone in the other fields stores blanks",
       "Heat\r\r\r\r\r\r",
       {"Heat", "", "", "", "", ""},
       0},
      {"a Title with leading blanks is kept as typed",
       "  Alien\r\r\r\r\r\r",
       {"  Alien", "", "", "", "", ""},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    p.terminal().Type(c.keys + kQuitYes);
    RunAdd(p);
    EXPECT_EQ(FileBytes("VIDEO1.DAT"), RecordBytes(MakeRecord(c.stored)));
    EXPECT_EQ(p.terminal().BellCount(), c.beeps);
  }
}

TEST(AddRecords, LowToneAfterEachRecord) {
  ProgramHarness p;
  p.terminal().Type(Typed(kAlien) + kQuitYes);
  RunAdd(p);
  std::vector<double> tones;
  for (const auto& t : p.terminal().Tones()) tones.push_back(t.hertz);
  EXPECT_EQ(tones, (std::vector<double>{100, 150}));  // the record's tone, then the question's
  EXPECT_EQ(p.terminal().Tones()[0].duration, std::chrono::milliseconds(27));
}

TEST(AddRecords, CapacityOf32000Slots) {
  {
    SCOPED_TRACE("the record that fills slot 32000 is stored, then the message");
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 31999);
    bool shown = false;
    p.terminal().Type(Typed(kAlien)).Then([&] {
      shown = true;
      EXPECT_EQ(p.Message().text, "File at capacity.");
      // Over the form, without the tone of a stored record and without a scan for the next.
      EXPECT_EQ(p.Screen(25, 25), "Enter data.  Press [ENTER] alone to quit...");
    });
    p.terminal().Press(keys::kEnter);
    RunAdd(p);
    EXPECT_TRUE(shown);
    ASSERT_EQ(p.terminal().Tones().size(), 1u);
    EXPECT_EQ(p.terminal().Tones()[0].hertz, 150);  // the message box's own
    EXPECT_EQ(fs::file_size("VIDEO1.DAT"), 32000 * kSlotSize);
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 32000), RecordBytes(MakeRecord(kAlien)));
  }
  {
    SCOPED_TRACE("a full file takes nothing: the message comes before the form");
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 32000);
    const std::string before = FileBytes("VIDEO1.DAT");
    p.terminal().Then([&] {
      EXPECT_EQ(p.Message().text, "File at capacity.");
      EXPECT_EQ(p.Screen(9, 9).find("Title"), std::string::npos);
    });
    p.terminal().Press(keys::kEnter);
    RunAdd(p);
    EXPECT_TRUE(FileBytes("VIDEO1.DAT") == before);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
  }
  {
    SCOPED_TRACE("a removed slot in a full file is still reused");
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 32000);
    {
      DataFile file;
      file.Open("VIDEO1.DAT");
      file.WriteSlot(500, testing::RemovedRecord());
    }
    // The record fills the last free slot: Enter closes "File at capacity." and ADD ends.
    p.terminal().Type(Typed(kAlien)).Press(keys::kEnter);
    RunAdd(p);
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 500), RecordBytes(MakeRecord(kAlien)));
    EXPECT_EQ(fs::file_size("VIDEO1.DAT"), 32000 * kSlotSize);
  }
}

TEST(AddRecords, NoSlotPast32000InALongerFile) {
  // A file of 32005 slots, made elsewhere: only its first 32000 slots take records.
  struct Case {
    const char* name;
    std::vector<int> removed;
    int slot_written;  // 0: none, "File at capacity." before the form
  };
  const Case cases[] = {
      {"every slot in use", {}, 0},
      {"slot 32001 removed", {32001}, 0},
      {"slot 32003 removed", {32003}, 0},
      {"slot 100 removed: it takes one record, then the file is full", {100, 32002}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 32005);
    {
      DataFile file;
      file.Open("VIDEO1.DAT");
      for (int k : c.removed) file.WriteSlot(k, testing::RemovedRecord());
    }
    const std::string before = FileBytes("VIDEO1.DAT");
    bool shown = false;
    if (c.slot_written != 0) p.terminal().Type(Typed(kAlien));
    p.terminal().Then([&] {
      shown = true;
      EXPECT_EQ(p.Message().text, "File at capacity.") << p.Screen();
    });
    p.terminal().Press(keys::kEnter);
    RunAdd(p);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    const std::string after = FileBytes("VIDEO1.DAT");
    ASSERT_EQ(after.size(), before.size());
    for (int k = 1; k <= 32005; ++k) {
      const std::size_t at = static_cast<std::size_t>(k - 1) * kSlotSize;
      if (k == c.slot_written) {
        EXPECT_EQ(after.substr(at, kSlotSize), RecordBytes(MakeRecord(kAlien)));
      } else if (after.compare(at, kSlotSize, before, at, kSlotSize) != 0) {
        ADD_FAILURE() << "slot " << k << " was written";
        break;
      }
    }
  }
}

TEST(AddRecords, AFileThatCannotBeWrittenIsToldBeforeTheForm) {
  struct Case {
    const char* name;
    // Makes the file so; false when that cannot be done here. A file system mounted for it
    // goes into `mounted`.
    std::function<bool(ProgramHarness&, const fs::path& file, fs::path& mounted)> make;
  };
  /// Unmounts what a case mounted, whatever happens in the case.
  struct Unmounted {
    fs::path point;
    ~Unmounted() {
      if (!point.empty()) ::umount2(point.c_str(), MNT_DETACH);
    }
  };
  const Case cases[] = {
      {"a file of mode 0444, for a user other than root",
       [](ProgramHarness&, const fs::path& file, fs::path&) {
         if (::geteuid() == 0) return false;  // root writes it anyway
         fs::permissions(file,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return true;
       }},
      {"a file on a file system mounted read-only (as root)",
       [](ProgramHarness& p, const fs::path& file, fs::path& mounted) {
         // In a mount namespace of the test's own, never in the machine's mount table.
         if (!testing::MakeMountsPrivate().empty()) return false;
         const fs::path mount_point = p.dir.path() / "ro";
         fs::create_directory(mount_point);
         if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
         mounted = mount_point;
         fs::copy_file(file, mount_point / "VIDEO1.DAT");
         if (::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
           return false;
         p.state.CurrentPath = (mount_point / "VIDEO1.DAT").string();
         return true;
       }},
      {"a file that can only be read, by an injected fault",
       [](ProgramHarness& p, const fs::path&, fs::path&) {
         p.file.InjectFaults({.read_only = true});
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 2);
    Unmounted unmounted;
    if (!c.make(p, p.dir.path() / "VIDEO1.DAT", unmounted.point)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
      continue;
    }
    const std::string before = FileBytes(p.state.CurrentPath);
    bool shown = false;
    p.terminal().Then([&] {
      shown = true;
      EXPECT_EQ(p.Message().text, "Error! Permission denied") << p.Screen();
      EXPECT_EQ(p.Screen(9, 9).find("Title"), std::string::npos);  // no form: nothing is typed
    });
    p.terminal().Press(keys::kEnter);
    RunAdd(p);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_TRUE(FileBytes(p.state.CurrentPath) == before);
    EXPECT_FALSE(p.file.IsOpen());
  }
}

TEST(AddRecords, FileFailuresShowAMessageAndKeepTheRecordsStored) {
  struct Case {
    const char* name;
    DataFile::Faults faults;
    const char* message;
  };
  const Case cases[] = {
      {"full disk", {.write = error::kDiskFull, .writes_before = 1}, "Insufficient Drive Space"},
      {"a file that can only be read", {.read_only = true}, "Error! Permission denied"},
      {"input past the end",
       {.write = error::kInputPastEnd, .writes_before = 1},
       "Error! File Corrupted"},
      {"bad file name", {.open = error::kBadFileName}, "Error! Bad File mode "},
      {"device error",
       {.write = error::kDeviceIoError, .writes_before = 1},
       "Error! Device I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteNumberedFile("VIDEO1.DAT", 2);
    p.file.InjectFaults(c.faults);
    bool shown = false;
    const bool first_write_fails = c.faults.read_only || c.faults.open != 0;
    // A file that cannot be written is told before the form: nothing is typed for it.
    if (c.faults.open == 0 && !c.faults.read_only) p.terminal().Type(Typed(kAlien));
    if (!first_write_fails) p.terminal().Type(Typed(kHeat));
    p.terminal().Then([&] {
      shown = true;
      EXPECT_EQ(p.Message().text, c.message) << p.Screen(11, 11);
      EXPECT_EQ(p.Visible()[CellIndex(11, 30)].attr, MakeAttr(14, 4));
    });
    p.terminal().Press(keys::kEnter);
    RunAdd(p);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(p.terminal().ScriptUsedUp());
    EXPECT_FALSE(p.file.IsOpen());
    const int expected_slots = first_write_fails ? 2 : 3;
    EXPECT_EQ(fs::file_size("VIDEO1.DAT"), static_cast<std::uintmax_t>(expected_slots) * kSlotSize);
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 2),
              RecordBytes(MakeRecord({"Title 2", "Actor", "1999", "VHS", "PG", "1"})));
    if (!first_write_fails) {
      EXPECT_EQ(SlotBytes("VIDEO1.DAT", 3), RecordBytes(MakeRecord(kAlien)));
    }
  }
}

}  // namespace
}  // namespace reelbox
