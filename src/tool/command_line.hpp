#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace reelbox::tool {

/// Exit statuses of reelbox-data: done; failed (or, for `check`, findings); a usage error;
/// for `check`, the file could not be read (or its results not written).
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kCannotCheck = 3;
/// Not an exit status: a command whose output was lost has said so itself, in its own
/// words; the program exits with kFailed.
inline constexpr int kOutputLostTold = -1;

/// One option of a command: a flag, or an option that takes a value.
struct CommandOption {
  /// As typed: "--format".
  std::string_view name;
  /// The next argument is its value, whatever it looks like; with none after it, the usage
  /// error "--format needs a value".
  bool takes_value = false;
  /// The value may also come in the same argument: "--format=json".
  bool joined_value = false;
  /// Given more than once, every value counts ("--where"); otherwise the last one does.
  bool repeatable = false;
  /// When set, checks the value as soon as it is read: what it gives back, unless empty,
  /// ends the command as a usage error told without the usage.
  std::string (*check)(const std::string& value) = nullptr;
};

/// The FILE arguments a command takes.
enum class FileArguments {
  /// One FILE: a second one is refused as it comes, none at all once every argument is read.
  kOne,
  /// A CSV file and a data FILE, counted once every argument is read.
  kCsvAndData,
};

/// The command line of one command: its name, its usage (what its --help writes), its
/// options and its FILE arguments.
struct CommandSyntax {
  std::string_view name;
  std::string_view usage;
  std::vector<CommandOption> options = {};
  FileArguments files = FileArguments::kOne;
};

/// What the arguments of a command gave.
struct CommandLine {
  /// The FILE arguments, in order: as many as the command takes.
  std::vector<std::string> files;
  /// Each option given, by name, with its values in order ("" for a flag).
  std::map<std::string, std::vector<std::string>, std::less<>> options;
  /// Set when the command has nothing more to do, to its exit status: kOk when its usage was
  /// written for --help, kUsage when a usage error was told.
  std::optional<int> finished;

  /// Whether the option was given.
  bool Has(std::string_view option) const;
  /// The last value given to the option, or `fallback`.
  std::string Value(std::string_view option, std::string_view fallback) const;
  /// Every value given to the option, in order.
  std::vector<std::string> Values(std::string_view option) const;
};

/// Reads the arguments of a command (those after its name) from the left. "--" ends the
/// options: every argument after it is a FILE; "-" alone is a FILE (standard input). It stops
/// at --help, writing the usage to `out`, or at the first fault, told on `err`: an unknown
/// option, an option without the value it needs, a FILE too many or a value refused; once
/// every argument is read, a FILE missing.
CommandLine ParseCommandLine(const CommandSyntax& syntax, const std::vector<std::string>& args,
                             std::ostream& out, std::ostream& err);

/// Tells a usage error of the command on `err` in two lines, "reelbox-data NAME: MESSAGE"
/// (control bytes escaped) and "try 'reelbox-data NAME --help'", and gives kUsage.
int UsageError(const CommandSyntax& syntax, std::string_view message, std::ostream& err);

}  // namespace reelbox::tool
