#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include "console/input_event.hpp"
#include "console/screen.hpp"

namespace reelbox {

/// The display and input device the console draws on and reads from: the real terminal,
/// or a scripted one in tests.
class Terminal {
 public:
  virtual ~Terminal() = default;

  /// Shows a screen of cells with the text cursor.
  virtual void Show(const CellGrid& cells, CursorState cursor) = 0;

  /// Appends the input that has arrived to `out`, waiting up to `timeout` when there is
  /// none yet, or without a time limit when there is no `timeout`; returns at once when
  /// input is there.
  virtual void ReadInput(std::optional<std::chrono::milliseconds> timeout,
                         std::vector<InputEvent>& out) = 0;

  /// Lets `duration` pass without reading input (keys typed meanwhile wait to be read).
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  /// Rings the bell.
  virtual void Bell() = 0;

  /// Starts a tone of `hertz` lasting `duration`; the caller waits it out.
  virtual void Tone(double hertz, std::chrono::milliseconds duration) = 0;

  /// Gives the terminal back in its normal mode (for a command interpreter).
  virtual void Suspend() = 0;

  /// Takes the terminal again after `Suspend`; the next `Show` repaints everything.
  virtual void Resume() = 0;

  /// Whether the terminal reports the pointing device.
  virtual bool ReportsMouse() const = 0;

  /// Whether the terminal shows colours; without them (NO_COLOR) the renderer shows light
  /// backgrounds in reverse video and bright foregrounds bold, and the widgets pick the
  /// colours of their highlights so that each highlight is one of those reversed bars.
  virtual bool ShowsColours() const { return true; }
};

/// Time for the console: a monotonic clock for waits and the local time of day.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Monotonic time since an arbitrary start.
  virtual std::chrono::nanoseconds Now() const = 0;
  /// The local date and time of day.
  virtual std::tm LocalTime() const = 0;
};

}  // namespace reelbox
