#include "tests/support/teletype.h"

#include "platform/pc/code_pages.h"

namespace vellumor::testing {

Teletype::Teletype(int columns, int rows)
    : columns_(columns), rows_(static_cast<size_t>(rows), std::string(columns, ' ')) {}

void Teletype::LineFeed() {
  column_ = 0;
  if (row_ + 1 < Rows()) {
    ++row_;
    return;
  }
  rows_.erase(rows_.begin());
  rows_.emplace_back(columns_, ' ');
  ++scrolls_;
}

void Teletype::Glyph(char byte) {
  rows_[row_][column_] = byte;
  ++column_;
  if (column_ == columns_) LineFeed();
}

void Teletype::Write(std::string_view bytes) {
  for (const char byte : bytes) {
    if (byte == '\n') {
      LineFeed();
    } else if (byte == '\r') {
      column_ = 0;
    } else if (byte == '\b') {
      if (column_ > 0) --column_;
    } else if (byte == '\a') {
      ++bells_;
    } else if (byte == '\t') {
      // Blanks up to the next tab stop; a stop at the end of the row is the next row's start.
      do {
        Glyph(' ');
      } while (column_ % 8 != 0);
    } else {
      Glyph(byte);
    }
  }
}

std::string Teletype::RowText(int row) const {
  const std::string& cells = rows_[row];
  const size_t end = cells.find_last_not_of(' ');
  return end == std::string::npos ? "" : cells.substr(0, end + 1);
}

std::string Teletype::Text() const {
  std::string text;
  for (int row = 0; row < Rows(); ++row) text += RowText(row) + '\n';
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::vector<std::string> Teletype::RowsInUtf8(uint16_t code_page) const {
  std::vector<std::string> rows;
  for (const std::string& cells : rows_) {
    std::string row;
    for (const char byte : cells) {
      const char32_t shown = CodePageToUnicode(code_page, static_cast<uint8_t>(byte));
      AppendUtf8(row, shown == 0 ? U' ' : shown);
    }
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vellumor::testing
