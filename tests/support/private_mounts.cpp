#include "support/private_mounts.hpp"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>

#include "console/fd_io.hpp"
#include "support/temp_dir.hpp"

namespace reelbox::testing {
namespace {

using Clock = std::chrono::steady_clock;

// What the child tells the test: one record for each result of its body, a kind letter (F
// for a failure, S for a skip), the file, the line and the message, each ended by a zero byte.
std::string Report(const ::testing::TestPartResultArray& results) {
  std::string report;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& r = results.GetTestPartResult(i);
    if (!r.failed() && !r.skipped()) continue;
    report += r.skipped() ? 'S' : 'F';
    report += std::string(r.file_name() ? r.file_name() : "") + '\0';
    report += std::to_string(r.line_number()) + '\0';
    report += std::string(r.message()) + '\0';
  }
  return report;
}

/// The record of a body that could not be run: a skip, saying why.
std::string SkipRecord(const std::string& why) {
  return std::string("S") + '\0' + "0" + '\0' + why + '\0';
}

/// In the child: the fresh root, then the body; what to tell the test.
std::string RunInFreshRoot(const std::function<void()>& body, const std::string& mount_point) {
  const std::string made = MakeMountsPrivate();
  if (!made.empty()) return SkipRecord(made);
  auto failed = [](const std::string& step) {
    return SkipRecord(step + ": " + std::strerror(errno));
  };
  if (::mount("reelbox-root", mount_point.c_str(), "tmpfs", 0, "size=16m,mode=755") != 0)
    return failed("a tmpfs for the root");
  if (::mkdir((mount_point + "/tmp").c_str(), 01777) != 0) return failed("its /tmp");
  if (::chroot(mount_point.c_str()) != 0 || ::chdir("/") != 0) return failed("chroot");
  ::setenv("TMPDIR", "/tmp", 1);
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    try {
      body();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the body threw: " << e.what();
    } catch (...) {
      ADD_FAILURE() << "the body threw";
    }
  }
  return Report(results);
}

/// Reads what the child tells until it ends its side, or until `deadline`; false then.
bool ReadReport(int fd, Clock::time_point deadline, std::string& report) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n > 0) report.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) return true;
  }
}

/// Gives the test the failures of the report; the reason of a skip, if the body skipped.
std::string TellTheTest(const std::string& report) {
  std::string skipped;
  std::size_t at = 0;
  auto next = [&] {
    const std::size_t end = report.find('\0', at);
    std::string field = report.substr(at, end == std::string::npos ? end : end - at);
    at = end == std::string::npos ? report.size() : end + 1;
    return field;
  };
  while (at < report.size()) {
    const char kind = report[at++];
    const std::string file = next();
    const int line = std::atoi(next().c_str());
    const std::string message = next();
    if (kind == 'S') {
      skipped = message;
    } else {
      ADD_FAILURE_AT(file.c_str(), line) << message;
    }
  }
  return skipped;
}

}  // namespace

std::string MakeMountsPrivate() {
  if (::geteuid() != 0) return "only root may make a mount namespace of its own";
  if (::unshare(CLONE_NEWNS) != 0)
    return std::string("unshare of the mount namespace: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("making the mounts private: ") + std::strerror(errno);
  return {};
}

std::string InFreshRoot(const std::function<void()>& body, std::chrono::seconds limit) {
  if (::geteuid() != 0) return "only root may make a mount namespace and a root of its own";
  const TempDir mount_point;  // in the machine's temporary directory, and gone afterwards
  Pipe report = MakePipe(O_CLOEXEC);
  if (!report.read_end) return std::string("pipe: ") + std::strerror(errno);
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  if (child == 0) {
    report.read_end.reset();
    const std::string told = RunInFreshRoot(body, mount_point.path().string());
    WriteAll(report.write_end.get(), told);
    ::_exit(0);
  }
  report.write_end.reset();
  std::string told;
  const bool ended = ReadReport(report.read_end.get(), Clock::now() + limit, told);
  if (!ended) ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!ended) {
    ADD_FAILURE() << "the test in a root of its own did not end within " << limit.count()
                  << " s and was killed";
  }
  return TellTheTest(told);
}

}  // namespace reelbox::testing
