// A line of text typed in reader mode, the JSON protocol or a test file, as the keys it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_names.h"
#include "platform/pc/front_end.h"

namespace vellumor {

struct LineKeys {
  std::vector<Key> keys;
  // Shift is held once this many keys have been taken (from a `{Shift}` on), to the line's end.
  size_t shift_from = SIZE_MAX;
  // Letters that the code page lacks, left out.
  std::string refused;
  // The last key is an Enter added to a command line (not one of the line's own keys).
  bool enter_added = false;
};

// Every letter and named key of `text`, typed as they stand.
std::optional<LineKeys> KeysForText(std::string_view text, uint16_t code_page,
                                    KeyTextError* error = nullptr);

// At a wait for a command the line is typed into the command line and entered (Enter is added
// unless the line ends with `{Enter}`). At any other wait the line is one key: its first letter
// or named key, Enter for an empty line. Letters become bytes of `code_page`, as a terminal maps
// them. Nothing, with `error` filled, for an unknown key name or an unclosed brace.
std::optional<LineKeys> KeysForLine(std::string_view line, KeyWait wait, uint16_t code_page,
                                    KeyTextError* error = nullptr);

}  // namespace vellumor
