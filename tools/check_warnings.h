// Warnings of vellumor-tool check: mistakes that the engine's own check does not look for and
// that show only in play. Each kind of warning is one function of the table in
// check_warnings.cpp, given what the check has read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/game_text.h"

namespace vellumor {
class Engine;
}

namespace vellumor::tool {

struct CheckWarning {
  std::string file;  // "GAME.TXT", "SETUP.INI"
  int line = 0;      // 1 and up; 0 when the warning is about the whole file
  std::string text;  // without "warning: "
};

// What a warning may look at, after the game was loaded and checked.
struct CheckedGame {
  // After the check: the section positions, the variables; a warning may read the game text
  // through it (TextPos is no longer needed).
  Engine* engine = nullptr;
  std::string text_file;            // the game text file's name as the report lines show it
  const GameText* plain = nullptr;  // the game text, deciphered
  // The SETUP.INI beside a game text file that was named directly (the check itself then
  // reads none): its lines are read by the engine's own routine on the side.
  bool setup_beside = false;
};

using WarningCheck = std::vector<CheckWarning> (*)(const CheckedGame& game);

// Every kind of warning, in the order they are listed.
const std::vector<WarningCheck>& WarningChecks();

// The line of SETUP.INI (whose bytes are `setup_bytes`) that the engine `e` is reading: its
// reports on SETUP.INI name no line of their own. 0 when SETUP.INI is not open.
int SetupLineNow(Engine& e, const std::string& setup_bytes);

}  // namespace vellumor::tool
