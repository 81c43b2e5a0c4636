#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace reelbox::journey {

/// One cell of the pane as tmux shows it: the glyph and its SGR colours (ANSI numbers
/// 0..15, -1 for the terminal's default) and attributes; a glyph of the line-drawing set is
/// its ASCII letter with `line_drawing` set.
struct PaneCell {
  std::string glyph = " ";
  int fore = -1;
  int back = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  bool line_drawing = false;
};

/// A shell in a detached 80x25 tmux pane with its own server, in which a test runs the real
/// program, types keys and reads the screen. The server ends when the session goes, and its
/// going never throws.
class TmuxSession {
 public:
  /// Starts `/bin/sh` in `directory`, in a UTF-8 locale and with colours; `environment` holds
  /// extra NAME=value settings.
  explicit TmuxSession(const std::filesystem::path& directory,
                       const std::vector<std::string>& environment = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// Types a command line into the shell and presses Enter.
  void Run(const std::string& command_line);
  /// Sends tmux key names ("Down", "Enter", "F10", "y").
  void Keys(const std::vector<std::string>& names);
  /// Types text literally.
  void Type(const std::string& text);
  /// Sends raw bytes to the program, such as a mouse report.
  void SendBytes(const std::string& bytes);
  /// A left-button click at a 1-based cell, as SGR mouse reports.
  void Click(int row, int column);

  /// The pane's rows of text (25 of them, unless the window was resized).
  std::vector<std::string> Screen() const;
  /// The pane's cells with their colours.
  std::vector<std::vector<PaneCell>> Cells() const;
  /// Waits until `ready` holds for the screen, up to `limit`; false when it never did.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& ready,
               std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
  /// Waits until `text` stands anywhere on the screen.
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
  /// Waits until `text` stands on row `row` (1-based).
  bool WaitForRow(int row, const std::string& text,
                  std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
  /// The process id of the program running in the pane's shell, or 0.
  int ProgramPid() const;
  /// Changes the size of the window.
  void Resize(int columns, int rows);
  /// A tmux format of the pane, such as "#{alternate_on}".
  std::string Format(const std::string& format) const;
  /// From now on, appends every byte the pane's programs write to the file `path`.
  void RecordOutput(const std::filesystem::path& path);
  /// The screen as one text, for failure messages.
  std::string Dump() const;

  /// The process id of the session's tmux server (0 when it could not be told).
  pid_t ServerPid() const { return server_; }
  /// The server's socket, in a directory of the session's own that goes with it.
  const std::string& Socket() const { return socket_; }

  /// Whether tmux can be run here.
  static bool Available();

 private:
  std::string Tmux(const std::vector<std::string>& args) const;
  int PaneSize(const char* dimension) const;
  /// Ends the session's server; never throws, as it runs when the session goes.
  void EndServer() noexcept;

  testing::TempDir socket_directory_;
  std::string socket_;
  pid_t server_ = 0;
};

/// The path of the program under test.
std::string ProgramPath();

}  // namespace reelbox::journey
