// A program's command line read against a table of options, so that an option is added in one
// place: its name, its argument, its line of help and what it does.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vellumor {

struct CommandOption {
  const char* name;        // "--plain"
  const char* short_name;  // "-h", or nullptr
  const char* argument;    // the argument's name for the help ("FILE"), or nullptr for none
  const char* help;        // one line for --help
  // Called in the order of the command line, with the argument (empty when there is none).
  std::function<void(const std::string& argument)> apply;
  // The argument may be left out, and is then given only as "--name=ARG" ("--lines=full").
  bool argument_optional = false;
};

struct ParsedCommandLine {
  std::vector<std::string> operands;  // the words that are no options, in order
  std::string error;                  // empty, or what is wrong ("unknown option --bogus")
};

// Reads argv[1..argc-1]: "--name", "--name ARG", "--name=ARG", the short name, and "--" before
// operands that begin with "-". Stops at the first error.
ParsedCommandLine ParseCommandLine(int argc, char** argv,
                                   const std::vector<CommandOption>& options);

// The options' lines of a help text, one an option, the help aligned.
std::string OptionsHelp(const std::vector<CommandOption>& options);

}  // namespace vellumor
