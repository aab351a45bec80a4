// Opens a game text written plain in a test as the engine's game text file, enciphered with a key
// of its own, and finds the fixed sections as the loading does, without printing anything.
#pragma once

#include <string>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"

namespace vellumor::testing {

// The plain game text: the header with a code field of zeros, then `sections`.
inline std::string GameText(const std::string& sections) {
  return "TEXTFILE00000000\n" + sections;
}

// Writes `plain` (a whole game text, header included) enciphered as GAME.TXT into the current
// directory and opens it.
inline void OpenGameText(Engine& e, const std::string& plain) {
  static constexpr uint8_t kKey[4] = {0x5A, 0x13, 0xC7, 0x81};
  UseGameText(e, Encipher(plain, kKey));
  Reader& r = e.reader;
  Layout& l = e.layout;
  r.TextPos = 8;
  l.InfoPos = l.FindSection("[INFO]");
  const auto from_start = [&](const char* name) {
    r.TextPos = 0;
    return l.FindSection(name);
  };
  l.VariablesPos = from_start("[VARIABLES]");
  l.FirstDoPos = from_start("[FIRSTDO]");
  l.LastDoPos = from_start("[LASTDO]");
  l.EqualWordsPos = from_start("[EQUALWORDS]");
  l.FKeysPos = from_start("[FKEYS]");
  r.TextPos = 0;
  r.LastChar = 0;
}

// The text of a severity 0 report with the text line, answered with "c".
inline std::string Report0(const std::string& where, const std::string& what, int line) {
  return "\n" + where + ":\n" + what + "\nText line " + std::to_string(line) +
         ".\nProgram can continue.\nSelect Continue to go on.\n\nAbort, Continue?c\n";
}

}  // namespace vellumor::testing
