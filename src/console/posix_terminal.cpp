#include "console/posix_terminal.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "console/cp437.hpp"
#include "console/fd_io.hpp"

namespace reelbox {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Held back after an Esc before it counts as the Esc key rather than the start of a sequence.
constexpr milliseconds kEscTimeout{50};
// In the background the program looks this often whether it holds the foreground again,
// should it be given the foreground without being sent SIGCONT.
constexpr milliseconds kForegroundCheck{250};
// How long a command shell has to end on a hangup before it is killed, in milliseconds.
constexpr int kShellGraceMs = 500;

constexpr char kEnter[] =
    "\x1b[?1049h"                         // alternate screen
    "\x1b[?7l"                            // no automatic wrap: column 80 of row 25 never scrolls
    "\x1b[?25l"                           // cursor hidden until the program shows it
    "\x1b[1 q"                            // a block cursor
    "\x1b[?1000h\x1b[?1002h\x1b[?1006h";  // button-event mouse reporting, SGR coordinates
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr char kLeave[] =
    "\x1b[0m"
    "\x1b(B"  // ASCII, should the line-drawing set be in force
    "\x1b[?1006l\x1b[?1002l\x1b[?1000l"
    "\x1b[?7h"
    "\x1b[0 q"
    "\x1b[?25h"
    "\x1b[?1049l";

// What the signal handlers need to give the terminal back. Signal handlers can reach only
// static storage, so this is the one piece of terminal state outside the object; the
// descriptors in it are the object's, noted here for the handlers to use.
struct EmergencyState {
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  int wake_read = -1;
  int wake_write = -1;
  volatile sig_atomic_t taken = 0;   // raw mode and the alternate screen are in force
  volatile sig_atomic_t wanted = 0;  // the program runs on the terminal (not in a shell)
  volatile sig_atomic_t lent = 0;    // lent to a shell: normal modes, still the alternate screen
  volatile sig_atomic_t shell = 0;   // the process id of the shell running on it, else 0
  volatile sig_atomic_t child_group = 0;  // a child's process group that ends with us, else 0
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
};
EmergencyState g_state;
static_assert(sizeof(sig_atomic_t) >= sizeof(pid_t), "a process id fits the emergency state");
bool g_instance = false;

// Writes all of `bytes`, giving up on a failure: the write loop of the signal handlers' path,
// async-signal-safe as `WriteAll` is not (that may call a function object).
void WriteRaw(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

/// Holds back the given signals for as long as it lives. Async-signal-safe.
class SignalsHeld {
 public:
  explicit SignalsHeld(std::initializer_list<int> signals) {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : signals) sigaddset(&block, sig);
    ::sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Whether the program's process group holds the terminal's foreground. A terminal that is
// no process's controlling terminal counts as held. Async-signal-safe.
bool InForeground() {
  const pid_t foreground = ::tcgetpgrp(g_state.in_fd);
  return foreground == -1 || foreground == ::getpgrp();
}

// Wakes a wait for input. Async-signal-safe.
void Wake() {
  if (g_state.wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_state.wake_write, &byte, 1);
  }
}

// Sets the terminal's modes even when the shell has already taken the terminal back from a
// stopped job (a process outside the foreground would otherwise be stopped by SIGTTOU).
// Async-signal-safe.
void SetModes(const termios& modes, int when) {
  SignalsHeld hold({SIGTTOU});
  ::tcsetattr(g_state.in_fd, when, &modes);
}

// Leaves the alternate screen and restores the saved modes, from outside the foreground too.
// Async-signal-safe: only write, tcsetattr and the signal mask.
void Leave() {
  SignalsHeld hold({SIGTTOU});
  WriteRaw(g_state.out_fd, kLeave, sizeof kLeave - 1);
  ::tcsetattr(g_state.in_fd, TCSAFLUSH, &g_state.saved);
}

void GiveBack() {
  if (!g_state.taken) return;
  g_state.taken = 0;
  Leave();
}

// Makes the program's process group the terminal's foreground. Async-signal-safe.
void TakeForeground() {
  SignalsHeld hold({SIGTTOU});
  ::tcsetpgrp(g_state.in_fd, ::getpgrp());
}

// Reaps `child` if it ends within `limit_ms`; true when it is gone. Async-signal-safe.
bool ReapedWithin(pid_t child, int limit_ms) {
  for (int waited = 0;; waited += 10) {
    const pid_t done = ::waitpid(child, nullptr, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return true;
    if (waited >= limit_ms) return false;
    ::poll(nullptr, 0, 10);
  }
}

// Ends the command shell that runs on the terminal, if there is one, and takes the terminal's
// foreground back from it (an interactive shell moves it to a process group of its own), so
// that no shell is left behind on the terminal. Async-signal-safe.
void EndShell() {
  const pid_t shell = g_state.shell;
  if (shell <= 0) return;
  g_state.shell = 0;
  TakeForeground();
  // An interactive shell ignores SIGTERM; a hangup ends it, stopped or not.
  ::kill(shell, SIGHUP);
  ::kill(shell, SIGCONT);
  if (!ReapedWithin(shell, kShellGraceMs)) {
    ::kill(shell, SIGKILL);
    ReapedWithin(shell, kShellGraceMs);
  }
  TakeForeground();  // the shell may have handed it on while it ended
}

// Ends the child's process group noted to end with the program (a print spooler and what it
// started), so that a job never finished cannot print later: SIGTERM, a moment to end, then
// SIGKILL for whatever of it is left. Async-signal-safe.
void EndChildGroup() {
  constexpr int kGraceMs = 500;  // for the group to end by itself, and then to be reaped
  const pid_t group = g_state.child_group;
  if (group <= 0) return;
  g_state.child_group = 0;
  ::kill(-group, SIGTERM);
  ::kill(-group, SIGCONT);
  for (int waited = 0; waited < kGraceMs; waited += 10) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(group), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0) {
      break;
    }
    ::poll(nullptr, 0, 10);
  }
  ::kill(-group, SIGKILL);
  ReapedWithin(group, kGraceMs);
}

// Takes the terminal, but only in the foreground: a job continued in the background leaves
// the terminal to the shell and takes it when it is brought to the foreground.
void TakeAgain() {
  if (!InForeground()) return;
  SetModes(g_state.raw, TCSADRAIN);
  WriteRaw(g_state.out_fd, kEnter, sizeof kEnter - 1);
  g_state.taken = 1;
}

void Reraise(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

void OnFatalSignal(int sig) {
  EndShell();
  EndChildGroup();
  if (g_state.lent) {
    // A shell had the terminal in its normal modes, but on the program's alternate screen.
    g_state.lent = 0;
    Leave();
  }
  GiveBack();
  Reraise(sig);
}

void OnStopSignal(int sig) {
  const int saved_errno = errno;
  GiveBack();
  Reraise(sig);  // stops here until continued
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &action, nullptr);
  if (g_state.wanted) TakeAgain();
  g_state.continued = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // Stopped by a signal this program could not see (SIGSTOP), or continued in the foreground
  // after a stop in the background.
  if (g_state.wanted) TakeAgain();
  g_state.continued = 1;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_state.resized = 1;
  Wake();
  errno = saved_errno;
}

// Empties the wake pipe (it does not block).
void DrainWakes() {
  ReadAll(g_state.wake_read, [](std::string_view) {});
}

constexpr int kEndingSignals[] = {
    SIGINT,
    SIGTERM,
    SIGHUP,
    SIGQUIT,
    SIGABRT,
#if !defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers these are theirs to report.
    SIGSEGV,
    SIGBUS,
    SIGFPE,
    SIGILL,
#endif
};

// The other signals whose default action ends the program. Each is taken only while it has
// that default: one the program ignores (SIGPIPE, and SIGXFSZ, so that a write past the file
// size limit fails and is reported) or that other code handles does not end it.
constexpr int kEndingByDefault[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGSYS, SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// At most how many signals the terminal takes a handler for: those above, the realtime
// signals, SIGTSTP, SIGCONT and SIGWINCH.
std::size_t HandledSignalsAtMost() {
  return std::size(kEndingSignals) + std::size(kEndingByDefault) +
         static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1) + 3;
}

// Whether `sig` is at its default action (neither ignored nor handled).
bool AtDefault(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
         now.sa_handler == SIG_DFL;
}

// Sets the handler of `sig`; true when it was set, the one it replaced then in `replaced`.
bool Install(int sig, void (*handler)(int), int flags, struct sigaction* replaced = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return ::sigaction(sig, &action, replaced) == 0;
}

void AppendCursorTo(std::string& out, int row, int column) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
  out += buf;
}

// The character set of the user's locale, read without changing the program's own locale: the
// program keeps the rules of "C" for numbers, case and file name patterns. A locale that is
// not installed is known by the character set its name gives.
std::string LocaleCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current ? current : "C";
  std::string charset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    charset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, before.c_str());
    return charset;
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view name(value);
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) break;
    const std::string_view rest = name.substr(dot + 1);
    return std::string(rest.substr(0, rest.find('@')));
  }
  return "ANSI_X3.4-1968";
}

// Whether a character set's name is UTF-8 ("UTF-8", "utf8", ...).
bool IsUtf8(std::string_view charset) {
  std::string name;
  for (char c : charset) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name == "utf8";
}

}  // namespace

std::optional<bool> TerminfoHasCursorAddress(std::string_view entry) {
  // A compiled entry: six little-endian 16-bit counts (the magic number, the sizes of the
  // names, the booleans, the numbers and the strings' offsets, and of the string table), the
  // names, the booleans, a byte to make the count even, the numbers (2 bytes each, or 4 in
  // the format of 32-bit numbers) and the offsets of the strings, each 2 bytes; an offset of
  // -1 or -2 says the string is absent or cancelled. cursor_address is string 10.
  constexpr int kLegacyMagic = 0432, kWideMagic = 01036, kCursorAddress = 10;
  auto at = [&](std::size_t offset) -> std::optional<int> {
    if (offset + 2 > entry.size()) return std::nullopt;
    return static_cast<int>(static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<unsigned char>(entry[offset]) |
                                   static_cast<unsigned char>(entry[offset + 1]) << 8)));
  };
  int header[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const std::optional<int> value = at(i * 2);
    if (!value || (i > 0 && *value < 0)) return std::nullopt;
    header[i] = *value;
  }
  if (header[0] != kLegacyMagic && header[0] != kWideMagic) return std::nullopt;
  const auto names = static_cast<std::size_t>(header[1]);
  const auto booleans = static_cast<std::size_t>(header[2]);
  const auto numbers = static_cast<std::size_t>(header[3]);
  const auto strings = static_cast<std::size_t>(header[4]);
  if (strings <= static_cast<std::size_t>(kCursorAddress)) return false;
  std::size_t offset = 12 + names + booleans;
  offset += offset % 2;
  offset += numbers * (header[0] == kWideMagic ? 4u : 2u);
  const std::optional<int> cup = at(offset + 2 * static_cast<std::size_t>(kCursorAddress));
  if (!cup) return std::nullopt;
  return *cup >= 0;
}

std::vector<std::string> TerminfoDirectories() {
  std::vector<std::string> dirs;
  auto add = [&dirs](const char* dir) {
    if (dir != nullptr && *dir != '\0') dirs.emplace_back(dir);
  };
  add(std::getenv("TERMINFO"));
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    dirs.push_back(std::string(home) + "/.terminfo");
  }
  if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string dir(rest.substr(0, colon));
      add(dir.c_str());
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) add(dir);
  return dirs;
}

bool PlacesTheCursor(const char* term, const std::vector<std::string>& terminfo_dirs) {
  if (term == nullptr) return false;
  const std::string_view name(term);
  if (name.empty() || name == "dumb" || name == "unknown") return false;
  // The first entry found for the terminal tells (as for every program that reads them); no
  // entry, or one that cannot be read, leaves the common sequences to try. A name with a
  // slash names no entry.
  if (name.find('/') != std::string_view::npos || name == "." || name == "..") return true;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const std::string& dir : terminfo_dirs) {
    for (const std::string& sub : {std::string(1, name[0]), std::string(hex)}) {
      const std::string path = dir + "/" + sub + "/" + std::string(name);
      // Only a regular file is read, without waiting on whatever else stands there.
      UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      struct stat st {};
      if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      char buf[1 << 15];
      std::size_t length = 0;
      for (;;) {
        const ssize_t n = ::read(fd.get(), buf + length, sizeof buf - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length += static_cast<std::size_t>(n);
        if (length == sizeof buf) break;
      }
      const std::optional<bool> cup = TerminfoHasCursorAddress(std::string_view(buf, length));
      return cup.value_or(true);
    }
  }
  return true;
}

HighByteCharacters HighByteCharactersOf(const char* charset) {
  HighByteCharacters high{};
  const iconv_t convert = ::iconv_open("UTF-32LE", charset);
  if (convert == reinterpret_cast<iconv_t>(-1)) return high;
  for (std::size_t b = 0x80; b <= 0xFF; ++b) {
    char byte = static_cast<char>(b);
    unsigned char utf32[8];
    char* in = &byte;
    std::size_t in_left = 1;
    char* out = reinterpret_cast<char*>(utf32);
    std::size_t out_left = sizeof utf32;
    ::iconv(convert, nullptr, nullptr, nullptr, nullptr);  // from the initial state
    const std::size_t converted = ::iconv(convert, &in, &in_left, &out, &out_left);
    if (converted == static_cast<std::size_t>(-1) || in_left != 0 || sizeof utf32 - out_left != 4) {
      continue;  // no character by itself
    }
    high[b - 0x80] = static_cast<char32_t>(utf32[0]) | static_cast<char32_t>(utf32[1]) << 8 |
                     static_cast<char32_t>(utf32[2]) << 16 | static_cast<char32_t>(utf32[3]) << 24;
  }
  ::iconv_close(convert);
  return high;
}

CharsetBytes GlyphBytesOf(const HighByteCharacters& high) {
  CharsetBytes bytes{};
  for (std::size_t b = 0xA0; b <= 0xFF; ++b) {
    const char32_t character = high[b - 0x80];
    if (character < 0x80) continue;  // no character, or one of ASCII, which goes as it is
    const std::optional<std::uint8_t> glyph = UnicodeToCp437(character);
    if (glyph && bytes[*glyph] == 0) bytes[*glyph] = static_cast<std::uint8_t>(b);
  }
  return bytes;
}

TerminalOptions TerminalOptionsFromEnvironment() {
  TerminalOptions options;
  const char* no_colour = std::getenv("NO_COLOR");
  options.render.colours = no_colour == nullptr || *no_colour == '\0';
  const std::string charset = LocaleCharset();
  if (!IsUtf8(charset)) {
    options.render.glyphs = GlyphSet::kAsciiLineDrawing;
    options.input_charset = HighByteCharactersOf(charset.c_str());
    options.render.charset = GlyphBytesOf(*options.input_charset);
  }
  return options;
}

const char* PosixTerminal::EnterSequence() { return kEnter; }
const char* PosixTerminal::LeaveSequence() { return kLeave; }

PosixTerminal::PosixTerminal(int in_fd, int out_fd, const TerminalOptions& options)
    : in_(in_fd),
      out_(out_fd),
      renderer_(options.render),
      decoder_(options.input_charset ? InputDecoder(*options.input_charset) : InputDecoder()) {
  if (g_instance) throw std::logic_error("only one terminal can be taken at a time");
  if (::tcgetattr(in_, &saved_) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal's settings: ") +
                             std::strerror(errno));
  }
  const char* term = std::getenv("TERM");
  const std::string term_name = term ? term : "";
  linux_console_ = term_name == "linux";
  reports_mouse_ = !(term_name.empty() || term_name == "dumb" || linux_console_);

  termios raw = saved_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);  // signals stay on
  raw.c_cflag |= CS8;
  // Reads follow a poll; a read without input waits rather than returning nothing, which a
  // shell briefly sharing the terminal would take for the end of its input.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  Pipe wake = MakePipe(O_NONBLOCK | O_CLOEXEC);
  if (!wake.read_end) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  wake_read_ = std::move(wake.read_end);
  wake_write_ = std::move(wake.write_end);
  replaced_.reserve(HandledSignalsAtMost());
  g_instance = true;
  g_state.in_fd = in_;
  g_state.out_fd = out_;
  g_state.saved = saved_;
  g_state.raw = raw;
  g_state.wake_read = wake_read_.get();
  g_state.wake_write = wake_write_.get();
  g_state.resized = 0;
  g_state.continued = 0;

  // From here on, a failure gives back everything taken so far, as the destructor does.
  try {
    TakeSignals();
    g_state.wanted = 1;
    TakeAgain();
    held_ = g_state.taken;
    if (held_ && !reports_mouse_) WriteRaw(out_, kMouseOff, sizeof kMouseOff - 1);
    CheckSize();
  } catch (...) {
    Release();
    throw;
  }
}

PosixTerminal::~PosixTerminal() { Release(); }

void PosixTerminal::Release() noexcept {
  // A shell suspended the terminal already and it is given back as it stands.
  g_state.wanted = 0;
  GiveBack();
  GiveSignalsBack();
  g_state.wake_read = g_state.wake_write = -1;
  wake_read_.reset();
  wake_write_.reset();
  g_instance = false;
}

void PosixTerminal::TakeSignals() {
  auto take = [this](int sig, void (*handler)(int), int flags) {
    ReplacedHandler replaced{sig, {}};
    // Room for every handler was made beforehand: nothing here throws.
    if (Install(sig, handler, flags, &replaced.action)) replaced_.push_back(replaced);
  };
  for (int sig : kEndingSignals) take(sig, OnFatalSignal, 0);
  for (int sig : kEndingByDefault) {
    if (AtDefault(sig)) take(sig, OnFatalSignal, 0);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    if (AtDefault(sig)) take(sig, OnFatalSignal, 0);
  }
  take(SIGTSTP, OnStopSignal, SA_RESTART);
  take(SIGCONT, OnContinue, SA_RESTART);
  take(SIGWINCH, OnResize, SA_RESTART);
}

void PosixTerminal::GiveSignalsBack() noexcept {
  for (auto replaced = replaced_.rbegin(); replaced != replaced_.rend(); ++replaced) {
    ::sigaction(replaced->signal, &replaced->action, nullptr);
  }
  replaced_.clear();
}

void PosixTerminal::WriteAll(const std::string& bytes) {
  // A stop waits until the bytes are out: none may reach the terminal after the program has
  // given it up to the shell and been continued in the background.
  SignalsHeld hold({SIGTSTP, SIGCONT});
  if (!g_state.taken || !InForeground()) return;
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
    AppendCursorTo(out, row++, 1);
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
  if (!g_state.taken) {
    // In the foreground without the terminal taken: brought there without a SIGCONT that
    // took it (or started in the background before that).
    SignalsHeld hold({SIGTSTP, SIGCONT});
    TakeAgain();
    if (g_state.taken && !reports_mouse_) WriteRaw(out_, kMouseOff, sizeof kMouseOff - 1);
  }
  return g_state.taken;
}

void PosixTerminal::HandleSignals() {
  if (suspended_) return;
  if (!Holds()) {
    held_ = false;
    return;
  }
  const bool came_back = !held_;
  held_ = true;
  if (!came_back && !g_state.continued && !g_state.resized) return;
  g_state.continued = 0;
  g_state.resized = 0;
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
  if (!g_state.taken || !InForeground()) return;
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

    pollfd fds[2] = {{holds ? in_ : -1, POLLIN, 0}, {g_state.wake_read, POLLIN, 0}};
    const int poll_ms =
        wait ? static_cast<int>(std::min<milliseconds::rep>(wait->count(), INT_MAX)) : -1;
    const int ready = ::poll(fds, 2, poll_ms);
    if (ready < 0 && errno != EINTR) {
      throw TerminalLost(std::string("cannot wait for the terminal: ") + std::strerror(errno));
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) DrainWakes();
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
    pollfd fd{g_state.wake_read, POLLIN, 0};
    const int ready =
        ::poll(&fd, 1, static_cast<int>(std::chrono::ceil<milliseconds>(deadline - now).count()));
    if (ready > 0) DrainWakes();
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
  out += kMouseOff;
  out += "\x1b[?7h\x1b[0 q";
  AppendCursorTo(out, renderer_.OriginRow() + last_cursor_.row,
                 renderer_.OriginColumn() + std::min(last_cursor_.column, kScreenColumns));
  out += "\x1b[?25h";
  WriteAll(out);
  g_state.lent = g_state.taken;
  g_state.wanted = 0;
  g_state.taken = 0;
  ::tcsetattr(in_, TCSADRAIN, &saved_);
  suspended_ = true;
  held_ = false;
}

void PosixTerminal::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  g_state.wanted = 1;
  TakeAgain();
  g_state.lent = 0;
  held_ = g_state.taken;
  if (held_ && !reports_mouse_) WriteRaw(out_, kMouseOff, sizeof kMouseOff - 1);
  g_state.resized = 0;
  g_state.continued = 0;
  CheckSize();
  renderer_.Invalidate();
}

ShellOnTerminal::ShellOnTerminal(pid_t shell) { g_state.shell = shell; }

ShellOnTerminal::~ShellOnTerminal() { g_state.shell = 0; }

void NoteChildGroup(pid_t group) noexcept { g_state.child_group = group; }

void ForgetChildGroup() noexcept { g_state.child_group = 0; }

}  // namespace reelbox
