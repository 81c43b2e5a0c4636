#include "support/scripted_console.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <sstream>

namespace reelbox::testing {

void ExpectScriptPlayedOut(HeadlessConsole& h, bool keys_on_purpose) {
  ExpectScriptPlayedOut(h.terminal, h.console, keys_on_purpose);
}

void ExpectScriptPlayedOut(HeadlessTerminal& terminal, Console& console, bool keys_on_purpose) {
  const ScriptLeftovers left = TakeLeftovers(terminal, console);
  std::ostringstream steps;
  int step_count = 0;
  for (const HeadlessTerminal::UnreachedStep& step : left.unreached) {
    using Kind = HeadlessTerminal::UnreachedStep::Kind;
    if (keys_on_purpose && (step.kind == Kind::kKey || step.kind == Kind::kPointer)) continue;
    steps << (step_count++ == 0 ? "" : ", ") << step.description;
  }
  std::ostringstream keys;
  int key_count = 0;
  if (!keys_on_purpose) {
    for (const Key key : left.unread_keys) keys << (key_count++ == 0 ? "" : ", ") << key;
  }
  if (step_count > 0) {
    ADD_FAILURE() << "the program never reached " << step_count << " scripted step"
                  << (step_count == 1 ? "" : "s") << ": " << steps.str();
  }
  if (key_count > 0) {
    ADD_FAILURE() << "the program never read " << key_count << " key" << (key_count == 1 ? "" : "s")
                  << " that reached the console: " << keys.str();
  }
}

ScriptedConsole::~ScriptedConsole() {
  try {
    Finish();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "ending the scripted run failed: " << e.what();
  }
}

void ScriptedConsole::Finish() {
  if (finished_) return;
  finished_ = true;
  ExpectScriptPlayedOut(*this, keys_on_purpose_);
}

}  // namespace reelbox::testing
