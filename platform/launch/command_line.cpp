/*
 * Walks argv once, left to right, against the caller's option table. A match runs its apply
 * function on the spot, and words that are no options are collected as operands. The same table
 * yields the help text, where Synopsis serves both to measure the column and to fill it.
 */
#include "platform/launch/command_line.h"

#include <algorithm>

namespace vellumor {
namespace {

std::string Synopsis(const CommandOption& option) {
  // Four blanks take the place of "-h, ", so that the long names line up.
  std::string text = option.short_name ? std::string(option.short_name) + ", " : "    ";
  text += option.name;
  if (option.argument) {
    text += option.argument_optional ? std::string("[=") + option.argument + "]"
                                     : std::string(" ") + option.argument;
  }
  return text;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv,
                                   const std::vector<CommandOption>& options) {
  ParsedCommandLine parsed;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // An empty word and a lone "-" are operands too.
    if (options_end || word.size() < 2 || word[0] != '-') {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    // In "--lines=full" the "=" is at 7, which gives the name "--lines"; with npos the whole word
    // is the name.
    const size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    const std::string name = word.substr(0, equals);
    const auto option = std::find_if(options.begin(), options.end(), [&](const CommandOption& o) {
      return name == o.name || (o.short_name && name == o.short_name);
    });
    if (option == options.end()) {
      parsed.error = "unknown option " + name + " (try --help)";
      return parsed;
    }
    std::string argument;
    if (option->argument && option->argument_optional) {
      // The next word is never taken here: "--lines full" leaves "full" as an operand.
      if (equals != std::string::npos) argument = word.substr(equals + 1);
    } else if (option->argument) {
      if (equals != std::string::npos) {
        argument = word.substr(equals + 1);
      } else if (i + 1 < argc) {
        // Takes the next word whatever it looks like, even "--" or an option's name.
        argument = argv[++i];
      } else {
        parsed.error = name + " needs " + option->argument + " (try --help)";
        return parsed;
      }
    } else if (equals != std::string::npos) {
      parsed.error = name + " takes no value (try --help)";
      return parsed;
    }
    // Runs before the later words are read, so an error further on does not undo it.
    option->apply(argument);
  }
  return parsed;
}

std::string OptionsHelp(const std::vector<CommandOption>& options) {
  size_t width = 0;
  for (const CommandOption& option : options) width = std::max(width, Synopsis(option).size());
  std::string text;
  for (const CommandOption& option : options) {
    const std::string synopsis = Synopsis(option);
    text += "  " + synopsis + std::string(width - synopsis.size() + 2, ' ') + option.help + "\n";
  }
  return text;
}

}  // namespace vellumor
