#include "console/posix_spooler.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "console/fd_io.hpp"
#include "console/platform_error.hpp"
#include "console/posix_platform.hpp"
#include "console/posix_spooler_queue.hpp"

namespace reelbox {
namespace {

constexpr std::size_t kPrinterBuffer = 4096;

// The longest first line of the spooler's error output that is kept.
constexpr std::size_t kLongestSaid = 512;

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

/// The bytes the pipe still holds, that its reader has not taken; 0 where the system cannot
/// tell.
int LeftInPipe(int fd) {
  int left = 0;
  return ::ioctl(fd, FIONREAD, &left) == 0 ? left : 0;
}

/// How a spooler that said nothing ended, from its wait status.
std::string HowItEnded(const std::string& name, int status) {
  if (status >= 0 && WIFEXITED(status)) {
    return name + " ended with status " + std::to_string(WEXITSTATUS(status));
  }
  if (status >= 0 && WIFSIGNALED(status)) {
    return name + " ended by signal " + std::to_string(WTERMSIG(status));
  }
  return name + " ended";
}

}  // namespace

SpoolerPrinter::SpoolerPrinter(std::chrono::milliseconds stall_limit,
                               std::chrono::milliseconds question_limit)
    : stall_limit_(stall_limit), question_limit_(question_limit) {}

SpoolerPrinter::~SpoolerPrinter() {
  try {
    Finish();
  } catch (const PlatformError&) {
  }
  EndSpooler();
}

void SpoolerPrinter::Open(const std::string& device) {
  Finish();
  // Every job goes to the spooler's default destination, whatever the device's name.
  std::vector<std::string> args;
  std::string program = FindOnPath("lp");
  if (!program.empty()) {
    args = {"lp", "-s", "-t", "REELBOX"};
  } else if (!(program = FindOnPath("lpr")).empty()) {
    args = {"lpr", "-T", "REELBOX"};
  } else {
    throw PlatformError(error::kDeviceUnavailable, "no print spooler (lp or lpr) for " + device,
                        std::string(printer_reason::kNoSpooler));
  }
  name_ = args[0];
  Pipe input = MakePipe(O_CLOEXEC);
  if (!input.read_end) ThrowErrno(errno, "printer pipe");
  Pipe errors = MakePipe(O_CLOEXEC);
  if (!errors.read_end) ThrowErrno(errno, "printer pipe");
  // The spooler's own messages ("request id is ...") must not land on the screen; what it
  // says on its error output is kept to tell the user why it failed.
  const int failed = child_.Start(
      program, args, {.input = input.read_end.get(), .errors = errors.write_end.get()});
  // The spooler has its ends of the pipes now: the program's copies of them go, so that the
  // end of its error output shows.
  input.read_end.reset();
  errors.write_end.reset();
  if (failed != 0) {
    throw PlatformError(error::kDeviceUnavailable, "cannot start " + program,
                        "cannot start " + name_ + ": " + std::strerror(failed));
  }
  pipe_ = std::move(input.write_end);
  errors_ = std::move(errors.read_end);
  // The program never blocks on the spooler: it waits in slices and asks in between.
  SetNonBlocking(pipe_.get());
  SetNonBlocking(errors_.get());
  buffer_.clear();
  said_.clear();
  said_line_ = false;
}

void SpoolerPrinter::Write(std::string_view bytes) {
  if (!pipe_) throw PlatformError(error::kBadFileNameOrNumber, "printer not open");
  buffer_.append(bytes);
  if (buffer_.size() >= kPrinterBuffer) Send();
}

void SpoolerPrinter::Flush() {
  if (!pipe_) return;
  Send();
  AwaitTaken();
}

void SpoolerPrinter::Send() {
  if (!pipe_) return;
  BeginWait();
  std::size_t taken = 0;  // by the spooler, at the last look
  const IoResult sent = WriteAll(pipe_.get(), buffer_, [&](std::size_t written) {
    if (written > taken) {
      taken = written;
      last_progress_ = std::chrono::steady_clock::now();
    }
    AwaitSpooler(Awaited::kRoom);
  });
  if (sent.error != 0) {
    // The spooler no longer reads: it has failed, and what it says tells why.
    FailedAfterItStopped(std::string("printing: ") + std::strerror(sent.error));
  }
  buffer_.clear();
}

void SpoolerPrinter::AwaitTaken() {
  // A page counts as handed on once the spooler has read it out of the pipe, not when it
  // lies there unread: until then the program goes no further.
  BeginWait();
  for (int left = LeftInPipe(pipe_.get()); left > 0;) {
    AwaitSpooler(Awaited::kTaken);
    if (child_.HasEnded()) FailedAfterItStopped("the print spooler ended before it took the job");
    const int now_left = LeftInPipe(pipe_.get());
    if (now_left < left) last_progress_ = std::chrono::steady_clock::now();
    left = now_left;
  }
}

JobTaken SpoolerPrinter::Close() {
  if (!Finish()) return {};
  return {StoppedQueue([this](std::chrono::nanoseconds waited) { return GoOn(waited); },
                       question_limit_)};
}

bool SpoolerPrinter::Finish() {
  if (!child_.Running()) return false;
  Send();
  pipe_.reset();
  BeginWait();
  const int status = AwaitEnd();
  ReadWhatItSays();
  const std::string said = WhatItSaid();
  Release();
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw PlatformError(error::kDeviceIoError, "the print spooler did not take the job",
                        said.empty() ? HowItEnded(name_, status) : said);
  }
  return true;
}

void SpoolerPrinter::BeginWait() {
  wait_start_ = last_progress_ = last_ask_ = std::chrono::steady_clock::now();
}

void SpoolerPrinter::AwaitSpooler(Awaited awaited) {
  pollfd fds[2];
  nfds_t count = 0;
  if (awaited == Awaited::kRoom) fds[count++] = pollfd{pipe_.get(), POLLOUT, 0};
  if (awaited != Awaited::kRoom && child_.ExitWatch() >= 0) {
    fds[count++] = pollfd{child_.ExitWatch(), POLLIN, 0};
  }
  const nfds_t said_at = count;
  if (errors_) fds[count++] = pollfd{errors_.get(), POLLIN, 0};
  const int ready = ::poll(fds, count, static_cast<int>(kWaitSlice.count()));
  if (ready > 0 && said_at < count && fds[said_at].revents != 0) ReadWhatItSays();
  // Room in the pipe, a reader gone, or the spooler ended: the caller sees which.
  const bool moved = ready > 0 && said_at > 0 && fds[0].revents != 0;
  const TimePoint now = std::chrono::steady_clock::now();
  if (moved && now - last_ask_ < kWaitSlice) return;
  last_ask_ = now;
  bool go_on = true;
  try {
    go_on = GoOn(now - wait_start_);
  } catch (...) {
    EndSpooler();
    throw;
  }
  if (!go_on) GiveUp("the print job was cancelled", std::string(printer_reason::kCancelled));
  if (!moved && now - std::max(wait_start_, last_progress_) >= stall_limit_) {
    GiveUp("the print spooler neither took a byte nor ended in time",
           printer_reason::NoAnswer(stall_limit_));
  }
}

int SpoolerPrinter::AwaitEnd() {
  for (;;) {
    if (const std::optional<int> status = child_.Reap()) return *status;
    AwaitSpooler(Awaited::kEnd);
  }
}

void SpoolerPrinter::ReadWhatItSays() {
  if (!errors_) return;
  // All of it is read, so that the spooler never waits on a full pipe; its first line with
  // text is kept.
  const IoResult read = ReadAll(errors_.get(), [this](std::string_view piece) {
    for (const char ch : piece) {
      if (said_line_) break;
      if (ch == '\n') {
        said_line_ = !WhatItSaid().empty();
        if (!said_line_) said_.clear();
      } else if (said_.size() < kLongestSaid) {
        said_ += ch;
      }
    }
  });
  if (read.ended) errors_.reset();  // nothing more will come
}

std::string SpoolerPrinter::WhatItSaid() const {
  return said_.find_first_not_of(" \t\r") == std::string::npos ? std::string() : said_;
}

void SpoolerPrinter::FailedAfterItStopped(const std::string& detail) {
  pipe_.reset();
  buffer_.clear();
  BeginWait();
  const int status = AwaitEnd();
  ReadWhatItSays();
  const std::string said = WhatItSaid();
  Release();
  throw PlatformError(error::kDeviceIoError, detail,
                      said.empty() ? HowItEnded(name_, status) : said);
}

void SpoolerPrinter::GiveUp(const std::string& detail, std::string reason) {
  EndSpooler();
  const std::string said = WhatItSaid();
  if (!said.empty()) reason += "; " + said;
  throw PlatformError(error::kDeviceIoError, detail, reason);
}

void SpoolerPrinter::EndSpooler() noexcept {
  pipe_.reset();
  buffer_.clear();
  child_.End();
  ReadWhatItSays();
  Release();
}

void SpoolerPrinter::Release() noexcept {
  pipe_.reset();
  errors_.reset();
  buffer_.clear();
}

}  // namespace reelbox
