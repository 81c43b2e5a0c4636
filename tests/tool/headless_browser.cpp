#include "tool/headless_browser.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/temp_dir.hpp"
#include "tool/tool_process.hpp"

namespace reelbox::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kBrowserLimit = std::chrono::seconds(30);

/// Reads what is there on `fd` into `into`; false once it has ended.
bool ReadSome(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

/// Kills, by their ids, the processes whose command line holds `mark` (the browser's own
/// profile directory): helpers that left the browser's process group.
void EndProcessesNaming(const std::string& mark) {
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> proc(::opendir("/proc"));
  if (!proc) return;
  while (const dirent* entry = ::readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << cmdline.rdbuf();
    if (text.str().find(mark) != std::string::npos) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

}  // namespace

ProgramRun RunLimited(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  ProgramRun run;
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    run.err = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    run.err = std::string("pipe: ") + std::strerror(errno);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return run;
  }
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    // In the child: only calls that are safe after a fork, then the program.
    ::setpgid(0, 0);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 ||
        ::dup2(err_pipe[1], 2) < 0) {
      ::_exit(126);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (child < 0) {
    run.err = std::string("fork: ") + std::strerror(errno);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return run;
  }
  ::setpgid(child, child);  // here too, so that the group is there before it is killed
  ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);

  const auto deadline = Clock::now() + limit;
  bool out_open = true;
  bool err_open = true;
  bool ended = false;
  Clock::time_point ended_at;
  for (;;) {
    pollfd watch[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                       {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    ::poll(watch, 2, 50);
    if (out_open) out_open = ReadSome(out_pipe[0], run.out);
    if (err_open) err_open = ReadSome(err_pipe[0], run.err);
    if (!ended) {
      // Whether it has ended, without reaping it: its id stays its group's until then.
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == child) {
        ended = true;
        ended_at = Clock::now();
      }
    }
    // Done when it has ended and its outputs are closed, or a while after it ended when a
    // helper of it keeps them open.
    if (ended && ((!out_open && !err_open) || Clock::now() - ended_at > std::chrono::seconds(2))) {
      break;
    }
    if (Clock::now() >= deadline) {
      run.timed_out = true;
      break;
    }
  }
  // Whatever it left running, and the program itself when its time is up.
  ::kill(-child, SIGKILL);
  const auto drained_by = Clock::now() + std::chrono::seconds(2);
  while ((out_open || err_open) && Clock::now() < drained_by) {
    pollfd watch[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                       {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    ::poll(watch, 2, 50);
    if (out_open) out_open = ReadSome(out_pipe[0], run.out);
    if (err_open) err_open = ReadSome(err_pipe[0], run.err);
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  run.status = StatusOf(wait_status);
  if (run.timed_out) {
    run.err += "\n[the program did not end within " + std::to_string(limit.count()) +
               " ms and was killed]";
  }
  return run;
}

std::string ChromiumProgram() {
  const char* setting = std::getenv("REELBOX_CHROMIUM");
  if (setting != nullptr && *setting != '\0') return setting;
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string found = OnPath(name);
    if (!found.empty()) return found;
  }
  return {};
}

std::string WhyNoBrowser() {
  const std::string program = ChromiumProgram();
  if (program.empty()) {
    return "headless Chromium is needed and chromium is not on the PATH (scripts/setup.sh "
           "installs Debian's chromium package; REELBOX_CHROMIUM may name another)";
  }
  if (::access(program.c_str(), X_OK) != 0 && program.find('/') != std::string::npos) {
    return "REELBOX_CHROMIUM names " + program + ", which cannot be run";
  }
  return {};
}

std::string WhyNoPdfReader() {
  if (OnPath("pdftotext").empty()) {
    return "pdftotext is needed to read the printed PDF and is not on the PATH "
           "(scripts/setup.sh installs Debian's poppler-utils package)";
  }
  return {};
}

ProgramRun RunChromium(const std::string& url, const std::vector<std::string>& options) {
  TempDir profile;  // a fresh, empty profile for every run
  std::vector<std::string> argv = {ChromiumProgram(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile.path().string(),
                                   "--enable-logging=stderr",
                                   "--v=0"};
  // Its sandbox needs the rights of an ordinary user; root runs it without.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(url);
  ProgramRun run = RunLimited(argv, kBrowserLimit);
  EndProcessesNaming(profile.path().string());
  return run;
}

std::string FileUrl(const fs::path& path) {
  std::string url = "file://";
  for (const char c : fs::absolute(path).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("/-._~", c) != nullptr) {
      url += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      url += escaped;
    }
  }
  return url;
}

std::vector<std::string> PdfPages(const fs::path& pdf) {
  const ProgramRun run =
      RunLimited({"pdftotext", "-layout", pdf.string(), "-"}, std::chrono::seconds(30));
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t feed = run.out.find('\f'); feed != std::string::npos;
       feed = run.out.find('\f', start)) {
    pages.push_back(run.out.substr(start, feed - start));
    start = feed + 1;
  }
  if (start < run.out.size() && run.out.find_first_not_of(" \n", start) != std::string::npos) {
    pages.push_back(run.out.substr(start));
  }
  return pages;
}

}  // namespace reelbox::testing
