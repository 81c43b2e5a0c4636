#pragma once

// One page of headless Chromium driven through its DevTools protocol over a pipe
// (--remote-debugging-pipe): opened at a window size, scripts run in it, printed to PDF on
// A4. A fresh profile for every browser, a time limit on every call, and every process of
// the browser ended when the object goes.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace reelbox::testing {

/// The answer to one call: its result, or why there is none.
struct DevToolsAnswer {
  nlohmann::json value;
  std::string failure;  // empty when the call went through
};

/// A sheet of paper to print on.
enum class Paper { kA4, kLetter };

class DevToolsPage {
 public:
  /// Starts the browser with one empty page, `width` by `height` CSS pixels (a narrow one,
  /// below 600, as a phone's: its page's viewport setting counts). Null, with `why` saying
  /// why, when it could not be started; then nothing of it is left running.
  static std::unique_ptr<DevToolsPage> Start(int width, int height, std::string& why);
  ~DevToolsPage();
  DevToolsPage(const DevToolsPage&) = delete;
  DevToolsPage& operator=(const DevToolsPage&) = delete;

  /// Opens `url` and waits for its load event.
  DevToolsAnswer Open(const std::string& url, std::chrono::milliseconds limit);
  /// The value of a script's expression, a promise's once it is settled, as JSON.
  DevToolsAnswer Evaluate(const std::string& expression, std::chrono::milliseconds limit);
  /// Prints the page to `pdf` as a user does, on `paper` with the page's own margins and no
  /// header or footer; `tagged` adds the document's structure for assistive technology.
  DevToolsAnswer PrintToPdf(const std::filesystem::path& pdf, Paper paper, bool tagged,
                            std::chrono::milliseconds limit);
  /// Errors the page reported: scripts that failed ("Uncaught ..."), refusals of its policy.
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  DevToolsPage() = default;
  DevToolsAnswer Call(const std::string& method, const nlohmann::json& params,
                      std::chrono::milliseconds limit, bool to_page = true);
  bool Send(const std::string& message, std::chrono::steady_clock::time_point deadline);
  bool Receive(std::chrono::steady_clock::time_point deadline);
  void Note(const nlohmann::json& event);
  std::string LogTail() const;

  TempDir profile_;
  pid_t browser_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string received_;
  std::vector<nlohmann::json> answers_;
  std::string session_;
  int next_id_ = 1;
  int loads_ = 0;
  bool crashed_ = false;
  std::vector<std::string> errors_;
};

}  // namespace reelbox::testing
