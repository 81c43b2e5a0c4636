// An edit saved from the record browser stores what the editor took: up to 60 characters of
// a text field and up to 7 of the Value; one character more beeps and starts that field again.
#include <gtest/gtest.h>

#include <string>

#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/search_run.hpp"

namespace reelbox {
namespace {

using testing::Fields;
using testing::MakeRecord;
using testing::ProgramHarness;
using testing::RecordBytes;
using testing::SlotBytes;
using testing::Titled;

TEST(SavedEdit, EachFieldTakesWhatFitsItAndNoMore) {
  struct Case {
    const char* name;
    std::string typed;  // the six fields as typed in the editor, each ended by Enter
    Fields saved;
    int beeps;
  };
  const std::string sixty(60, 'T');
  const Case cases[] = {
      {"a Value of 7 characters",
       "\r\r\r\r\r1234.56\r",
       {"Heat", "Actor", "1999", "VHS", "PG", "1234.56"},
       0},
      {"an 8th character of the Value starts it again",
       "\r\r\r\r\r12345678"
       "9\r",
       {"Heat", "Actor", "1999", "VHS", "PG", "9"},
       1},
      {"a Title of 60 characters",
       sixty + "\r\r\r\r\r\r",
       {sixty, "Actor", "1999", "VHS", "PG", "1"},
       0},
      {"a 61st character of the Title starts it again",
       sixty + "TNew\r\r\r\r\r\r",
       {"New", "Actor", "1999", "VHS", "PG", "1"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Heat")});
    // Every record, E, the fields, Save: the search starts again on the record saved; Q.
    p.terminal().Type("\r\re" + c.typed + "y").Then([&] {
      EXPECT_EQ(p.Screen(8, 8).substr(0, 19), "Record Number :  1 ");
    });
    p.terminal().Type("q");
    testing::RunSearch(p);
    EXPECT_EQ(SlotBytes("VIDEO1.DAT", 1), RecordBytes(MakeRecord(c.saved)));
    EXPECT_EQ(p.terminal().BellCount(), c.beeps);
  }
}

}  // namespace
}  // namespace reelbox
