// Printing through a real CUPS print server: the journey starts a cupsd of its own, on a
// socket in its directory, with one queue that prints to /dev/null, and the real lp and
// lpstat talk to it. Skipped where CUPS is not installed or its server cannot start here.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/journey/journey.hpp"

namespace reelbox::journey {
namespace {

namespace fs = std::filesystem;

/// A cupsd of the test's own in `dir`, listening only on a socket there, with the queue
/// "reelbox" (to /dev/null) as its default. Ended when this goes.
class PrivateCups {
 public:
  explicit PrivateCups(const fs::path& dir) : dir_(dir), socket_(dir / "cups.sock") {
    for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp"}) {
      fs::create_directories(dir / sub);
    }
    std::ofstream(dir / "root" / "cupsd.conf")
        << "LogLevel warn\nListen " << socket_.string() << "\nBrowsing No\nWebInterface No\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(dir / "root" / "cups-files.conf")
        << "ServerRoot " << (dir / "root").string() << "\nRequestRoot " << (dir / "spool").string()
        << "\nCacheDir " << (dir / "cache").string() << "\nStateDir " << (dir / "state").string()
        << "\nTempDir " << (dir / "tmp").string() << "\nErrorLog "
        << (dir / "log" / "error_log").string() << "\nAccessLog "
        << (dir / "log" / "access_log").string() << "\nPageLog "
        << (dir / "log" / "page_log").string() << "\nFileDevice Yes\nSystemGroup root\n";
    const std::string conf = (dir / "root" / "cupsd.conf").string();
    const std::string files = (dir / "root" / "cups-files.conf").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const std::string log = (dir / "log" / "cupsd.out").string();
      if (std::freopen(log.c_str(), "w", stdout) == nullptr) ::_exit(126);
      ::dup2(STDOUT_FILENO, STDERR_FILENO);
      ::execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !Answers(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~PrivateCups() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  /// Whether CUPS is installed here: its server and the commands the journey uses.
  static bool Installed() {
    for (const char* program :
         {kCupsd, "/usr/bin/lp", "/usr/bin/lpstat", "/usr/sbin/lpadmin", "/usr/sbin/cupsdisable"}) {
      if (::access(program, X_OK) != 0) return false;
    }
    return true;
  }
  /// Whether the server answers.
  bool Answers() const { return Command("lpstat -r") == 0; }
  /// Runs a CUPS command line against this server, for at most 10 seconds: its exit status.
  int Command(const std::string& line) const {
    const std::string full = "CUPS_SERVER='" + socket_.string() + "' HOME='" + dir_.string() +
                             "' timeout 10 " + line + " >/dev/null 2>&1";
    const int status = std::system(full.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  /// What the server's log says, for failure messages.
  std::string Log() const {
    return FileBytes(dir_ / "log" / "cupsd.out") + FileBytes(dir_ / "log" / "error_log");
  }
  const fs::path& Socket() const { return socket_; }

 private:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";
  fs::path dir_;
  fs::path socket_;
  pid_t pid_ = -1;
};

class CupsJourney : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    if (IsSkipped()) return;
    if (!PrivateCups::Installed()) {
      GTEST_SKIP() << "CUPS (cupsd, lp, lpstat, lpadmin) is not installed: the journey "
                      "through a real print server is skipped";
    }
    cups_.emplace(dir_ / "cups");
    if (!cups_->Answers()) {
      GTEST_SKIP() << "a print server of the test's own could not start here:\n" << cups_->Log();
    }
    ASSERT_EQ(cups_->Command("lpadmin -p reelbox -E -v file:///dev/null"), 0) << cups_->Log();
    ASSERT_EQ(cups_->Command("lpadmin -d reelbox"), 0) << cups_->Log();
  }
  void TearDown() override {
    cups_.reset();
    Journey::TearDown();
  }
  /// The settings that send the program's jobs to the test's own server.
  std::vector<std::string> Environment(const std::string& more = "") const {
    // Nothing of the user's own printer settings: no LPDEST, no PRINTER, no lpoptions.
    std::vector<std::string> settings = {"env -u LPDEST -u PRINTER",
                                         "CUPS_SERVER='" + cups_->Socket().string() + "'",
                                         "HOME='" + dir_.string() + "'"};
    if (!more.empty()) settings.push_back(more);
    return settings;
  }
  /// PRINT Database of a catalogue of one record, answered Y.
  void PrintTheCatalogue(const std::vector<std::string>& environment) {
    std::ofstream(dir_ / "VIDEO1.DAT", std::ios::binary)
        << SlotBytes({"Alien", "Sigourney Weaver", "1979", "VHS", "R", "19.95"});
    StartToMenu(environment);
    tmux_->Keys({"3", "Enter"});
    ASSERT_TRUE(tmux_->WaitForText("Choose [Y]es if printer is ready")) << tmux_->Dump();
    tmux_->Keys({"y"});
  }

  std::optional<PrivateCups> cups_;
};

TEST_F(CupsJourney, AJobInADisabledQueueIsSaidToWait) {
  ASSERT_EQ(cups_->Command("cupsdisable reelbox"), 0) << cups_->Log();
  PrintTheCatalogue(Environment());
  ASSERT_TRUE(tmux_->WaitForRow(11, "The printer reelbox is stopped; the")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(12, "job waits in its queue")) << tmux_->Dump();
  // The job is there, waiting.
  EXPECT_EQ(cups_->Command("sh -c 'lpstat -o reelbox | grep -q reelbox-1'"), 0) << cups_->Log();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu();
}

TEST_F(CupsJourney, AJobInAQueueThatRunsIsNotHeldUp) {
  PrintTheCatalogue(Environment());
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  EXPECT_EQ(tmux_->Screen()[10].find("stopped"), std::string::npos) << tmux_->Dump();
  QuitFromMenu();
}

TEST_F(CupsJourney, TheSpoolersReasonIsShownWhole) {
  PrintTheCatalogue(Environment("LPDEST=nosuch"));
  ASSERT_TRUE(tmux_->WaitForRow(11, "Printer error, Please Check")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(12, "lp: Error - LPDEST environment")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(13, "variable names default destination")) << tmux_->Dump();
  EXPECT_TRUE(tmux_->WaitForRow(14, "that does not exist.")) << tmux_->Dump();
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(tmux_->WaitForText("8  - QUIT")) << tmux_->Dump();
  QuitFromMenu();
}

}  // namespace
}  // namespace reelbox::journey
