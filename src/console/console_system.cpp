// The system's services: the bell and tones, the date and time, the command shell and the
// current directory.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "console/console.hpp"
#include "console/platform_error.hpp"
#include "text/number_form.hpp"

namespace reelbox {

using std::chrono::milliseconds;

void Console::Beep() {
  Present();
  terminal_.Bell();
}

void Console::Tone(double hertz, double ticks) {
  const auto duration = milliseconds(static_cast<long>(std::lround(ticks * 1000.0 / 18.2)));
  Present();
  terminal_.Tone(hertz, duration);
  Delay(duration);
}

std::string Console::DateText() const { return reelbox::DateText(clock_.LocalTime()); }

std::string Console::TimeText() const {
  const std::tm t = clock_.LocalTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

void Console::RunCommandShell() {
  dirty_ = true;
  Present();
  terminal_.Suspend();
  try {
    shell_.Run();
  } catch (...) {
    terminal_.Resume();
    dirty_ = true;
    throw;
  }
  terminal_.Resume();
  dirty_ = true;
  Present();
}

std::string Console::CurrentDirectory() const {
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) ThrowErrno(errno, "current directory");
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

void Console::ChangeDrive(std::string_view /*drive*/) {}

void Console::ChangeDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) ThrowErrno(errno, path);
}

}  // namespace reelbox
