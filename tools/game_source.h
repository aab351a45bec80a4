// A game's folder as the tools read it: the settings of its SETUP.INI, and its game text turned
// from the author's UTF-8 into the code page that the engine prints in (tools/source_text.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "tools/game_file.h"
#include "tools/quiet_front_end.h"
#include "tools/source_text.h"

namespace vellumor::tool {

// A report policy that keeps every report quiet, for the engine's routines run on the side (on a
// QuietFrontEnd).
class NoReports : public ReportPolicy {
 public:
  void Report(Engine&, const char*, const char*, uint16_t, ReportCause) override {}
};

struct GameSetup {
  std::string text_file;     // FILE= as the engine stores it (upper case); empty without
  uint16_t code_page = 437;  // CODEPAGE=, as the engine takes it
};

// The settings that the engine takes from the SETUP.INI of `folder` (none: the defaults). The
// engine's own reading, with its reports kept quiet.
GameSetup ReadGameSetup(const std::filesystem::path& folder);

// The bytes of a host file. Throws ToolError.
std::string ReadHostBytes(const std::filesystem::path& path);

// Copies the regular files of `from` into the folder `to`, the game text file that SETUP.INI
// names in its code page (each problem of the conversion as a "FILE:LINE:COLUMN: ..." line).
// True in `converted` when the game text was turned from UTF-8.
struct FolderCopy {
  std::vector<std::string> problems;
  bool converted = false;
};
FolderCopy CopyGameFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                          SourceEncoding encoding);

// The game text file at `path` (plain or enciphered) with its plain text in `code_page`; the
// code is computed over the converted text. Problems of the conversion are added to `problems`
// as "FILE:LINE:COLUMN: ..." lines, the file named by `shown_name`.
GameFile ReadGameSource(const std::string& path, uint16_t code_page, SourceEncoding encoding,
                        const std::string& shown_name, std::vector<std::string>& problems);

// The host file in `folder` that holds the DOS name `dos_name` (letter case aside); empty when
// there is none.
std::filesystem::path FindInFolder(const std::filesystem::path& folder,
                                   const std::string& dos_name);

// The options that the commands which read a game text share: --encoding E and --code-page N.
// Takes them out of `arguments` (at `i`, moving `i` past a value); false for any other argument.
struct SourceOptions {
  SourceEncoding encoding = SourceEncoding::Auto;
  uint16_t code_page = 0;  // 0: the one SETUP.INI sets
};
bool TakeSourceOption(const std::vector<std::string>& arguments, size_t& i, SourceOptions& options);

// The code page of the game text file at `path`: --code-page, or that of the SETUP.INI beside it.
uint16_t CodePageFor(const std::string& path, const SourceOptions& options);

}  // namespace vellumor::tool
