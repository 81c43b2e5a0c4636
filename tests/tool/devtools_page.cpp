#include "tool/devtools_page.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tool/headless_browser.hpp"

namespace reelbox::testing {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr auto kStartLimit = std::chrono::seconds(30);
// The protocol's pipe: the browser reads commands on its descriptor 3 and writes answers
// and events on 4, each message a JSON text ended by a zero byte.
constexpr int kCommandsFd = 3;
constexpr int kAnswersFd = 4;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1000));
}

/// The bytes of base64 text (the PDF the browser sends), through libcrypto.
std::string FromBase64(const std::string& text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                      reinterpret_cast<const unsigned char*>(text.data()),
                                      static_cast<int>(text.size()));
  if (written < 0) return {};
  std::size_t padding = 0;
  for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
  bytes.resize(static_cast<std::size_t>(written) - padding);
  return bytes;
}

}  // namespace

std::unique_ptr<DevToolsPage> DevToolsPage::Start(int width, int height, std::string& why) {
  why = WhyNoBrowser();
  if (!why.empty()) return nullptr;
  std::unique_ptr<DevToolsPage> page(new DevToolsPage());
  int commands[2];
  int answers[2];
  if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  page->to_browser_ = commands[1];
  page->from_browser_ = answers[0];
  std::vector<std::string> args = BrowserCommand(page->profile_.path());
  args.insert(args.end(),
              {"--remote-debugging-pipe", "--enable-logging=stderr", "--v=0", "about:blank"});
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const std::string log = (page->profile_.path() / "browser.log").string();

  const pid_t child = ::fork();
  if (child == 0) {
    // In the child: only calls that are safe after a fork. The pipe's ends go to 3 and 4,
    // by way of descriptors above them so that neither is closed by the other's move.
    ::setpgid(0, 0);
    const int in = ::fcntl(commands[0], F_DUPFD, 10);
    const int out = ::fcntl(answers[1], F_DUPFD, 10);
    const int nothing = ::open("/dev/null", O_RDONLY);
    const int logged = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || nothing < 0 || logged < 0 || ::dup2(nothing, 0) < 0 ||
        ::dup2(logged, 1) < 0 || ::dup2(logged, 2) < 0 || ::dup2(in, kCommandsFd) < 0 ||
        ::dup2(out, kAnswersFd) < 0) {
      ::_exit(126);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(commands[0]);
  ::close(answers[1]);
  if (child < 0) {
    why = std::string("fork: ") + std::strerror(errno);
    return nullptr;
  }
  ::setpgid(child, child);
  page->browser_ = child;
  // A browser that is gone makes a write to the pipe fail with EPIPE, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  ::fcntl(page->to_browser_, F_SETFL, O_NONBLOCK);
  ::fcntl(page->from_browser_, F_SETFL, O_NONBLOCK);

  const DevToolsAnswer target =
      page->Call("Target.createTarget", {{"url", "about:blank"}}, kStartLimit, false);
  DevToolsAnswer attached;
  if (target.failure.empty()) {
    attached = page->Call("Target.attachToTarget",
                          {{"targetId", target.value.value("targetId", "")}, {"flatten", true}},
                          kStartLimit, false);
  }
  why = !target.failure.empty() ? target.failure : attached.failure;
  if (why.empty()) {
    page->session_ = attached.value.value("sessionId", "");
    const json metrics = {
        {"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}};
    for (const auto& [method, params] :
         {std::pair<const char*, json>{"Page.enable", json::object()},
          {"Runtime.enable", json::object()},
          {"Log.enable", json::object()},
          {"Emulation.setDeviceMetricsOverride", metrics}}) {
      why = page->Call(method, params, kStartLimit).failure;
      if (!why.empty()) break;
    }
  }
  if (!why.empty()) {
    why = "the browser did not answer as it should: " + why + page->LogTail();
    return nullptr;
  }
  return page;
}

DevToolsPage::~DevToolsPage() {
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
  if (browser_ > 0) {
    ::kill(-browser_, SIGKILL);
    int status = 0;
    while (::waitpid(browser_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  EndProcessesNaming(profile_.path().string());
}

DevToolsAnswer DevToolsPage::Open(const std::string& url, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  DevToolsAnswer answer = Call("Page.navigate", {{"url", url}}, limit);
  if (answer.failure.empty() && answer.value.contains("errorText")) {
    answer.failure = "the page could not be opened: " + answer.value["errorText"].dump();
  }
  // A load event may still be the empty page's: the page is there when the document that
  // ended loading is no longer that one.
  while (answer.failure.empty()) {
    const int loads_before = loads_;
    const DevToolsAnswer loaded =
        Evaluate("document.readyState === 'complete' && location.href !== 'about:blank'",
                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (loaded.failure.empty() && loaded.value == true) break;
    while (answer.failure.empty() && loads_ == loads_before) {
      if (crashed_ || !Receive(deadline)) {
        answer.failure = crashed_ ? "the page crashed" : "the page did not load in time";
      }
    }
  }
  return answer;
}

DevToolsAnswer DevToolsPage::Evaluate(const std::string& expression,
                                      std::chrono::milliseconds limit) {
  DevToolsAnswer answer = Call("Runtime.evaluate",
                               {{"expression", expression},
                                {"awaitPromise", true},
                                {"returnByValue", true},
                                {"timeout", limit.count()}},
                               limit);
  if (!answer.failure.empty()) return answer;
  if (answer.value.contains("exceptionDetails")) {
    answer.failure = "the script failed: " + answer.value["exceptionDetails"].dump();
    return answer;
  }
  answer.value = answer.value["result"].value("value", json());
  return answer;
}

DevToolsAnswer DevToolsPage::PrintToPdf(const std::filesystem::path& pdf, Paper paper, bool tagged,
                                        std::chrono::milliseconds limit) {
  // The sizes in inches.
  const bool a4 = paper == Paper::kA4;
  DevToolsAnswer answer = Call("Page.printToPDF",
                               {{"paperWidth", a4 ? 210 / 25.4 : 8.5},
                                {"paperHeight", a4 ? 297 / 25.4 : 11.0},
                                {"displayHeaderFooter", false},
                                {"generateTaggedPDF", tagged},
                                {"transferMode", "ReturnAsBase64"}},
                               limit);
  if (!answer.failure.empty()) return answer;
  const std::string bytes = FromBase64(answer.value.value("data", ""));
  std::ofstream(pdf, std::ios::binary | std::ios::trunc) << bytes;
  answer.value = json(bytes.size());
  if (bytes.empty()) answer.failure = "the browser sent no PDF";
  return answer;
}

DevToolsAnswer DevToolsPage::Call(const std::string& method, const json& params,
                                  std::chrono::milliseconds limit, bool to_page) {
  const auto deadline = Clock::now() + limit;
  const int id = next_id_++;
  json message = {{"id", id}, {"method", method}, {"params", params}};
  if (to_page) message["sessionId"] = session_;
  DevToolsAnswer answer;
  if (!Send(message.dump() + '\0', deadline)) {
    answer.failure = method + ": the browser did not take the command" + LogTail();
    return answer;
  }
  for (;;) {
    for (auto it = answers_.begin(); it != answers_.end(); ++it) {
      if (it->value("id", 0) != id) continue;
      if (it->contains("error")) {
        answer.failure = method + ": " + (*it)["error"].dump();
      } else {
        answer.value = (*it)["result"];
      }
      answers_.erase(it);
      return answer;
    }
    if (!Receive(deadline)) {
      answer.failure = method + ": no answer within " + std::to_string(limit.count()) + " ms" +
                       (crashed_ ? " (the page crashed)" : "") + LogTail();
      return answer;
    }
  }
}

bool DevToolsPage::Send(const std::string& message, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < message.size()) {
    // Reads what the browser says meanwhile, so that neither waits for the other.
    pollfd watch[2] = {{to_browser_, POLLOUT, 0}, {from_browser_, POLLIN, 0}};
    if (::poll(watch, 2, MillisecondsLeft(deadline)) < 0 && errno != EINTR) return false;
    if ((watch[1].revents & (POLLIN | POLLHUP)) != 0 && !Receive(Clock::now())) return false;
    if ((watch[0].revents & (POLLERR | POLLHUP)) != 0) return false;
    if ((watch[0].revents & POLLOUT) != 0) {
      const ssize_t n = ::write(to_browser_, message.data() + sent, message.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    }
    if (Clock::now() >= deadline) return false;
  }
  return true;
}

bool DevToolsPage::Receive(Clock::time_point deadline) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
    if (n > 0) {
      // Only the new bytes can end a message (a PDF comes in some megabytes).
      const std::size_t before = received_.size();
      received_.append(buffer, static_cast<std::size_t>(n));
      if (received_.find('\0', before) == std::string::npos) return true;
      break;
    }
    if (n == 0) return false;  // the browser is gone
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    pollfd watch = {from_browser_, POLLIN, 0};
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    ::poll(&watch, 1, left);
  }
  for (std::size_t end = received_.find('\0'); end != std::string::npos;
       end = received_.find('\0')) {
    json message =
        json::parse(received_.begin(), received_.begin() + static_cast<long>(end), nullptr, false);
    received_.erase(0, end + 1);
    if (message.is_discarded()) continue;
    if (message.contains("id")) {
      answers_.push_back(std::move(message));
    } else {
      Note(message);
    }
  }
  return true;
}

void DevToolsPage::Note(const json& event) {
  const std::string method = event.value("method", "");
  const json& params = event.contains("params") ? event["params"] : json::object();
  if (method == "Page.loadEventFired") {
    ++loads_;
  } else if (method == "Inspector.targetCrashed" || method == "Target.targetCrashed") {
    crashed_ = true;
  } else if (method == "Runtime.exceptionThrown") {
    errors_.push_back(params["exceptionDetails"].dump());
  } else if (method == "Log.entryAdded" && params["entry"].value("level", "") == "error") {
    errors_.push_back(params["entry"].value("text", ""));
  }
}

std::string DevToolsPage::LogTail() const {
  std::ifstream in(profile_.path() / "browser.log");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  return log.empty() ? ""
                     : "\nthe browser's log ends:\n" +
                           log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

}  // namespace reelbox::testing
