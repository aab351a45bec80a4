// save show FILE.TSG: the plain text of a saved game.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/saves/saves.h"
#include "engine/strings.h"
#include "tools/command.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

int RunSaveShow(const Arguments& arguments) {
  if (arguments.size() != 1) throw ToolError("save show takes FILE (try vellumor-tool --help)");
  std::error_code error;
  if (!std::filesystem::exists(arguments[0], error)) {
    throw ToolError(arguments[0] + ": no such file");
  }
  if (std::filesystem::is_directory(arguments[0], error)) {
    throw ToolError(arguments[0] + ": a folder, not a saved game");
  }
  std::ifstream in(arguments[0], std::ios::binary);
  if (!in) throw ToolError(arguments[0] + ": cannot be read");
  // As much as the engine reads and no more: a file that fills this is no saved game to the
  // engine, however long it goes on (a device such as /dev/zero never ends).
  std::string text(Strings::kStrLimit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw ToolError(arguments[0] + ": cannot be read");
  text.resize(static_cast<size_t>(in.gcount()));
  DecipherSaveText(reinterpret_cast<uint8_t*>(text.data()), text.size());
  // The header as DIR accepts it: any letter case.
  static constexpr char kHeader[] = "SAVEGAME\r\nNAME=";
  bool is_save = text.size() >= sizeof kHeader - 1;
  for (size_t i = 0; is_save && i < sizeof kHeader - 1; ++i) {
    is_save = std::toupper(static_cast<unsigned char>(text[i])) == kHeader[i];
  }
  if (!is_save) {
    throw ToolError(arguments[0] + ": not a saved game (no \"SAVEGAME\" header after deciphering)");
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.size() >= Strings::kStrLimit) {
    std::fprintf(stderr,
                 "vellumor-tool: %s: too long (%u bytes or more; shown up to there): the engine "
                 "will not load it\n",
                 arguments[0].c_str(), Strings::kStrLimit);
    return kExitMismatch;
  }
  return kExitOk;
}

}  // namespace

const Command& SaveShowCommand() {
  static const Command command{"save show", "FILE",
                               "Prints the plain text of the saved game FILE (a .TSG file), "
                               "enciphered or not.\n",
                               RunSaveShow};
  return command;
}

}  // namespace vellumor::tool
