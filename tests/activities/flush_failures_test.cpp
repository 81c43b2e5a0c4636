// What was written to the data file is flushed to the disk when the activity closes it; a
// flush that fails then is reported, in the activity's usual box, never passed over.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "activities/add_records.hpp"
#include "activities/search.hpp"
#include "console/platform_error.hpp"
#include "support/data_files.hpp"
#include "support/program_harness.hpp"
#include "support/search_run.hpp"

namespace reelbox {
namespace {

using testing::ProgramHarness;
using testing::Titled;

TEST(FlushOnClose, AFailedFlushIsReportedByTheActivityThatWrote) {
  struct Case {
    const char* name;
    std::string keys;  // up to the message
    std::function<void(ProgramHarness&)> run;
  };
  const auto add = [](ProgramHarness& p) {
    p.EnterActivity("ADD   ");
    AddRecords(p.console(), p.state, p.file);
  };
  const Case cases[] = {
      {"ADD: the record stored, the file closed before the next form",
       "Alien\rSigourney Weaver\r1979\rVHS\rR\r19.95\r", add},
      {"SEARCH: an edit saved, the file closed before the search starts again",
       "\r\re\rRobert De Niro\r\r\r\r\ry", testing::RunSearch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness p;
    testing::WriteDataFile("VIDEO1.DAT", {Titled("Heat")});
    p.file.InjectFaults({.flush = error::kDeviceIoError});
    testing::BoxMessage seen;
    p.terminal().Type(c.keys);
    p.AnswerMessage(seen);
    c.run(p);
    EXPECT_EQ(seen.text, "Error! Device I/O error") << p.Screen();
    EXPECT_EQ(seen.attr, MakeAttr(14, 4));  // the activity's usual box: yellow on red
    EXPECT_FALSE(p.file.IsOpen());
  }
}

}  // namespace
}  // namespace reelbox
