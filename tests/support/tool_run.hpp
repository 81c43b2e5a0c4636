#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tool/data_tool.hpp"

namespace reelbox::testing {

/// What a run of `reelbox-data` gave: its exit status and what it wrote.
struct ToolResult {
  int status;
  std::string out;
  std::string err;
};

/// Runs `reelbox-data` with these arguments, in this process.
inline ToolResult Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = DataToolMain(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace reelbox::testing
