#include "console/posix_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "console/fd_io.hpp"
#include "console/signals_held.hpp"

namespace reelbox {
namespace {

using SteadyClock = std::chrono::steady_clock;
using signal_path::InForeground;
using std::chrono::milliseconds;

// Held back after an Esc before it counts as the Esc key rather than the start of a sequence.
constexpr milliseconds kEscTimeout{50};
// In the background the program looks this often whether it holds the foreground again,
// should it be given the foreground without being sent SIGCONT.
constexpr milliseconds kForegroundCheck{250};

// The modes of the terminal taken, from those it had: bytes as they come, none echoed, no
// output processing; the keys that send signals still send them.
termios RawModes(const termios& normal) {
  termios raw = normal;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);  // signals stay on
  raw.c_cflag |= CS8;
  // Reads follow a poll; a read without input waits rather than returning nothing, which a
  // shell briefly sharing the terminal would take for the end of its input.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

const char* PosixTerminal::EnterSequence() { return signal_path::kEnter; }
const char* PosixTerminal::LeaveSequence() { return signal_path::kLeave; }

PosixTerminal::PosixTerminal(int in_fd, int out_fd, const TerminalOptions& options)
    : in_(in_fd),
      out_(out_fd),
      renderer_(options.render),
      decoder_(options.input_charset ? InputDecoder(*options.input_charset) : InputDecoder()) {
  if (signal_path::TerminalNoted()) {
    throw std::logic_error("only one terminal can be taken at a time");
  }
  if (::tcgetattr(in_, &saved_) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal's settings: ") +
                             std::strerror(errno));
  }
  const char* term = std::getenv("TERM");
  const std::string term_name = term ? term : "";
  linux_console_ = term_name == "linux";
  reports_mouse_ = !(term_name.empty() || term_name == "dumb" || linux_console_);

  const termios raw = RawModes(saved_);

  Pipe wake = MakePipe(O_NONBLOCK | O_CLOEXEC);
  if (!wake.read_end) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  wake_read_ = std::move(wake.read_end);
  wake_write_ = std::move(wake.write_end);
  replaced_.reserve(signal_path::HandledSignalsAtMost());
  signal_path::NoteTerminal({.in_fd = in_,
                             .out_fd = out_,
                             .saved = saved_,
                             .raw = raw,
                             .wake_read = wake_read_.get(),
                             .wake_write = wake_write_.get()});

  // From here on, a failure gives back everything taken so far, as the destructor does.
  try {
    signal_path::TakeSignals(replaced_);
    signal_path::SetWanted(true);
    signal_path::TakeAgain();
    held_ = signal_path::Taken();
    if (held_ && !reports_mouse_) TurnMouseOff();
    CheckSize();
  } catch (...) {
    Release();
    throw;
  }
}

PosixTerminal::~PosixTerminal() { Release(); }

void PosixTerminal::Release() noexcept {
  // A shell suspended the terminal already and it is given back as it stands.
  signal_path::SetWanted(false);
  signal_path::GiveBack();
  signal_path::GiveSignalsBack(replaced_);
  signal_path::ForgetTerminal();
  wake_read_.reset();
  wake_write_.reset();
}

void PosixTerminal::WriteAll(const std::string& bytes) {
  // A stop waits until the bytes are out: none may reach the terminal after the program has
  // given it up to the shell and been continued in the background.
  SignalsHeld hold({SIGTSTP, SIGCONT});
  if (!signal_path::Taken() || !InForeground()) return;
  const IoResult written = reelbox::WriteAll(out_, bytes);
  if (written.error != 0) {
    throw TerminalLost(std::string("cannot write to the terminal: ") +
                       std::strerror(written.error));
  }
}

void PosixTerminal::CheckSize() {
  winsize size{};
  if (::ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  }
  too_small_ = rows_ < kScreenRows || columns_ < kScreenColumns;
  // A larger window shows the screen centred.
  renderer_.SetOrigin(too_small_ ? 0 : (rows_ - kScreenRows) / 2,
                      too_small_ ? 0 : (columns_ - kScreenColumns) / 2);
  if (too_small_) DrawSizeNotice();
}

void PosixTerminal::DrawSizeNotice() {
  std::string out = "\x1b[0m\x1b(B\x1b[H\x1b[2J\x1b[?25l";
  char size[64];
  std::snprintf(size, sizeof size, "this window is %d x %d.", columns_, rows_);
  const char* const lines[] = {"REELBOX needs a window", "of at least 80 x 25;", size,
                               "Ctrl-C quits."};
  int row = 1;
  for (const char* line : lines) {
    if (row > rows_) break;
    AppendCursorPosition(out, row++, 1);
    out.append(line, std::min<std::size_t>(std::strlen(line), static_cast<std::size_t>(columns_)));
  }
  WriteAll(out);
  renderer_.Invalidate();
}

void PosixTerminal::Repaint() {
  renderer_.Invalidate();
  if (has_frame_ && !too_small_) {
    out_buffer_.clear();
    renderer_.Render(last_cells_, last_cursor_, out_buffer_);
    WriteAll(out_buffer_);
  }
}

bool PosixTerminal::Holds() {
  if (suspended_ || !InForeground()) return false;
  if (!signal_path::Taken()) {
    // In the foreground without the terminal taken: brought there without a SIGCONT that
    // took it (or started in the background before that).
    SignalsHeld hold({SIGTSTP, SIGCONT});
    signal_path::TakeAgain();
    if (signal_path::Taken() && !reports_mouse_) TurnMouseOff();
  }
  return signal_path::Taken();
}

void PosixTerminal::HandleSignals() {
  if (suspended_) return;
  if (!Holds()) {
    held_ = false;
    return;
  }
  const bool came_back = !held_;
  held_ = true;
  if (!came_back && !signal_path::ContinuedOrResized()) return;
  signal_path::ClearNotes();
  CheckSize();
  Repaint();
}

void PosixTerminal::Show(const CellGrid& cells, CursorState cursor) {
  last_cells_ = cells;
  last_cursor_ = cursor;
  has_frame_ = true;
  HandleSignals();
  if (suspended_ || !held_ || too_small_) return;
  out_buffer_.clear();
  renderer_.Render(cells, cursor, out_buffer_);
  if (!out_buffer_.empty()) WriteAll(out_buffer_);
}

void PosixTerminal::FitToScreen(std::vector<InputEvent>& out, std::size_t from) {
  // While the window is too small the screen is hidden: no key or click may act on it. A key
  // or a press rings the bell, a move is dropped in silence; a release passes only for a
  // button whose press was handed on, so that no button stays held down. Otherwise pointer
  // positions become the screen's cells: a press outside the screen is dropped (it clicks
  // nothing), and so is a release there unless its press was handed on; a move or such a
  // release stands at the nearest cell.
  bool refused = false;
  auto kept = out.begin() + static_cast<std::ptrdiff_t>(from);
  for (auto event = kept; event != out.end(); ++event) {
    bool pass = !too_small_;
    if (event->kind != InputEvent::Kind::kMouse) {
      refused = refused || !pass;
    } else {
      MouseEvent& mouse = event->mouse;
      mouse.row -= renderer_.OriginRow();
      mouse.column -= renderer_.OriginColumn();
      const bool inside = mouse.row >= 1 && mouse.row <= kScreenRows && mouse.column >= 1 &&
                          mouse.column <= kScreenColumns;
      mouse.row = std::clamp(mouse.row, 1, kScreenRows);
      mouse.column = std::clamp(mouse.column, 1, kScreenColumns);
      const unsigned bit = mouse.button == MouseEvent::Button::kNone
                               ? ~0u
                               : 1u << static_cast<unsigned>(mouse.button);
      if (mouse.action == MouseEvent::Action::kPress) {
        refused = refused || !pass;
        pass = pass && inside;
        if (pass) buttons_down_ |= bit;
      } else if (mouse.action == MouseEvent::Action::kRelease) {
        pass = (pass && inside) || (buttons_down_ & bit) != 0;
        buttons_down_ &= ~bit;
      }
    }
    if (pass) *kept++ = *event;
  }
  out.erase(kept, out.end());
  if (refused) Bell();
}

void PosixTerminal::ReadAvailable(std::vector<InputEvent>& out) {
  // No stop may come between the look at the foreground and the read: a read in the
  // background would have the terminal stop the program.
  SignalsHeld hold({SIGTSTP, SIGCONT});
  if (!signal_path::Taken() || !InForeground()) return;
  char buf[4096];
  const IoResult read = ReadSome(in_, buf);
  if (read.bytes > 0) {
    last_byte_ = SteadyClock::now();
    const std::size_t from = out.size();
    decoder_.Feed(std::string_view(buf, read.bytes), out);
    FitToScreen(out, from);
  } else if (read.ended || read.error != 0) {
    throw TerminalLost("the terminal's input has ended");
  }
}

void PosixTerminal::ReadInput(std::optional<milliseconds> timeout, std::vector<InputEvent>& out) {
  const std::size_t before = out.size();
  std::optional<SteadyClock::time_point> deadline;
  if (timeout) deadline = SteadyClock::now() + *timeout;
  auto flush_after_esc = [&](SteadyClock::time_point now) {
    if (decoder_.HasPartial() && now - last_byte_ >= kEscTimeout) {
      const std::size_t from = out.size();
      decoder_.Flush(out);
      FitToScreen(out, from);
    }
  };
  for (;;) {
    HandleSignals();
    auto now = SteadyClock::now();
    flush_after_esc(now);
    if (out.size() > before) return;

    // With no deadline, no Esc held back and the terminal held, the wait has no time limit:
    // input ends it, and the wake pipe (a signal, a resize) has it served and go on.
    std::optional<milliseconds> wait;
    auto at_most = [&wait](milliseconds limit) { wait = wait ? std::min(*wait, limit) : limit; };
    if (deadline) at_most(std::chrono::ceil<milliseconds>(*deadline - now));
    if (decoder_.HasPartial()) {
      at_most(std::chrono::ceil<milliseconds>(last_byte_ + kEscTimeout - now));
    }
    // In the background the terminal's input is the shell's: it is not even watched (input
    // typed to the shell would wake the program without end), only the wake pipe is.
    const bool holds = held_;
    if (!holds) at_most(kForegroundCheck);
    if (wait && wait->count() < 0) wait = milliseconds{0};

    pollfd fds[2] = {{holds ? in_ : -1, POLLIN, 0}, {signal_path::WakeReadEnd(), POLLIN, 0}};
    const int poll_ms =
        wait ? static_cast<int>(std::min<milliseconds::rep>(wait->count(), INT_MAX)) : -1;
    const int ready = ::poll(fds, 2, poll_ms);
    if (ready < 0 && errno != EINTR) {
      throw TerminalLost(std::string("cannot wait for the terminal: ") + std::strerror(errno));
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) signal_path::DrainWakes();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadAvailable(out);
    HandleSignals();
    now = SteadyClock::now();
    flush_after_esc(now);
    if (out.size() > before || (deadline && now >= *deadline)) return;
  }
}

void PosixTerminal::Sleep(milliseconds duration) {
  const auto deadline = SteadyClock::now() + duration;
  for (;;) {
    HandleSignals();
    const auto now = SteadyClock::now();
    if (now >= deadline) return;
    pollfd fd{signal_path::WakeReadEnd(), POLLIN, 0};
    const int ready =
        ::poll(&fd, 1, static_cast<int>(std::chrono::ceil<milliseconds>(deadline - now).count()));
    if (ready > 0) signal_path::DrainWakes();
  }
}

void PosixTerminal::Bell() {
  if (!suspended_) WriteAll("\a");
}

void PosixTerminal::Tone(double hertz, milliseconds duration) {
  // Only the Linux console can be told the pitch of its bell; elsewhere a tone is silent.
  if (!linux_console_ || suspended_ || !held_) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "\x1b[10;%d]\x1b[11;%d]\a\x1b[10]\x1b[11]",
                static_cast<int>(hertz), static_cast<int>(duration.count()));
  WriteAll(buf);
}

void PosixTerminal::Suspend() {
  if (suspended_) return;
  std::string out = "\x1b[0m\x1b(B";
  out += signal_path::kMouseOff;
  out += "\x1b[?7h\x1b[0 q";
  AppendCursorPosition(out, renderer_.OriginRow() + last_cursor_.row,
                       renderer_.OriginColumn() + std::min(last_cursor_.column, kScreenColumns));
  out += "\x1b[?25h";
  WriteAll(out);
  signal_path::LendToShell();
  ::tcsetattr(in_, TCSADRAIN, &saved_);
  suspended_ = true;
  held_ = false;
}

void PosixTerminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  signal_path::SetWanted(true);
  signal_path::TakeAgain();
  signal_path::EndLoan();
  held_ = signal_path::Taken();
  if (held_ && !reports_mouse_) TurnMouseOff();
  signal_path::ClearNotes();
  CheckSize();
  renderer_.Invalidate();
}

void PosixTerminal::TurnMouseOff() {
  signal_path::WriteRaw(out_, signal_path::kMouseOff, sizeof signal_path::kMouseOff - 1);
}

}  // namespace reelbox
