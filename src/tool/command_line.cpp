#include "tool/command_line.hpp"

#include <utility>

#include "tool/shown_text.hpp"

namespace reelbox::tool {
namespace {

/// The option of the command that `argument` names, alone or with its value joined to it.
const CommandOption* OptionNamed(const CommandSyntax& syntax, const std::string& argument) {
  for (const CommandOption& option : syntax.options) {
    if (argument == option.name) return &option;
    if (option.joined_value && argument.size() > option.name.size() &&
        argument.starts_with(option.name) && argument[option.name.size()] == '=') {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

bool CommandLine::Has(std::string_view option) const { return options.contains(option); }

std::string CommandLine::Value(std::string_view option, std::string_view fallback) const {
  const auto found = options.find(option);
  return found == options.end() ? std::string(fallback) : found->second.back();
}

std::vector<std::string> CommandLine::Values(std::string_view option) const {
  const auto found = options.find(option);
  return found == options.end() ? std::vector<std::string>() : found->second;
}

int UsageError(const CommandSyntax& syntax, std::string_view message, std::ostream& err) {
  err << "reelbox-data " << syntax.name << ": " << Shown(message) << "\n"
      << "try 'reelbox-data " << syntax.name << " --help'\n";
  return kUsage;
}

CommandLine ParseCommandLine(const CommandSyntax& syntax, const std::vector<std::string>& args,
                             std::ostream& out, std::ostream& err) {
  CommandLine line;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& argument = args[i];
    const CommandOption* option = options_ended ? nullptr : OptionNamed(syntax, argument);
    if (!options_ended && argument == "--help") {
      out << syntax.usage;
      line.finished = kOk;
      return line;
    }
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (option != nullptr) {
      std::string value;
      if (argument.size() > option->name.size()) {
        value = argument.substr(option->name.size() + 1);
      } else if (option->takes_value) {
        if (i + 1 == args.size()) {
          line.finished = UsageError(syntax, std::string(option->name) + " needs a value", err);
          return line;
        }
        value = args[++i];
      }
      if (option->check != nullptr) {
        if (const std::string refusal = option->check(value); !refusal.empty()) {
          err << "reelbox-data " << syntax.name << ": " << Shown(refusal) << "\n";
          line.finished = kUsage;
          return line;
        }
      }
      std::vector<std::string>& values = line.options[std::string(option->name)];
      if (!option->repeatable) values.clear();
      values.push_back(std::move(value));
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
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
