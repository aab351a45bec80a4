// unseal IN OUT: the plain text of a game text file.
#include "tools/command.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

int RunUnseal(const Arguments& arguments) {
  if (arguments.size() != 2) throw ToolError("unseal takes IN and OUT (try vellumor-tool --help)");
  const GameFile in = ReadGameFile(arguments[0]);
  if (!in.header_ok) {
    throw ToolError(arguments[0] +
                    ": not a game text file (no \"TEXTFILE\" header after deciphering)");
  }
  WriteHostFile(arguments[1], in.plain);
  return kExitOk;
}

}  // namespace

const Command& UnsealCommand() {
  static const Command command{"unseal", "IN OUT",
                               "Writes the plain text of the game text file IN to OUT, its code "
                               "field as it stands.\n",
                               RunUnseal};
  return command;
}

}  // namespace vellumor::tool
