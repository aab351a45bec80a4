// code FILE: the computed integrity code, and whether the stored one matches it.
#include <cstdio>

#include "engine/integrity/integrity.h"
#include "tools/command.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

int RunCode(const Arguments& arguments) {
  if (arguments.size() != 1) throw ToolError("code takes one FILE (try vellumor-tool --help)");
  const GameFile file = ReadGameFile(arguments[0]);
  if (!file.header_ok) {
    throw ToolError(arguments[0] +
                    ": not a game text file (no \"TEXTFILE\" header after deciphering)");
  }
  std::printf("%s\n", CodeText(file.computed_code).c_str());
  if (!file.stored_code) {
    std::string shown = file.code_field;
    for (char& c : shown) {
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    }
    std::printf("stored code \"%s\" is not hexadecimal: the engine reads it as 00000000\n",
                shown.c_str());
  } else if (*file.stored_code == Integrity::ShowCodeValue) {
    std::printf("stored code %s: the engine shows the computed code and waits for a key\n",
                CodeText(*file.stored_code).c_str());
  } else {
    std::printf("stored code %s: %s\n", CodeText(*file.stored_code).c_str(),
                *file.stored_code == file.computed_code ? "matches" : "differs");
  }
  // The show-code value is accepted by the engine, but the file is not sealed.
  const bool matches = file.stored_code && *file.stored_code == file.computed_code;
  return matches ? kExitOk : kExitMismatch;
}

}  // namespace

const Command& CodeCommand() {
  static const Command command{
      "code", "FILE",
      "Prints the integrity code computed over the game text file FILE (eight upper-case\n"
      "hexadecimal digits) and whether its stored code matches. Exit code 1 when it does not.\n",
      RunCode};
  return command;
}

}  // namespace vellumor::tool
