#include "tests/x_terminal/x_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "console/fd_io.hpp"

namespace reelbox::xterminal {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kClientLimit{10000};
constexpr milliseconds kStartLimit{10000};
const std::filesystem::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

/// Settings of the test's environment that the terminal does not get: its own locale, colours
/// and terminal type come from the test, and no resources of the user who runs the tests.
const std::vector<std::string> kSettingsLeftOut = {"DISPLAY",
                                                   "LANG",
                                                   "LANGUAGE",
                                                   "LC_ALL",
                                                   "LC_CTYPE",
                                                   "NO_COLOR",
                                                   "TERM",
                                                   "COLORTERM",
                                                   "TMUX",
                                                   "HOME",
                                                   "XENVIRONMENT",
                                                   "XAUTHORITY",
                                                   "XUSERFILESEARCHPATH",
                                                   "XAPPLRESDIR",
                                                   "XDG_CONFIG_HOME"};

/// Reads the display number that the server writes when it takes connections.
std::string ReadDisplayNumber(int fd) {
  std::string text;
  const auto deadline = Clock::now() + kStartLimit;
  while (text.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd watch{fd, POLLIN, 0};
    if (::poll(&watch, 1, 50) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;  // it ended
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  const std::size_t end = text.find('\n');
  if (end == std::string::npos || end == 0) return {};
  return text.substr(0, end);
}

}  // namespace

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.name; }

const std::vector<TerminalKind>& TerminalKinds() {
  static const std::vector<TerminalKind> kinds = {
      {"xterm", {"-fa", "DejaVu Sans Mono", "-fs", "11", "-geometry", "80x25"}, "xterm"},
      {"st", {"-f", "DejaVu Sans Mono:size=11", "-g", "80x25"}, "stterm"},
      {"urxvt",
       {"+sb", "-fn", "xft:DejaVu Sans Mono:size=11", "-geometry", "80x25"},
       "rxvt-unicode"},
  };
  return kinds;
}

std::string WhyNoXDisplay() {
  const struct {
    const char* program;
    const char* package;
  } needed[] = {{"Xvfb", "xvfb"},
                {"xdotool", "xdotool"},
                {"xwininfo", "x11-utils"},
                {"import", "imagemagick"}};
  for (const auto& n : needed) {
    if (testing::OnPath(n.program).empty()) {
      return std::string(n.program) + " is not on the PATH (scripts/setup.sh installs Debian's " +
             n.package + " package)";
    }
  }
  if (!std::filesystem::exists(kFont)) {
    return "the font DejaVu Sans Mono (" + kFont.string() +
           ") is missing (scripts/setup.sh installs Debian's fonts-dejavu-core package)";
  }
  return {};
}

std::string WhyNoTerminal(const TerminalKind& kind) {
  if (testing::OnPath(kind.name).empty()) {
    return kind.name + " is not on the PATH (scripts/setup.sh installs Debian's " + kind.package +
           " package)";
  }
  return {};
}

XDisplay::XDisplay(const std::filesystem::path& log) {
  Pipe ready = MakePipe(O_CLOEXEC);
  if (!ready.read_end) return;
  testing::ChildOptions options;
  // Room for a terminal of 80 x 25 cells of any font size the tests use.
  options.argv = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                  "1280x800x24", "-nolisten",  "tcp", "-noreset"};
  options.environment = testing::EnvironmentWith({}, {});
  options.log = log;
  options.pass_fd = ready.write_end.get();
  server_ = std::make_unique<testing::ChildProgram>(options);
  ready.write_end.reset();
  const std::string number = ReadDisplayNumber(ready.read_end.get());
  if (!number.empty() && server_->Running()) name_ = ":" + number;
}

testing::ProgramRun XDisplay::Run(const std::vector<std::string>& argv) const {
  std::vector<std::string> command = {"env", "DISPLAY=" + name_};
  command.insert(command.end(), argv.begin(), argv.end());
  return testing::RunLimited(command, kClientLimit);
}

TerminalWindow::TerminalWindow(const XDisplay& display, const TerminalKind& kind,
                               const std::vector<std::string>& command,
                               const std::vector<std::string>& settings,
                               const std::filesystem::path& log)
    : display_(display), terminal_([&] {
        testing::ChildOptions options;
        options.argv = {kind.name};
        options.argv.insert(options.argv.end(), kind.options.begin(), kind.options.end());
        options.argv.push_back("-e");
        options.argv.insert(options.argv.end(), command.begin(), command.end());
        std::vector<std::string> own = settings;
        own.push_back("DISPLAY=" + display.Name());
        options.environment = testing::EnvironmentWith(kSettingsLeftOut, own);
        options.log = log;
        return options;
      }()) {}

bool TerminalWindow::WaitShown() {
  const auto deadline = Clock::now() + kStartLimit;
  while (window_.empty() && Clock::now() < deadline && terminal_.Running()) {
    const testing::ProgramRun found =
        Xdotool({"search", "--onlyvisible", "--pid", std::to_string(terminal_.Pid())});
    std::istringstream ids(found.out);
    std::string id;
    while (ids >> id) window_ = id;  // the last one: its top-level window
    if (window_.empty()) std::this_thread::sleep_for(milliseconds(50));
  }
  if (window_.empty()) return false;
  // No window manager gives it the keyboard: the test does, and keeps the pointer on it.
  Xdotool({"windowfocus", window_});
  Xdotool({"mousemove", "--window", window_, "1", "1"});
  return true;
}

std::optional<WindowShot> TerminalWindow::Shot() const {
  if (window_.empty()) return std::nullopt;
  const testing::ProgramRun run =
      display_.Run({"import", "-silent", "-window", window_, "-depth", "8", "ppm:-"});
  if (run.status != 0) return std::nullopt;
  return WindowShot::FromPpm(run.out);
}

void TerminalWindow::Keys(const std::vector<std::string>& names) const {
  std::vector<std::string> args = {"key", "--delay", "20"};
  args.insert(args.end(), names.begin(), names.end());
  Xdotool(args);
}

void TerminalWindow::Type(const std::string& text) const {
  Xdotool({"type", "--delay", "20", "--", text});
}

void TerminalWindow::Click(const CellGeometry& cells, int row, int column, int times) const {
  const int x = cells.left + (column - 1) * cells.cell_width + cells.cell_width / 2;
  const int y = cells.top + (row - 1) * cells.cell_height + cells.cell_height / 2;
  std::vector<std::string> args = {"mousemove", "--window", window_, std::to_string(x),
                                   std::to_string(y)};
  for (int i = 0; i < times; ++i) {
    args.insert(args.end(), {"mousedown", "1", "mouseup", "1"});
  }
  Xdotool(args);
}

void TerminalWindow::Resize(int columns, int rows) const {
  Xdotool({"windowsize", "--usehints", window_, std::to_string(columns), std::to_string(rows)});
}

testing::ProgramRun TerminalWindow::Xdotool(std::vector<std::string> args) const {
  args.insert(args.begin(), "xdotool");
  return display_.Run(args);
}

}  // namespace reelbox::xterminal
