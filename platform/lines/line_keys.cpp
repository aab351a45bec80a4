#include "platform/lines/line_keys.h"

#include "platform/pc/code_pages.h"
#include "platform/pc/dos_keys.h"

namespace vellumor {

namespace {

std::optional<LineKeys> Keys(std::string_view line, bool whole_line, uint16_t code_page,
                             KeyTextError* error) {
  const auto tokens = ParseKeyText(line, error);
  if (!tokens) return std::nullopt;
  LineKeys result;
  for (const KeyToken& token : *tokens) {
    if (token.kind == KeyToken::Kind::ShiftDown) {
      if (result.shift_from == SIZE_MAX) result.shift_from = result.keys.size();
      continue;
    }
    Key key;
    if (token.kind == KeyToken::Kind::Key) {
      key = token.key;
    } else if (token.code_point == U'\t') {
      key.character = ' ';
    } else if (token.code_point == dos_keys::kCharBreak) {
      key.character = dos_keys::kCharBreak;  // Ctrl-C: a break, as on the plain console
    } else if (token.code_point < 32) {
      continue;  // a control character of the text, not a key
    } else if (const auto byte = UnicodeToCodePage(code_page, token.code_point)) {
      key.character = *byte;
    } else {
      AppendUtf8(result.refused, token.code_point);
      continue;
    }
    result.keys.push_back(key);
    if (!whole_line) break;
  }
  return result;
}

}  // namespace

std::optional<LineKeys> KeysForText(std::string_view text, uint16_t code_page,
                                    KeyTextError* error) {
  return Keys(text, true, code_page, error);
}

std::optional<LineKeys> KeysForLine(std::string_view line, KeyWait wait, uint16_t code_page,
                                    KeyTextError* error) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const bool whole_line = wait == KeyWait::Command;
  auto keys = Keys(line, whole_line, code_page, error);
  if (!keys) return std::nullopt;
  LineKeys& result = *keys;
  const bool entered = !result.keys.empty() &&
                       result.keys.back().character == dos_keys::kCharEnter &&
                       result.keys.back().scan_code != 0;
  if (whole_line ? !entered : result.keys.empty()) {
    result.keys.push_back(Key{Key::Kind::Pressed, dos_keys::kCharEnter, 0x1C});
    result.enter_added = whole_line;
  }
  return result;
}

}  // namespace vellumor
