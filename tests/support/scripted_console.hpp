#pragma once

#include "console/headless.hpp"

namespace reelbox::testing {

/// Fails the running test (without ending it) when the scripted run of `h` left anything:
/// a step never reached (a key, a pointer event, idle time, a `Then` action) or a key that
/// reached the console but was never read. `keys_on_purpose` lets keys and pointer events
/// stay unread; idle time and `Then` actions never reached fail all the same. Each
/// leftover is named: the keys printably, the other steps by their kind.
void ExpectScriptPlayedOut(HeadlessConsole& h, bool keys_on_purpose = false);
/// The same for a console of the test's own making on a scripted terminal.
void ExpectScriptPlayedOut(HeadlessTerminal& terminal, Console& console,
                           bool keys_on_purpose = false);

/// A console on the scripted terminal whose script must be played out: at `Finish`, or when
/// it goes, the test fails on anything its run left (see `ExpectScriptPlayedOut`).
struct ScriptedConsole : HeadlessConsole {
  ScriptedConsole() = default;
  ~ScriptedConsole();
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  /// Says that the test leaves scripted keys (or pointer events) unread on purpose.
  void LeavesKeysOnPurpose() { keys_on_purpose_ = true; }
  /// Ends the scripted run now and checks what it left; later calls do nothing.
  void Finish();

 private:
  bool keys_on_purpose_ = false;
  bool finished_ = false;
};

}  // namespace reelbox::testing
