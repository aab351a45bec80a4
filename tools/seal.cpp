// seal IN OUT [--key HEX8]: the plain text of IN with its computed code, enciphered.
#include <cstdio>
#include <filesystem>

#include "tools/command.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

int RunSeal(const Arguments& arguments) {
  std::vector<std::string> files;
  std::optional<GameKey> key;
  bool quiet = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--quiet") {
      quiet = true;
    } else if (arguments[i] == "--key") {
      if (i + 1 == arguments.size()) throw ToolError("seal: --key needs eight hexadecimal digits");
      key = ParseKey(arguments[++i]);
    } else if (arguments[i].rfind("--key=", 0) == 0) {
      key = ParseKey(arguments[i].substr(6));
    } else if (arguments[i].rfind("--", 0) == 0) {
      throw ToolError("seal: unknown option " + arguments[i]);
    } else {
      files.push_back(arguments[i]);
    }
  }
  if (files.size() != 2) throw ToolError("seal takes IN and OUT (try vellumor-tool --help)");
  const GameFile in = ReadGameFile(files[0]);
  if (!in.header_ok) {
    throw ToolError(files[0] + ": not a game text file (no \"TEXTFILE\" header after deciphering)");
  }
  // The sealed game usually goes into a folder of its own, given to the players.
  const std::filesystem::path folder = std::filesystem::path(files[1]).parent_path();
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) throw ToolError(files[1] + ": cannot make its folder: " + error.message());
  WriteHostFile(files[1],
                EncipherGameText(WithCode(in.plain, in.computed_code), key ? *key : RandomKey()));
  if (!quiet) std::printf("%s\n", CodeText(in.computed_code).c_str());
  return kExitOk;
}

}  // namespace

const Command& SealCommand() {
  static const Command command{
      "seal", "IN OUT [--key HEX8] [--quiet]",
      "Writes to OUT the game text of IN (plain or enciphered) with its integrity code in the\n"
      "code field, enciphered with the key HEX8 (eight hexadecimal digits; 00000000 leaves it\n"
      "plain) or with a random key. Prints the code, unless --quiet. The folder of OUT is\n"
      "made when it is missing.\n",
      RunSeal};
  return command;
}

}  // namespace vellumor::tool
