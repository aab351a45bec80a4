#include "platform/web/live_lines.h"

#include <algorithm>

#include "platform/pc/code_pages.h"

namespace vellumor {

std::vector<std::string> LiveLines::Write(std::string_view bytes, uint16_t code_page, int columns) {
  columns = std::max(1, columns);
  std::vector<std::string> lines;
  const auto end_line = [&] {
    std::string rest = TakeUnfinished();
    if (!rest.empty()) lines.push_back(std::move(rest));
    cells_.clear();
    sent_ = 0;
    column_ = 0;
  };
  // A glyph at the cursor, over what stood there, as the teletype writes it.
  const auto put = [&](char32_t code_point) {
    if (static_cast<size_t>(column_) < cells_.size()) {
      cells_[static_cast<size_t>(column_)] = code_point;
    } else {
      cells_.resize(static_cast<size_t>(column_), U' ');
      cells_.push_back(code_point);
    }
    if (++column_ >= columns) end_line();
  };
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == '\n') {
      end_line();
    } else if (byte == '\r') {
      column_ = 0;
    } else if (byte == '\b') {
      if (column_ > 0) --column_;
    } else if (byte == '\t') {
      do {
        put(U' ');
      } while (column_ % 8 != 0);
    } else if (byte != '\a') {
      put(byte == 0 ? U' ' : CodePageToUnicode(code_page, byte));
    }
  }
  return lines;
}

std::string LiveLines::TakeUnfinished() {
  std::string rest;
  for (size_t i = sent_; i < cells_.size(); ++i) AppendUtf8(rest, cells_[i]);
  sent_ = std::max(sent_, cells_.size());
  const size_t last = rest.find_last_not_of(' ');
  if (last == std::string::npos) return "";
  rest.erase(last + 1);
  return rest;
}

}  // namespace vellumor
