#include "engine/textfile/layout.h"

#include <array>

#include "engine/engine.h"

namespace vellumor {

int32_t Layout::Search(const uint8_t* text, uint16_t length, bool stop_at_bracket) {
  // A window of the last 33 characters read: a longer text can never be found.
  std::array<uint8_t, kWindow> window{};
  int filled = 0;
  int next = 0;  // where the next character goes; the ring's oldest entry once it is full
  for (;;) {
    const uint8_t ch = e.reader.GetChar();
    if (ch == kEndOfText) return 0;
    if (stop_at_bracket && ch == '[') return 0;
    window[next] = ch;
    next = (next + 1) % kWindow;
    if (filled < kWindow) ++filled;
    if (length == 0 || length > filled) continue;
    // Most characters already differ from the text's last one.
    if (FoldCase(ch) != FoldCase(text[length - 1])) continue;
    bool equal = true;
    for (int i = 0; i < length - 1 && equal; ++i) {
      const uint8_t got = window[(next - length + i + kWindow) % kWindow];
      equal = FoldCase(got) == FoldCase(text[i]);
    }
    if (equal) return e.reader.GetTextPos();
  }
}

int32_t Layout::FindSection(const uint8_t* text, uint16_t length) {
  Reader& r = e.reader;
  SectionIndex::Answer answer;
  if (Index.Find(text, length, r.TextPos, answer)) {
    r.TextPos = answer.text_pos;
    r.LastChar = answer.last_char;
    return answer.found;
  }
  return Search(text, length, false);
}

int32_t Layout::FindKey(const uint8_t* text, uint16_t length) {
  return Search(text, length, true);
}

int32_t Layout::FindSection(std::string_view text) {
  return FindSection(reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<uint16_t>(text.size()));
}

int32_t Layout::FindKey(std::string_view text) {
  return FindKey(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size()));
}

}  // namespace vellumor
