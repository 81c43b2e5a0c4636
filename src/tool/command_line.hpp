#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace reelbox::tool {

/// Exit statuses of reelbox-data: done; failed (or, for `check`, findings); a usage error.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

/// One option of a command: a flag, or an option that takes a value.
struct CommandOption {
  /// As typed: "--format".
  std::string_view name;
  /// The next argument is its value, whatever it looks like; with none after it, the option
  /// counts as unknown.
  bool takes_value = false;
  /// The value may also come in the same argument: "--format=json".
  bool joined_value = false;
  /// When set, checks the value as soon as it is read; a value it refuses ends the command
  /// with `refusal`, told without the usage.
  bool (*valid)(const std::string& value) = nullptr;
  std::string_view refusal = {};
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
  /// Each option given, by name, with its last value ("" for a flag).
  std::map<std::string, std::string, std::less<>> options;
  /// Set when the command has nothing more to do, to its exit status: kOk when its usage was
  /// written for --help, kUsage when a usage error was told.
  std::optional<int> finished;

  /// Whether the option was given.
  bool Has(std::string_view option) const;
  /// The last value given to the option, or `fallback`.
  std::string Value(std::string_view option, std::string_view fallback) const;
};

/// Reads the arguments of a command (those after its name) from the left. It stops at
/// --help, writing the usage to `out`, or at the first fault, told on `err`: an unknown
/// option (one that takes a value counts as unknown with nothing after it), a FILE too many
/// or a value refused; once every argument is read, a FILE missing.
CommandLine ParseCommandLine(const CommandSyntax& syntax, const std::vector<std::string>& args,
                             std::ostream& out, std::ostream& err);

/// Tells a usage error of the command on `err`, "reelbox-data NAME: MESSAGE" and then its
/// usage, and gives kUsage.
int UsageError(const CommandSyntax& syntax, std::string_view message, std::ostream& err);

}  // namespace reelbox::tool
