#include "tests/journey/tmux_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "console/fd_io.hpp"

extern char** environ;

namespace reelbox::journey {
namespace {

/// Runs a program with arguments (no shell) and returns what it wrote to standard output.
/// A program that starts a server (tmux new-session) gets no pipe: the server would keep
/// it open and the read would never end.
std::string Capture(const std::vector<std::string>& argv, int* status_out = nullptr,
                    bool read_output = true) {
  Pipe output = MakePipe(O_CLOEXEC);
  if (!output.read_end) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (read_output) {
    posix_spawn_file_actions_adddup2(&actions, output.write_end.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 1, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
  std::vector<std::string> copy = argv;
  std::vector<char*> args;
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  output.write_end.reset();
  std::string out;
  if (failed == 0 && read_output) ReadAll(output.read_end.get(), out);
  int status = -1;
  if (failed == 0) ::waitpid(pid, &status, 0);
  if (status_out) *status_out = status;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int AnsiColour(int code, bool& ok) {
  ok = true;
  if (code >= 30 && code <= 37) return code - 30;
  if (code >= 40 && code <= 47) return code - 40;
  if (code >= 90 && code <= 97) return code - 90 + 8;
  if (code >= 100 && code <= 107) return code - 100 + 8;
  ok = false;
  return -1;
}

}  // namespace

std::string ProgramPath() { return REELBOX_BINARY; }

bool TmuxSession::Available() {
  int status = -1;
  Capture({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxSession::TmuxSession(const std::filesystem::path& directory,
                         const std::vector<std::string>& environment) {
  // The server's socket lies in a directory of the session's own, and goes with it.
  socket_ = (socket_directory_.path() / "tmux").string();
  // The locale and NO_COLOR of the test's own environment do not reach the program.
  std::string command = "env -u LC_ALL -u LC_CTYPE -u NO_COLOR LANG=C.UTF-8 PS1='journey$ '";
  for (const std::string& e : environment) command += " '" + e + "'";
  command += " /bin/sh";
  Capture({"tmux", "-S", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "j", "-x", "80",
           "-y", "25", "-c", directory.string(), command},
          nullptr, false);
  // No destructor runs for a session that was never made: its server is ended here.
  try {
    const std::string server = Tmux({"display-message", "-p", "-t", "j", "#{pid}"});
    if (server.find_first_of("0123456789") != std::string::npos) server_ = std::stoi(server);
    Tmux({"set-option", "-t", "j", "status", "off"});
    if (!WaitForText("journey$")) throw std::runtime_error("the shell in tmux did not start");
  } catch (...) {
    EndServer();
    throw;
  }
}

TmuxSession::~TmuxSession() { EndServer(); }

void TmuxSession::EndServer() noexcept {
  try {
    int status = -1;
    Capture({"tmux", "-S", socket_, "kill-server"}, &status);
    if (status == 0 || server_ <= 0) return;
    // tmux could not be started, or found no server: one that is still there is ended by
    // its number.
    std::ifstream comm("/proc/" + std::to_string(server_) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "tmux: server") ::kill(server_, SIGKILL);
  } catch (...) {
    // tmux could not even be asked (no descriptor or memory left): the server, which nothing
    // else has ended, is ended by its number.
    if (server_ > 0) ::kill(server_, SIGKILL);
  }
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  return Capture(argv);
}

void TmuxSession::Run(const std::string& command_line) {
  Type(command_line);
  Keys({"Enter"});
}

void TmuxSession::Keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", "j"};
  args.insert(args.end(), names.begin(), names.end());
  Tmux(args);
}

void TmuxSession::Type(const std::string& text) { Tmux({"send-keys", "-t", "j", "-l", text}); }

void TmuxSession::SendBytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "j", "-H"};
  char hex[4];
  for (char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
    args.emplace_back(hex);
  }
  Tmux(args);
}

void TmuxSession::Click(int row, int column) {
  const std::string at = std::to_string(column) + ";" + std::to_string(row);
  SendBytes("\x1b[<0;" + at + "M");
  SendBytes("\x1b[<0;" + at + "m");
}

int TmuxSession::PaneSize(const char* dimension) const {
  const std::string size = Format(std::string("#{pane_") + dimension + "}");
  return size.empty() ? 0 : std::stoi(size);
}

std::vector<std::string> TmuxSession::Screen() const {
  std::vector<std::string> rows = Lines(Tmux({"capture-pane", "-p", "-t", "j"}));
  rows.resize(static_cast<std::size_t>(std::max(25, PaneSize("height"))));
  return rows;
}

std::vector<std::vector<PaneCell>> TmuxSession::Cells() const {
  // With -N, a row holds every cell written to it, blanks too; the cells after those were
  // never written and are in the terminal's own colours.
  const std::string text = Tmux({"capture-pane", "-p", "-e", "-N", "-t", "j"});
  const auto width = static_cast<std::size_t>(std::max(80, PaneSize("width")));
  std::vector<std::vector<PaneCell>> rows;
  int fore = -1, back = -1;
  bool blink = false, bold = false, reverse = false, line_drawing = false;
  for (const std::string& line : Lines(text)) {
    std::vector<PaneCell> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x0e' || line[i] == '\x0f') {  // tmux's mark of the line-drawing set
        line_drawing = line[i] == '\x0e';
        ++i;
        continue;
      }
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::stringstream params(line.substr(i + 2, end - i - 2));
        std::string part;
        std::vector<int> codes;
        while (std::getline(params, part, ';')) codes.push_back(part.empty() ? 0 : std::stoi(part));
        if (codes.empty()) codes.push_back(0);
        for (std::size_t k = 0; k < codes.size(); ++k) {
          const int code = codes[k];
          bool ok = false;
          if (code == 0) {
            fore = back = -1;
            blink = bold = reverse = false;
          } else if (code == 1) {
            bold = true;
          } else if (code == 5) {
            blink = true;
          } else if (code == 7) {
            reverse = true;
          } else if (code == 22) {
            bold = false;
          } else if (code == 25) {
            blink = false;
          } else if (code == 27) {
            reverse = false;
          } else if (code == 39) {
            fore = -1;
          } else if (code == 49) {
            back = -1;
          } else if ((code == 38 || code == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
            (code == 38 ? fore : back) = codes[k + 2];
            k += 2;
          } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
            fore = AnsiColour(code, ok);
          } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
            back = AnsiColour(code, ok);
          }
        }
        i = end + 1;
        continue;
      }
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0xF0)
        length = 4;
      else if (lead >= 0xE0)
        length = 3;
      else if (lead >= 0xC0)
        length = 2;
      PaneCell cell;
      cell.glyph = line.substr(i, length);
      cell.fore = (bold && fore >= 0 && fore < 8) ? fore + 8 : fore;
      cell.back = back;
      cell.blink = blink;
      cell.bold = bold;
      cell.reverse = reverse;
      cell.line_drawing = line_drawing;
      row.push_back(cell);
      i += length;
    }
    row.resize(width);
    rows.push_back(row);
  }
  rows.resize(static_cast<std::size_t>(std::max(25, PaneSize("height"))),
              std::vector<PaneCell>(width));
  return rows;
}

bool TmuxSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
                          std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready(Screen())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds limit) const {
  return WaitFor(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      limit);
}

bool TmuxSession::WaitForRow(int row, const std::string& text,
                             std::chrono::milliseconds limit) const {
  return WaitFor(
      [&](const std::vector<std::string>& rows) {
        return rows[static_cast<std::size_t>(row - 1)].find(text) != std::string::npos;
      },
      limit);
}

int TmuxSession::ProgramPid() const {
  // The program runs a few processes below the pane's shell.
  std::vector<std::string> level = {Format("#{pane_pid}")};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<std::string> next;
    for (const std::string& parent : level) {
      std::ifstream children("/proc/" + parent + "/task/" + parent + "/children");
      std::string pid;
      while (children >> pid) {
        std::ifstream comm("/proc/" + pid + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "reelbox") return std::stoi(pid);
        next.push_back(pid);
      }
    }
    level = next;
  }
  return 0;
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", "j", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::Format(const std::string& format) const {
  std::string out = Tmux({"display-message", "-p", "-t", "j", format});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void TmuxSession::RecordOutput(const std::filesystem::path& path) {
  Tmux({"pipe-pane", "-O", "-t", "j", "cat >> '" + path.string() + "'"});
}

std::string TmuxSession::Dump() const {
  std::string out;
  for (const std::string& row : Screen()) out += row + "\n";
  return out;
}

}  // namespace reelbox::journey
