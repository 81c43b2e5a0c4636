// A data file named on the command line: in use from the first screen, as if LOAD had chosen
// it, or refused there as LOAD refuses a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/main_loop.hpp"
#include "console/platform_error.hpp"
#include "store/data_file.hpp"
#include "store/file_operations.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/screen_text.hpp"

namespace reelbox {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MakeRecord;
using testing::ProgramHarness;

TEST(NamedFile, InUseAsIfLoadHadChosenItOrRefusedOnTheFirstScreen) {
  struct Case {
    const char* name;
    std::function<void()> make;  // in the start-up directory
    std::function<std::string()> named;
    std::string refusal;  // the message on the first screen, or none
    std::string header;   // the file in use at the menu
    std::string added_to;
  };
  const auto films = [] {
    fs::create_directory("films");
    testing::WriteDataFile("films/ALIEN.DAT", {MakeRecord({"Alien", "", "", "", "", ""})});
  };
  const Case cases[] = {
      {"a data file in a directory below", films, [] { return std::string("films/ALIEN.DAT"); }, "",
       "ALIEN.DAT", "films/ALIEN.DAT"},
      {"the same with ./ before it", films, [] { return std::string("./films/ALIEN.DAT"); }, "",
       "ALIEN.DAT", "films/ALIEN.DAT"},
      {"the same by its whole path", films,
       [] { return (fs::current_path() / "films" / "ALIEN.DAT").string(); }, "", "ALIEN.DAT",
       "films/ALIEN.DAT"},
      {"a file that is not there, which is not made", [] {},
       [] { return std::string("NOSUCH.DAT"); }, "Error! Path not found", "VIDEO1.DAT",
       "VIDEO1.DAT"},
      {"a directory: LOAD's message", [] { fs::create_directory("OLD.DAT"); },
       [] { return std::string("OLD.DAT"); }, "Error! Bad file mode/name", "VIDEO1.DAT",
       "VIDEO1.DAT"},
      {"a file of more than 32000 slots: LOAD's message",
       [] { testing::SizedFile("BIG.DAT", (kMaxSlots + 1) * std::uintmax_t{360}); },
       [] { return std::string("BIG.DAT"); }, "File too large", "VIDEO1.DAT", "VIDEO1.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    c.make();
    const std::string named = c.named();
    const std::string before = FileBytes(c.added_to);
    const bool existed = fs::exists(named);
    p.terminal().Type("x");  // the title screen's key
    std::string refusal;
    std::string header_under_it;
    if (!c.refusal.empty()) {
      p.terminal().Then([&] {
        refusal = p.Message().text;
        header_under_it = p.Screen(3, 3);
      });
      p.terminal().Press(keys::kEnter);
    }
    std::string header;
    p.terminal().Then([&] { header = p.Screen(3, 3); });
    // A record added goes into the file in use.
    p.terminal().Type("1\rRan\r\r\r\r\r\r").Settle().Type("\ry8\ry");
    RunProgram(p.console(), named);

    EXPECT_EQ(refusal, c.refusal);
    if (!c.refusal.empty()) {
      // The refusal stands over the first screen, which names the file refused.
      const std::string shown_name = fs::path(named).filename().string();
      EXPECT_EQ(header_under_it.rfind("Current file: " + shown_name + " ", 0), 0u)
          << header_under_it;
    }
    EXPECT_EQ(header.rfind("Current file: " + c.header + " ", 0), 0u) << header;
    const std::string after = FileBytes(c.added_to);
    EXPECT_EQ(after.size(), before.size() + 360);
    EXPECT_EQ(after.substr(before.size(), 3), "Ran");
    EXPECT_EQ(fs::exists(named), existed);  // nothing is made by the name
  }
}

}  // namespace
}  // namespace reelbox
