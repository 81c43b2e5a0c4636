#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/main_loop.hpp"
#include "console/console.hpp"
#include "console/platform_error.hpp"
#include "console/posix_platform.hpp"
#include "console/posix_terminal.hpp"
#include "store/program_state.hpp"

namespace {

constexpr char kUsage[] = "usage: reelbox [--help | --version | [--] FILE]\n";

int Run(const std::optional<std::string>& named_file) {
  reelbox::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO,
                                  reelbox::TerminalOptionsFromEnvironment());
  reelbox::SystemClock clock;
  reelbox::SpoolerPrinter printer;
  reelbox::PosixShell shell;
  reelbox::Console console(terminal, clock, printer, shell);
  reelbox::RunProgram(console, named_file);
  return 0;
}

void PrintHelp() {
  std::printf(
      "%s\nREELBOX, a full-screen catalogue of a private video collection.\n"
      "Run it in a terminal of at least 80 x 25 characters, in the directory of your\n"
      "catalogue: it keeps its records in %s there (made when missing). With\n"
      "FILE it starts with that data file in use instead, as if LOAD had chosen it; a\n"
      "FILE that is missing, cannot be read, is no regular file or is too large is\n"
      "refused on the first screen, and %s is in use.\n\n"
      "  --help     show this help and exit\n"
      "  --version  show the version and exit\n"
      "  --         what follows is FILE, even when it begins with -\n",
      kUsage, reelbox::kDefaultDataFile, reelbox::kDefaultDataFile);
}

/// What the command line asks for: help, the version, a data file, or nothing; or a usage
/// error, already told.
struct CommandLine {
  enum class Ask { kRun, kHelp, kVersion, kWrong } ask = Ask::kRun;
  std::optional<std::string> named_file;
};

CommandLine ReadCommandLine(int argc, char** argv) {
  using Ask = CommandLine::Ask;
  CommandLine line;
  if (argc < 2) return line;
  const std::string first = argv[1];
  const bool help = first == "--help" || first == "-h";
  const bool version = first == "--version";
  const bool ends_options = first == "--";
  // --help and --version stand alone; FILE comes once, after -- when it begins with -.
  const int most = ends_options ? 3 : 2;
  if (argc > most) {
    if (help || version) {
      std::fprintf(stderr, "reelbox: %s takes no other argument: '%s'\n%s", argv[1], argv[2],
                   kUsage);
    } else {
      std::fprintf(stderr, "reelbox: one FILE only, not also '%s'\n%s", argv[most], kUsage);
    }
    line.ask = Ask::kWrong;
  } else if (help) {
    line.ask = Ask::kHelp;
  } else if (version) {
    line.ask = Ask::kVersion;
  } else if (ends_options) {
    if (argc == 3) line.named_file = argv[2];
  } else if (first.size() > 1 && first[0] == '-') {
    std::fprintf(stderr, "reelbox: unknown argument '%s'\n%s", argv[1], kUsage);
    line.ask = Ask::kWrong;
  } else {
    line.named_file = first;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ReadCommandLine(argc, argv);
  switch (line.ask) {
    case CommandLine::Ask::kWrong: return 2;
    case CommandLine::Ask::kHelp: PrintHelp(); return 0;
    case CommandLine::Ask::kVersion: std::printf("reelbox %s\n", REELBOX_VERSION); return 0;
    case CommandLine::Ask::kRun: break;
  }
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "reelbox: standard input and output must be a terminal\n");
    return 1;
  }
  const char* term = std::getenv("TERM");
  if (!reelbox::PlacesTheCursor(term)) {
    // Not even the alternate screen is asked for: a terminal of this kind shows escapes as junk.
    const bool named = term != nullptr && *term != '\0';
    std::fprintf(stderr,
                 "reelbox: %s%s%s cannot show a full screen;\n"
                 "run reelbox in a terminal such as xterm, or set TERM to the type of this one\n",
                 named ? "this terminal (TERM=" : "a terminal without TERM set", named ? term : "",
                 named ? ")" : "");
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a print spooler that goes away is an error, not an end
  // A write past the file size limit (ulimit -f) fails and is reported as a full disk,
  // instead of ending the program part way through a record.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return Run(line.named_file);
  } catch (const reelbox::PlatformError& e) {
    // An error that no activity traps ends the program, naming the error.
    std::fprintf(stderr, "reelbox: error %d: %s\n", e.number(), e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reelbox: %s\n", e.what());
    return 1;
  }
}
