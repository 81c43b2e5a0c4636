#include "tool/command_line.hpp"

#include <utility>

namespace reelbox::tool {
namespace {

/// The option that `args[i]` names, with its value, moving `i` past a value given in the
/// next argument; nothing when it names no option of the command.
std::optional<std::pair<const CommandOption*, std::string>> ReadOption(
    const CommandSyntax& syntax, const std::vector<std::string>& args, std::size_t& i) {
  const std::string& argument = args[i];
  for (const CommandOption& option : syntax.options) {
    if (argument == option.name && (!option.takes_value || i + 1 < args.size())) {
      return std::pair(&option, option.takes_value ? args[++i] : std::string());
    }
    if (option.joined_value && argument.size() > option.name.size() &&
        argument.starts_with(option.name) && argument[option.name.size()] == '=') {
      return std::pair(&option, argument.substr(option.name.size() + 1));
    }
  }
  return std::nullopt;
}

}  // namespace

bool CommandLine::Has(std::string_view option) const {
  return options.contains(option);
}

std::string CommandLine::Value(std::string_view option, std::string_view fallback) const {
  const auto found = options.find(option);
  return found == options.end() ? std::string(fallback) : found->second;
}

int UsageError(const CommandSyntax& syntax, std::string_view message, std::ostream& err) {
  err << "reelbox-data " << syntax.name << ": " << message << "\n" << syntax.usage;
  return kUsage;
}

CommandLine ParseCommandLine(const CommandSyntax& syntax, const std::vector<std::string>& args,
                             std::ostream& out, std::ostream& err) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& argument = args[i];
    if (argument == "--help") {
      out << syntax.usage;
      line.finished = kOk;
      return line;
    }
    if (const auto found = ReadOption(syntax, args, i)) {
      const auto& [option, value] = *found;
      if (option->valid != nullptr && !option->valid(value)) {
        err << "reelbox-data " << syntax.name << ": " << option->refusal << "\n";
        line.finished = kUsage;
        return line;
      }
      line.options.insert_or_assign(std::string(option->name), value);
    } else if (!argument.empty() && argument[0] == '-') {
      line.finished = UsageError(syntax, "unknown option '" + argument + "'", err);
      return line;
    } else if (syntax.files == FileArguments::kCsvAndData) {
      line.files.push_back(argument);
    } else {
      // An empty argument names no FILE: the next one takes its place.
      if (!line.files.empty() && !line.files.front().empty()) {
        line.finished = UsageError(syntax, "one FILE only", err);
        return line;
      }
      line.files.assign(1, argument);
    }
  }
  if (syntax.files == FileArguments::kCsvAndData && line.files.size() != 2) {
    line.finished = UsageError(syntax, "a CSV file and a data FILE", err);
  } else if (syntax.files == FileArguments::kOne &&
             (line.files.empty() || line.files.front().empty())) {
    line.finished = UsageError(syntax, "no FILE", err);
  }
  return line;
}

}  // namespace reelbox::tool
