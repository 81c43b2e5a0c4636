#include "tool/data_tool.hpp"

#include "console/platform_error.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"

namespace reelbox {
namespace {

using tool::kFailed;
using tool::kOk;
using tool::kUsage;

constexpr char kMainUsage[] =
    "usage: reelbox-data COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Works on REELBOX data files (headerless files of 360-byte slots).\n"
    "\n"
    "commands:\n"
    "  export [--format csv|json] FILE   the records in use, to standard output\n"
    "  import [--dry-run] CSV FILE       adds the rows of a CSV file to FILE\n"
    "  check FILE                        reports what is odd about FILE\n"
    "  report [--date MM-DD-YYYY] FILE   the printed catalogue, to standard output\n"
    "\n"
    "'reelbox-data COMMAND --help' tells more about a command.\n";

}  // namespace

int DataToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kMainUsage;
    return kUsage;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    out << kMainUsage;
    return kOk;
  }
  if (command == "--version") {
    out << "reelbox-data " << REELBOX_VERSION << "\n";
    return kOk;
  }
  try {
    if (command == "export") return tool::ExportCommand(rest, out, err);
    if (command == "import") return tool::ImportCommand(rest, out, err);
    if (command == "check") return tool::CheckCommand(rest, out, err);
    if (command == "report") return tool::ReportCommand(rest, out, err);
  } catch (const PlatformError& e) {
    err << "reelbox-data: " << e.what() << "\n";
    return kFailed;
  }
  err << "reelbox-data: unknown command '" << command << "'\n" << kMainUsage;
  return kUsage;
}

}  // namespace reelbox
