#include "tools/save_size.h"

#include <cstdio>

#include "engine/engine.h"

namespace vellumor::tool {
namespace {

// The longest name of a section that a player can stand in: the section search sees 33
// characters, brackets included, so no longer name is ever a current place.
uint16_t LongestPlaceName(Engine& e) {
  Reader& r = e.reader;
  const Layout& l = e.layout;
  uint16_t longest = 0;
  r.TextPos = 0;
  while (e.layout.FindSection("[") != 0) {
    const int32_t name_start = r.TextPos;
    uint16_t length = 0;
    uint8_t c = 0;
    while (length <= Layout::kWindow - 2 && (c = r.GetChar()) != ']' && c != '[' &&
           c != kEndOfText) {
      ++length;
    }
    const int32_t body = r.TextPos;
    if (c == ']' && length <= Layout::kWindow - 2 && !l.IsFixedSection(body) && length > longest) {
      longest = length;
    }
    r.TextPos = name_start;
  }
  return longest;
}

}  // namespace

std::string SaveSizeWarning(Engine& e) {
  // "SAVE " and the end mark take six bytes of the command.
  constexpr uint16_t kLongestSaveName = Matcher::kCmdSize - 6;
  const uint16_t place = LongestPlaceName(e);
  const uint32_t longest = e.saves.SaveTextLength(kLongestSaveName, place);
  if (longest <= Saves::kMostSaveText) return "";
  const uint32_t without_name = e.saves.SaveTextLength(0, place);
  char line[300];
  if (without_name >= Saves::kMostSaveText) {
    std::snprintf(line, sizeof line,
                  "a saved game takes at least %u bytes, more than the %u that SAVE "
                  "can write: every SAVE fails",
                  without_name + 1, Saves::kMostSaveText);
  } else {
    std::snprintf(line, sizeof line,
                  "a saved game takes up to %u bytes, more than the %u that SAVE can "
                  "write: SAVE fails for a save name of more than %u characters",
                  longest, Saves::kMostSaveText, Saves::kMostSaveText - without_name);
  }
  return line;
}

}  // namespace vellumor::tool
