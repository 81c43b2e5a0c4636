#include "tool/headless_browser.hpp"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/temp_dir.hpp"

namespace reelbox::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kBrowserLimit = std::chrono::seconds(30);

}  // namespace

void EndProcessesNaming(const std::string& mark) {
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> proc(::opendir("/proc"));
  if (!proc) return;
  while (const dirent* entry = ::readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
    std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << cmdline.rdbuf();
    if (text.str().find(mark) != std::string::npos) ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

std::string ChromiumProgram() {
  const char* setting = std::getenv("REELBOX_CHROMIUM");
  if (setting != nullptr && *setting != '\0') return setting;
  for (const char* name : {"chromium", "chromium-browser"}) {
    const std::string found = OnPath(name);
    if (!found.empty()) return found;
  }
  return {};
}

std::string WhyNoBrowser() {
  const std::string program = ChromiumProgram();
  if (program.empty()) {
    return "headless Chromium is needed and chromium is not on the PATH (scripts/setup.sh "
           "installs Debian's chromium package; REELBOX_CHROMIUM may name another)";
  }
  if (::access(program.c_str(), X_OK) != 0 && program.find('/') != std::string::npos) {
    return "REELBOX_CHROMIUM names " + program + ", which cannot be run";
  }
  return {};
}

std::string WhyNoPdfReader() {
  if (OnPath("pdftotext").empty()) {
    return "pdftotext is needed to read the printed PDF and is not on the PATH "
           "(scripts/setup.sh installs Debian's poppler-utils package)";
  }
  return {};
}

std::vector<std::string> BrowserCommand(const fs::path& profile) {
  std::vector<std::string> argv = {ChromiumProgram(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile.string()};
  // Its sandbox needs the rights of an ordinary user; root runs it without.
  if (::geteuid() == 0) argv.push_back("--no-sandbox");
  return argv;
}

ProgramRun RunChromium(const std::string& url, const std::vector<std::string>& options) {
  TempDir profile;  // a fresh, empty profile for every run
  std::vector<std::string> argv = BrowserCommand(profile.path());
  argv.insert(argv.end(), {"--enable-logging=stderr", "--v=0"});
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(url);
  ProgramRun run = RunLimited(argv, kBrowserLimit);
  EndProcessesNaming(profile.path().string());
  return run;
}

std::string FileUrl(const fs::path& path) {
  std::string url = "file://";
  for (const char c : fs::absolute(path).string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("/-._~", c) != nullptr) {
      url += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      url += escaped;
    }
  }
  return url;
}

std::vector<std::string> PdfPages(const fs::path& pdf) {
  const ProgramRun run =
      RunLimited({"pdftotext", "-layout", pdf.string(), "-"}, std::chrono::seconds(30));
  std::vector<std::string> pages;
  std::size_t start = 0;
  for (std::size_t feed = run.out.find('\f'); feed != std::string::npos;
       feed = run.out.find('\f', start)) {
    pages.push_back(run.out.substr(start, feed - start));
    start = feed + 1;
  }
  if (start < run.out.size() && run.out.find_first_not_of(" \n", start) != std::string::npos) {
    pages.push_back(run.out.substr(start));
  }
  return pages;
}

}  // namespace reelbox::testing
