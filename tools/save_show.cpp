// save show FILE.TSG: the plain text of a saved game.
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/saves/saves.h"
#include "engine/strings.h"
#include "platform/host_services/regular_file.h"
#include "tools/command.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

int RunSaveShow(const Arguments& arguments) {
  if (arguments.size() != 1) throw ToolError("save show takes FILE (try vellumor-tool --help)");
  // As much as the engine reads and no more: a file that fills this is no saved game to the
  // engine, however long it goes on. Only a regular file is read: a named pipe would wait for a
  // writer, a device may never end.
  RegularFileRead read = ReadRegularFile(arguments[0], Strings::kStrLimit);
  using Problem = RegularFileRead::Problem;
  switch (read.problem) {
    case Problem::None:
      break;
    case Problem::Missing:
      throw ToolError(arguments[0] + ": no such file");
    case Problem::Unreadable:
      throw ToolError(arguments[0] + ": cannot be read (" + read.reason + ")");
    case Problem::Folder:
      throw ToolError(arguments[0] + ": a folder, not a saved game");
    case Problem::NamedPipe:
    case Problem::Device:
    case Problem::OtherKind:
      throw ToolError(arguments[0] + ": not a saved game (" + KindOfFile(read.problem) +
                      ", and only a regular file is read)");
  }
  std::string text = std::move(read.bytes);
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
