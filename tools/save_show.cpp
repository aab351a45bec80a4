// save show FILE.TSG: the plain text of a saved game.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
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
  // The engine reads no more than this of a saved game, and takes a longer file for none.
  if (text.size() >= Strings::kStrLimit) {
    std::fprintf(stderr, "vellumor-tool: %s: too long (%zu bytes): the engine will not load it\n",
                 arguments[0].c_str(), text.size());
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
