#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tool/data_tool.hpp"

int main(int argc, char** argv) {
  // A file grown past the limit of `ulimit -f` is a write that fails ("Disk full"), put right
  // like any other, not a signal that ends the program part way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = reelbox::DataToolMain(args, std::cout, std::cerr);
  // A file system may tell of a lost write only when the file is closed.
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR &&
      status != reelbox::OutputFailedStatus(args)) {
    std::cerr << "reelbox-data: standard output: " << std::strerror(errno) << "\n";
    status = reelbox::OutputFailedStatus(args);
  }
  return status;
}
