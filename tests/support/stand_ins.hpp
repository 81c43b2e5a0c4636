#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/data_files.hpp"

namespace reelbox::testing {

// Stand-ins for the programs the system would run (a print spooler, `lpstat`, a shell):
// shell scripts that note the processes they start, for a test to see that none is left.

/// Writes a shell script that runs `body` with /bin/sh at `path`, and makes it executable.
inline void WriteScript(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

/// The process ids that stand-ins noted in `file`, one a line (as `echo $$ >> FILE` does).
inline std::vector<pid_t> NotedPids(const std::filesystem::path& file) {
  std::istringstream in(FileBytes(file));
  std::vector<pid_t> pids;
  for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
  return pids;
}

/// Whether process `pid` has ended (gone, or ended and waiting to be reaped by whoever
/// inherited it), looking for up to two seconds.
inline bool ProcessEnded(pid_t pid) {
  for (int i = 0; i < 40; ++i) {
    const std::string stat = FileBytes("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (stat.empty() || (name_end != std::string::npos && stat.compare(name_end, 4, ") Z ") == 0)) {
      return true;
    }
    ::usleep(50000);
  }
  return false;
}

/// Expects every process noted in `file` to have ended, and kills any left.
inline void ExpectAllEnded(const std::filesystem::path& file) {
  for (const pid_t pid : NotedPids(file)) {
    const bool ended = ProcessEnded(pid);
    EXPECT_TRUE(ended) << "process " << pid << " is left running";
    if (!ended) ::kill(pid, SIGKILL);
  }
}

}  // namespace reelbox::testing
