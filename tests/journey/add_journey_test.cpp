// Adding records in the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

class AddJourney : public Journey {};

TEST_F(AddJourney, TwoRecordsIntoANewFile) {
  StartToMenu();
  tmux_->Keys({"1", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Records in current file")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForText("Current mode: ADD"));
  EXPECT_EQ(tmux_->Screen()[4], " 0  Records in current file");
  EXPECT_EQ(tmux_->Screen()[24], "Enter data.  Press [ENTER] alone to quit...");
  const std::vector<std::vector<std::string>> records = {
      {"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"},
      {"Das Boot", "J\xC3\xBCrgen Prochnow", "1981", "DVD", "R",
       "  12.5"},  // ü is in code page 437
  };
  for (const auto& record : records) {
    ASSERT_TRUE(tmux_->WaitForRow(9, "Title         :")) << tmux_->Dump();
    for (std::size_t k = 0; k < record.size(); ++k) {
      tmux_->Type(record[k]);
      tmux_->Keys({"Enter"});
      if (k == 0) {
        ASSERT_TRUE(tmux_->WaitForRow(10, "Actors        :")) << tmux_->Dump();
      }
    }
    ASSERT_TRUE(tmux_->WaitForText(records.back() == record ? " 2  Records" : " 1  Records"))
        << tmux_->Dump();
  }
  // The form as it stands, then quit adding.
  EXPECT_EQ(tmux_->Screen()[8], "Title         :");
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Quit Adding? (Y/n)")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();

  std::ifstream in(dir_ / "VIDEO1.DAT", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string expected = Padded("Alien") + Padded("Sigourney Weaver") + Padded("1979") +
                               Padded("VHS") + Padded("R") + Padded("19.95") + Padded("Das Boot") +
                               Padded("J\x81rgen Prochnow") + Padded("1981") + Padded("DVD") +
                               Padded("R") + Padded("  12.5");
  EXPECT_EQ(bytes.str().size(), 720u);
  EXPECT_EQ(bytes.str(), expected);
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
