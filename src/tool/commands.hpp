#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace reelbox::tool {

// The commands of reelbox-data. Each takes the arguments after its name, writes its results
// to `out` and what went wrong to `err`, and gives the exit status (kOk, kFailed, kUsage).
// A file error comes out as a PlatformError.

/// `export`: the records in use, as CSV or JSON.
int ExportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// `import`: adds the rows of a CSV file to a data file, or only checks them.
int ImportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// `check`: the slots of a data file and what is odd about it.
int CheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// `report`: the printed catalogue, without a printer.
int ReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace reelbox::tool
