// unseal IN OUT [--utf8]: the plain text of a game text file.
#include <filesystem>

#include "tools/command.h"
#include "tools/game_file.h"
#include "tools/game_source.h"

namespace vellumor::tool {
namespace {

int RunUnseal(const Arguments& arguments) {
  std::vector<std::string> files;
  bool utf8 = false;
  SourceOptions source;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (TakeSourceOption(arguments, i, source)) continue;
    if (arguments[i] == "--utf8" || arguments[i] == "--utf-8") {
      utf8 = true;
    } else if (arguments[i].rfind("--", 0) == 0) {
      throw ToolError("unseal: unknown option " + arguments[i]);
    } else {
      files.push_back(arguments[i]);
    }
  }
  if (files.size() != 2) throw ToolError("unseal takes IN and OUT (try vellumor-tool --help)");
  const GameFile in = ReadGameFile(files[0]);
  if (!in.header_ok) {
    throw ToolError(files[0] + ": not a game text file (no \"TEXTFILE\" header after deciphering)");
  }
  WriteHostFile(files[1],
                utf8 ? CodePageToUtf8(in.plain, CodePageFor(files[0], source)) : in.plain);
  return kExitOk;
}

}  // namespace

const Command& UnsealCommand() {
  static const Command command{
      "unseal", "IN OUT [--utf8] [--code-page N]",
      "Writes the plain text of the game text file IN to OUT, its code field as it stands.\n"
      "--utf8 writes its letters in UTF-8, read in the code page that the SETUP.INI beside IN\n"
      "sets (437 without one; --code-page N says it).\n",
      RunUnseal};
  return command;
}

}  // namespace vellumor::tool
