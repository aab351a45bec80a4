/*
 * Compares the longest save text the game can produce with what SAVE can write, and words a
 * warning when it is too long. A second measurement, with an empty name, tells whether every SAVE
 * fails or just those with long names.
 */
#include "tools/save_size.h"

#include <cstdio>

#include "engine/engine.h"

namespace vellumor::tool {
std::string SaveSizeWarning(Engine& e, uint16_t longest_place) {
  // "SAVE " and the end mark take six bytes of the command.
  constexpr uint16_t kLongestSaveName = Matcher::kCmdSize - 6;
  const uint16_t place = longest_place;
  const uint32_t longest = e.saves.SaveTextLength(kLongestSaveName, place);
  if (longest <= Saves::kMostSaveText) return "";
  const uint32_t without_name = e.saves.SaveTextLength(0, place);
  char line[300];
  // At equality only an empty name would fit, so a save with a name takes at least one byte more.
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
