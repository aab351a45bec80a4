// The commands of vellumor-tool. Each command lives in a file of its own and is listed once in
// the table of main.cpp.
#pragma once

#include <string>
#include <vector>

namespace vellumor::tool {

using Arguments = std::vector<std::string>;

struct Command {
  // The words that select the command ("seal", or two words such as "save show").
  const char* name;
  // The arguments as the help shows them ("IN OUT [--key HEX8]").
  const char* synopsis;
  // What the command does, a few lines for --help, each ending with "\n".
  const char* help;
  // Runs with the arguments behind the command's words; returns the exit code. Bad input is
  // thrown as ToolError.
  int (*run)(const Arguments& arguments);
};

// Exit codes shared by the commands.
constexpr int kExitOk = 0;
constexpr int kExitMismatch = 1;  // the command ran; its answer is "no" (code: a stale code)
constexpr int kExitBadInput = 2;  // bad arguments or bad files

const Command& SealCommand();
const Command& UnsealCommand();
const Command& CodeCommand();
const Command& SaveShowCommand();
const Command& CheckCommand();
const Command& TestCommand();
const Command& NewCommand();
const Command& WebCommand();
const Command& MapCommand();

}  // namespace vellumor::tool
