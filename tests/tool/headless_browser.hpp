#pragma once

// A real browser for the tests of the catalogue's web page: headless Chromium, each run with
// a fresh profile, a time limit and every process it started ended afterwards; and
// pdftotext, to read the pages of a PDF that it printed.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace reelbox::testing {

/// The browser the tests use: the setting REELBOX_CHROMIUM, else chromium (or
/// chromium-browser) on the PATH; empty when there is none.
std::string ChromiumProgram();

/// Why the tests in a browser cannot run here; empty when they can.
std::string WhyNoBrowser();

/// Why a printed PDF cannot be read here (pdftotext missing); empty when it can.
std::string WhyNoPdfReader();

/// The browser and the options of a headless run that asks nothing of the network, with a
/// profile of its own in `profile` (and no sandbox for root, who cannot have one).
std::vector<std::string> BrowserCommand(const std::filesystem::path& profile);

/// Kills, by their ids, the processes whose command line holds `mark` (a browser's own
/// profile directory): helpers that left the browser's process group.
void EndProcessesNaming(const std::string& mark);

/// A run of headless Chromium on `url` with the options of a run that asks nothing of the
/// network, and `options` (such as --dump-dom) after them; its log goes to `err`
/// (--enable-logging=stderr), where a script's error shows as "Uncaught".
ProgramRun RunChromium(const std::string& url, const std::vector<std::string>& options);

/// The address of a file: file:///tmp/x/page.html.
std::string FileUrl(const std::filesystem::path& path);

/// The text of each page of a PDF, through pdftotext -layout.
std::vector<std::string> PdfPages(const std::filesystem::path& pdf);

}  // namespace reelbox::testing

/// Skips the test, saying why, where there is no browser to run it in.
#define SKIP_WITHOUT_BROWSER()                                         \
  do {                                                                 \
    const std::string why = ::reelbox::testing::WhyNoBrowser();        \
    if (!why.empty()) GTEST_SKIP() << "not run in a browser: " << why; \
  } while (false)
