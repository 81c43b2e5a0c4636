#include "tests/journey/journey.hpp"

#include <unistd.h>

#include <fstream>
#include <utility>

namespace reelbox::journey {

namespace fs = std::filesystem;

std::string Padded(const std::string& text) { return text + std::string(60 - text.size(), ' '); }

std::string SlotBytes(const std::vector<std::string>& fields) {
  std::string bytes;
  for (const std::string& f : fields) bytes += Padded(f);
  return bytes;
}

bool ProcessEnded(const fs::path& pid_file) {
  const std::string number = FileBytes(pid_file);
  if (number.find_first_of("0123456789") == std::string::npos) return false;
  const fs::path stat = fs::path("/proc") / std::to_string(std::stoi(number)) / "stat";
  for (int i = 0; i < 40; ++i) {
    const std::string line = FileBytes(stat);
    const std::size_t name_end = line.rfind(')');
    if (line.empty() || (name_end != std::string::npos && line.compare(name_end, 4, ") Z ") == 0)) {
      return true;
    }
    ::usleep(50000);
  }
  return false;
}

std::string Journey::StandInSpooler(const std::string& body, const std::string& lpstat) {
  const fs::path bin = dir_ / "spooler";
  fs::create_directories(bin);
  for (const auto& [name, script] : {std::pair{"lp", body}, std::pair{"lpstat", lpstat}}) {
    std::ofstream(bin / name) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(bin / name, fs::perms::owner_all);
  }
  return "PATH='" + bin.string() + "':$PATH";
}

void Journey::SetUp() {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
  dir_ = temp_.emplace().path();
  tmux_ = std::make_unique<TmuxSession>(dir_);
}

void Journey::TearDown() {
  tmux_.reset();
  temp_.reset();
}

void Journey::Start(const std::vector<std::string>& environment, bool directly) {
  std::string command;
  for (const std::string& e : environment) command += e + " ";
  // Through a shell of its own, so that the status line follows even when the interactive
  // shell has had the program stopped and continued.
  if (directly) {
    command += "'" + ProgramPath() + "'";
  } else {
    command += "/bin/sh -c '\"" + ProgramPath() + "\"; echo status=$?'";
  }
  tmux_->Run(command);
  ASSERT_TRUE(tmux_->WaitForText("Press Any key...")) << tmux_->Dump();
}

void Journey::StartToMenu(const std::vector<std::string>& environment, bool directly) {
  Start(environment, directly);
  tmux_->Keys({"Space"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
}

void Journey::QuitFromMenu(int status) {
  tmux_->Keys({"8", "Enter"});
  ASSERT_TRUE(tmux_->WaitForText("Quit?")) << tmux_->Dump();
  tmux_->Keys({"y"});
  ASSERT_TRUE(tmux_->WaitForText("Thanks for using REELBOX")) << tmux_->Dump();
  tmux_->Keys({"Space"});
  ExpectTerminalGivenBack(status);
}

void Journey::ExpectTerminalGivenBack(int status) {
  if (status != -1) {
    ASSERT_TRUE(tmux_->WaitForText("status=" + std::to_string(status))) << tmux_->Dump();
  }
  ASSERT_TRUE(tmux_->WaitFor([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.rfind("journey$", 0) == 0 && row.find("status") == std::string::npos) return true;
    }
    return false;
  })) << tmux_->Dump();
  EXPECT_EQ(tmux_->Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux_->Format("#{cursor_flag}"), "1");
  EXPECT_EQ(tmux_->Format("#{wrap_flag}"), "1");
  EXPECT_EQ(
      tmux_->Format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"),
      "0000");
}

}  // namespace reelbox::journey
