#include "tool/data_tool.hpp"

#include <new>
#include <string_view>

#include "console/platform_error.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/shown_text.hpp"

namespace reelbox {
namespace {

using tool::kFailed;
using tool::kOk;
using tool::kUsage;

constexpr char kMainUsage[] =
    "usage: reelbox-data COMMAND [OPTIONS] FILE\n"
    "\n"
    "Works on REELBOX data files (headerless files of 360-byte slots). A FILE - is standard\n"
    "input, for export, check and report.\n"
    "\n"
    "commands:\n"
    "  export [OPTIONS] FILE       the records in use, to standard output or -o OUTPUT, as\n"
    "                              CSV, JSON, a Tellico or GCstar collection or a SQLite\n"
    "                              database: --format csv|json|tellico|tellico-xml|gcstar|\n"
    "                              sqlite, -o OUTPUT, --sort FIELD, --where FIELD=TEXT,\n"
    "                              --fields LIST, --bom, --spreadsheet-safe\n"
    "  import [OPTIONS] INPUT FILE adds the records of INPUT, of any of those formats or an\n"
    "                              export of IMDb or Letterboxd, to FILE: --dry-run,\n"
    "                              --verbatim, --truncate, --skip-duplicates, --map\n"
    "                              FIELD=COLUMN, --set FIELD=TEXT, --delimiter D, --quote\n"
    "                              none, --encoding E, --skip-unknown-columns, --force\n"
    "  check FILE                  reports what is odd about FILE\n"
    "  report [OPTIONS] FILE       the printed catalogue or a web page of it, to standard\n"
    "                              output: --format text|html, --date MM-DD-YYYY, --sort\n"
    "                              FIELD, --where FIELD=TEXT, --summary, --summary-by FIELD\n"
    "\n"
    "'reelbox-data COMMAND --help' tells more about a command.\n";

constexpr char kTryHelp[] = "try 'reelbox-data --help'\n";

/// A command of reelbox-data: its name and what runs it.
struct Command {
  std::string_view name;
  int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

constexpr Command kCommands[] = {
    {"export", tool::ExportCommand},
    {"import", tool::ImportCommand},
    {"check", tool::CheckCommand},
    {"report", tool::ReportCommand},
};

/// The command of that name; nullptr for none.
const Command* CommandNamed(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

int RunCommand(const std::string& command, const std::vector<std::string>& rest, std::ostream& out,
               std::ostream& err) {
  if (command == "--help" || command == "-h" || command == "help") {
    out << kMainUsage;
    return kOk;
  }
  if (command == "--version") {
    out << "reelbox-data " << REELBOX_VERSION << "\n";
    return kOk;
  }
  const Command* named = CommandNamed(command);
  if (named == nullptr) {
    err << "reelbox-data: unknown command '" << Shown(command) << "'\n" << kTryHelp;
    return kUsage;
  }
  try {
    return named->run(rest, out, err);
  } catch (const PlatformError& e) {
    err << "reelbox-data: " << Shown(e.what()) << "\n";
    return kFailed;
  } catch (const std::bad_alloc&) {
    err << "reelbox-data " << command << ": out of memory\n";
    return kFailed;
  }
}

}  // namespace

int OutputFailedStatus(const std::vector<std::string>& args) {
  return !args.empty() && args[0] == "check" ? tool::kCannotCheck : kFailed;
}

int DataToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "reelbox-data: no command (export, import, check or report)\n" << kTryHelp;
    return kUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const int status = RunCommand(command, rest, out, err);
  // Output that is lost (a full disk, a closed descriptor) is a failure, however far the
  // command came.
  out.flush();
  if (status == tool::kOutputLostTold) return kFailed;
  if (!out) {
    const bool named = CommandNamed(command) != nullptr;
    err << "reelbox-data" << (named ? " " + command : std::string()) << ": the output could not "
        << "be written\n";
    return OutputFailedStatus(args);
  }
  return status;
}

}  // namespace reelbox
