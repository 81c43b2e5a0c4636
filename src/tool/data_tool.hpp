#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace reelbox {

/// The companion command-line program for data files: `export`, `import`, `check` and `report`,
/// each with its own `--help`. `args` are the arguments after the program's name. Gives the exit
/// status: 0 done, 1 failed (or, for `check`, findings), 2 a usage error, and for `check` 3
/// when the file cannot be read. Output that cannot be written to `out` is a failure.
int DataToolMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The exit status of a command whose output was lost: 3 for `check`, 1 for the others.
int OutputFailedStatus(const std::vector<std::string>& args);

}  // namespace reelbox
