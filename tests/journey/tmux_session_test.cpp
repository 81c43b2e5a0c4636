// The tmux session of the journeys: its server ends when the session goes, also when tmux
// cannot be asked to end it, and the session's going never throws (a throw there would end
// the whole test program).
#include "tests/journey/tmux_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "console/unique_fd.hpp"
#include "support/stand_ins.hpp"
#include "support/temp_dir.hpp"

namespace reelbox::journey {
namespace {

/// Takes every descriptor this process may still open but one, for as long as it lives: no
/// pipe can be made and no program started meanwhile (a directory can still be read, so
/// that the session's own can be removed).
class DescriptorsUsedUp {
 public:
  DescriptorsUsedUp() {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    rlimit fewer = before_;
    fewer.rlim_cur = std::min<rlim_t>(before_.rlim_cur, 256);
    ::setrlimit(RLIMIT_NOFILE, &fewer);
    for (UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); fd;
         fd = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC))) {
      held_.push_back(std::move(fd));
    }
    if (!held_.empty()) held_.pop_back();
  }
  ~DescriptorsUsedUp() {
    held_.clear();
    ::setrlimit(RLIMIT_NOFILE, &before_);
  }
  DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
  DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

 private:
  rlimit before_{};
  std::vector<UniqueFd> held_;
};

TEST(TmuxSessionEnd, ItsServerEndsWhenTheSessionGoesWithoutAThrow) {
  if (!TmuxSession::Available())
    GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
  struct Case {
    const char* name;
    bool descriptors_left;
  };
  for (const Case& c : {Case{"tmux is asked to end it", true},
                        Case{"no descriptor is left to ask tmux with", false}}) {
    SCOPED_TRACE(c.name);
    const testing::TempDir dir;
    auto session = std::make_unique<TmuxSession>(dir.path());
    const pid_t server = session->ServerPid();
    const std::filesystem::path socket = session->Socket();
    ASSERT_GT(server, 0);
    if (c.descriptors_left) {
      session.reset();
    } else {
      const DescriptorsUsedUp used_up;
      session.reset();
    }
    EXPECT_TRUE(testing::ProcessEnded(server)) << "the tmux server " << server << " runs on";
    EXPECT_FALSE(std::filesystem::exists(socket.parent_path())) << "the socket is left behind";
  }
}

}  // namespace
}  // namespace reelbox::journey
