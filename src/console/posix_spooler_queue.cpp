#include "console/posix_spooler_queue.hpp"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "console/fd_io.hpp"
#include "console/posix_child_group.hpp"
#include "console/posix_platform.hpp"
#include "text/text.hpp"

extern char** environ;

namespace reelbox {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// How long a wait for `lpstat` lasts between two questions to the program.
constexpr milliseconds kSlice{50};
// The most of `lpstat`'s output that is kept: many printers' lines.
constexpr std::size_t kMostOutput = 64 * 1024;

/// The name without an instance ("office/duplex" is the queue "office").
std::string WithoutInstance(std::string_view name) {
  return std::string(Trim(name.substr(0, name.find('/'))));
}

/// This program's environment in the C locale, so that `lpstat` answers in words it knows.
class CLocaleEnvironment {
 public:
  CLocaleEnvironment() {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view setting(*entry);
      if (setting.starts_with("LC_ALL=") || setting.starts_with("LANGUAGE=")) continue;
      pointers_.push_back(*entry);
    }
    pointers_.push_back(c_locale_.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }

 private:
  std::string c_locale_ = "LC_ALL=C";
  std::vector<char*> pointers_;
};

/// What `lpstat` with `args` writes on its output, up to `limit`; nothing when it cannot
/// start, the program stops waiting, or the limit passes first.
std::optional<std::string> AskLpstat(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::function<bool(std::chrono::nanoseconds)>& go_on,
                                     milliseconds limit) {
  Pipe output = MakePipe(O_CLOEXEC | O_NONBLOCK);
  if (!output.read_end) return std::nullopt;
  const CLocaleEnvironment environment;
  ChildGroup child;
  if (child.Start(program, args, {.output = output.write_end.get()}, environment.get()) != 0) {
    return std::nullopt;
  }
  output.write_end.reset();
  std::string said;
  const auto start = SteadyClock::now();
  auto last_ask = start;
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    if (output.read_end) fds[count++] = pollfd{output.read_end.get(), POLLIN, 0};
    if (child.ExitWatch() >= 0) fds[count++] = pollfd{child.ExitWatch(), POLLIN, 0};
    ::poll(fds, count, static_cast<int>(kSlice.count()));
    if (output.read_end) {
      const IoResult read = ReadAll(output.read_end.get(), [&](std::string_view piece) {
        said.append(piece.substr(0, kMostOutput - std::min(kMostOutput, said.size())));
      });
      if (read.ended || read.error != 0) output.read_end.reset();
    }
    // Once it has ended, what it wrote is read; whatever it started and left is ended with
    // its group.
    if (child.HasEnded()) {
      child.End();
      return said;
    }
    const auto now = SteadyClock::now();
    if (now - last_ask >= kSlice) {
      last_ask = now;
      if (!go_on(now - start)) return std::nullopt;  // the child's group ends with it
    }
    if (now - start >= limit) return std::nullopt;
  }
}

}  // namespace

std::string DestinationFromEnvironment() {
  const char* named = std::getenv("LPDEST");
  if (named == nullptr || *named == '\0') {
    named = std::getenv("PRINTER");
    if (named != nullptr && std::strcmp(named, "lp") == 0) named = nullptr;
  }
  return named == nullptr ? std::string() : WithoutInstance(named);
}

std::string DefaultDestinationIn(std::string_view lpstat_output) {
  static constexpr std::string_view kDefault = "system default destination:";
  for (std::string_view rest = lpstat_output; !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (line.starts_with(kDefault)) return WithoutInstance(line.substr(kDefault.size()));
  }
  return {};
}

bool StoppedIn(std::string_view lpstat_output, std::string_view name) {
  if (name.empty()) return false;
  const std::string start = "printer " + std::string(name) + " ";
  for (std::string_view rest = lpstat_output; !rest.empty();) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (!line.starts_with(start)) continue;
    const std::string state = UpperAscii(line.substr(start.size()));
    return state.starts_with("DISABLED") || state.find("PAUSED") != std::string::npos ||
           state.find("HOLDING NEW JOBS") != std::string::npos;
  }
  return false;
}

std::string StoppedQueue(const std::function<bool(std::chrono::nanoseconds)>& go_on,
                         milliseconds limit) {
  const std::string program = FindOnPath("lpstat");
  if (program.empty()) return {};
  std::string name = DestinationFromEnvironment();
  // The name is attached to its option, so that no name is taken for an option.
  const std::vector<std::string> args = name.empty()
                                            ? std::vector<std::string>{"lpstat", "-d", "-p"}
                                            : std::vector<std::string>{"lpstat", "-p" + name};
  const std::optional<std::string> answer = AskLpstat(program, args, go_on, limit);
  if (!answer) return {};
  if (name.empty()) name = DefaultDestinationIn(*answer);
  return StoppedIn(*answer, name) ? name : std::string();
}

}  // namespace reelbox
