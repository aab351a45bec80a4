// Keys written as text, the one way that every text-driven front end and tool names them:
// `{F1}`..`{F12}`, `{Up}`, `{Down}`, `{Left}`, `{Right}`, `{Home}`, `{End}`, `{Ins}`, `{Del}`,
// `{Esc}`, `{Enter}`, `{Backspace}`, `{Shift}` (held from there on), and `{{` for a brace.
// Everything else is text typed as it stands. Names are matched without regard to letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/front_end.h"

namespace vellumor {

struct KeyToken {
  enum class Kind {
    Text,       // `code_point` typed as a letter (Unicode; the front end maps it to its code page)
    Key,        // `key`, as DOS character input gives it
    ShiftDown,  // both Shift keys held from here on
  };
  Kind kind = Kind::Text;
  char32_t code_point = 0;
  Key key;
};

struct KeyTextError {
  size_t offset = 0;    // byte offset of the offending brace in the text
  std::string message;  // for example "unknown key name {F13}"
};

// Splits UTF-8 `text` into letters and named keys. A malformed UTF-8 byte is taken as U+FFFD,
// which no code page has. Returns nothing, and fills `error` when given, for an unknown name or
// a brace that is not closed.
std::optional<std::vector<KeyToken>> ParseKeyText(std::string_view text,
                                                  KeyTextError* error = nullptr);

// The name of `key` in braces (`{F1}`, `{Enter}`), or an empty string for a key with no name
// (a printable character, which stands for itself).
std::string KeyName(const Key& key);

}  // namespace vellumor
