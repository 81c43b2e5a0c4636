#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/main_loop.hpp"
#include "console/console.hpp"
#include "console/platform_error.hpp"
#include "console/posix_platform.hpp"
#include "console/posix_terminal.hpp"

namespace {

constexpr char kUsage[] = "usage: reelbox [--help | --version]\n";

int Run() {
  reelbox::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO,
                                  reelbox::TerminalOptionsFromEnvironment());
  reelbox::SystemClock clock;
  reelbox::SpoolerPrinter printer;
  reelbox::PosixShell shell;
  reelbox::Console console(terminal, clock, printer, shell);
  reelbox::RunProgram(console);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version stand alone; any other argument, or one more, is a usage error.
  if (argc > 1) {
    const std::string arg = argv[1];
    const bool help = arg == "--help" || arg == "-h";
    const bool version = arg == "--version";
    if ((help || version) && argc > 2) {
      std::fprintf(stderr, "reelbox: %s takes no other argument: '%s'\n%s", argv[1], argv[2],
                   kUsage);
      return 2;
    }
    if (help) {
      std::printf(
          "%s\nREELBOX, a full-screen catalogue of a private video collection.\n"
          "Run it in a terminal of at least 80 x 25 characters; it keeps its records in\n"
          "VIDEO1.DAT in the current directory unless another data file is loaded.\n\n"
          "  --help     show this help and exit\n"
          "  --version  show the version and exit\n",
          kUsage);
      return 0;
    }
    if (version) {
      std::printf("reelbox %s\n", REELBOX_VERSION);
      return 0;
    }
    std::fprintf(stderr, "reelbox: unknown argument '%s'\n%s", argv[1], kUsage);
    return 2;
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
    return Run();
  } catch (const reelbox::PlatformError& e) {
    // An error that no activity traps ends the program, naming the error.
    std::fprintf(stderr, "reelbox: error %d: %s\n", e.number(), e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reelbox: %s\n", e.what());
    return 1;
  }
}
