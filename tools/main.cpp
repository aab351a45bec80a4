// vellumor-tool: commands for game authors, picked by name from the table below.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "tools/command.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

const std::vector<const Command*>& Commands() {
  static const std::vector<const Command*> commands = {
      &NewCommand(),   &SealCommand(), &UnsealCommand(), &CodeCommand(), &SaveShowCommand(),
      &CheckCommand(), &TestCommand(), &MapCommand(),    &WebCommand(),
  };
  return commands;
}

std::vector<std::string> Words(const char* name) {
  std::istringstream in(name);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Usage() {
  std::string text = "Usage: vellumor-tool COMMAND ARGUMENTS\n\nCommands:\n";
  for (const Command* command : Commands()) {
    text += std::string("\n  ") + command->name + " " + command->synopsis + "\n";
    std::istringstream help(command->help);
    for (std::string line; std::getline(help, line);) text += "      " + line + "\n";
  }
  text +=
      "\n  --help\n      Shows this help.\n"
      "\n  --version\n      Shows the version.\n"
      "\nExit codes: 0 done, 1 the command's answer is no (see code), 2 bad arguments or files.\n";
  return text;
}

int Main(const Arguments& arguments) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(Usage().c_str(), stdout);
    return kExitOk;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::printf("vellumor-tool %s\n", VELLUMOR_VERSION);
    return kExitOk;
  }
  if (arguments.empty()) {
    std::fputs(Usage().c_str(), stderr);
    return kExitBadInput;
  }
  // The command whose words begin the arguments; the longest such name wins.
  const Command* chosen = nullptr;
  size_t chosen_words = 0;
  for (const Command* command : Commands()) {
    const auto words = Words(command->name);
    if (words.size() <= chosen_words || words.size() > arguments.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < words.size() && equal; ++i) equal = words[i] == arguments[i];
    if (equal) {
      chosen = command;
      chosen_words = words.size();
    }
  }
  if (chosen == nullptr) {
    // The first word of a command of two ("save" of "save show") names the whole command.
    for (const Command* command : Commands()) {
      const auto words = Words(command->name);
      if (words.size() > 1 && words[0] == arguments[0]) {
        throw ToolError("\"" + arguments[0] + "\" is " + command->name + " " + command->synopsis +
                        " (try vellumor-tool --help)");
      }
    }
    throw ToolError("unknown command \"" + arguments[0] + "\" (try vellumor-tool --help)");
  }
  return chosen->run(
      Arguments(arguments.begin() + static_cast<long>(chosen_words), arguments.end()));
}

}  // namespace
}  // namespace vellumor::tool

int main(int argc, char** argv) {
  const vellumor::tool::Arguments arguments(argv + 1, argv + argc);
  try {
    return vellumor::tool::Main(arguments);
  } catch (const vellumor::tool::ToolError& error) {
    std::fprintf(stderr, "vellumor-tool: %s\n", error.what());
  } catch (const vellumor::ProgramEnd&) {
    std::fprintf(stderr, "vellumor-tool: the game text file cannot be read\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vellumor-tool: %s\n", error.what());
  }
  return vellumor::tool::kExitBadInput;
}
