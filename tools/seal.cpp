// seal IN OUT [--key HEX8]: the plain text of IN with its computed code, enciphered.
#include <cstdio>
#include <filesystem>

#include "tools/command.h"
#include "tools/game_file.h"
#include "tools/game_source.h"

namespace vellumor::tool {
namespace {

int RunSeal(const Arguments& arguments) {
  std::vector<std::string> files;
  std::optional<GameKey> key;
  bool quiet = false;
  SourceOptions source;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (TakeSourceOption(arguments, i, source)) continue;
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
  std::vector<std::string> problems;
  const GameFile in = ReadGameSource(files[0], CodePageFor(files[0], source), source.encoding,
                                     std::filesystem::path(files[0]).filename().string(), problems);
  if (!problems.empty()) {
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    throw ToolError(files[0] + ": " + std::to_string(problems.size()) +
                    (problems.size() == 1 ? " letter" : " letters") +
                    " above cannot be written in the game's code page; nothing written");
  }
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
      "seal", "IN OUT [--key HEX8] [--quiet] [--encoding E] [--code-page N]",
      "Writes to OUT the game text of IN (plain or enciphered) with its integrity code in the\n"
      "code field, enciphered with the key HEX8 (eight hexadecimal digits; 00000000 leaves it\n"
      "plain) or with a random key. Prints the code, unless --quiet. The folder of OUT is\n"
      "made when it is missing.\n"
      "A game text in UTF-8 is written in the code page that the SETUP.INI beside IN sets\n"
      "(437 without one; --code-page N says it); a letter the page lacks is reported as\n"
      "FILE:LINE:COLUMN. A text is taken as UTF-8 when its bytes above 127 all form UTF-8\n"
      "letters, else as the code page's bytes; --encoding utf-8 or code-page decides.\n",
      RunSeal};
  return command;
}

}  // namespace vellumor::tool
