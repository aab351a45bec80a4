#include "platform/text_screen.h"

#include <algorithm>

namespace vellumor {

TextScreen::TextScreen(int columns, int rows) {
  Reset(columns, rows);
}

void TextScreen::Reset(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  cursor_column_ = 0;
  cursor_row_ = 0;
  cells_.assign(static_cast<size_t>(columns_) * rows_, ' ');
}

void TextScreen::NewLine() {
  cursor_column_ = 0;
  if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
    return;
  }
  std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), ' ');
  ++scroll_count_;
}

int TextScreen::Write(std::string_view bytes) {
  int bells = 0;
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (byte) {
      case 10:
        NewLine();
        break;
      case 13:
        cursor_column_ = 0;
        break;
      case 8:
        if (cursor_column_ > 0) --cursor_column_;
        break;
      case 7:
        ++bells;
        break;
      case 9: {
        const int next_stop = (cursor_column_ / 8 + 1) * 8;
        while (cursor_column_ < next_stop) {
          Write(" ");
          if (cursor_column_ == 0) break;  // wrapped to the next row
        }
        break;
      }
      default:
        cells_[cursor_row_ * columns_ + cursor_column_] = byte;
        if (++cursor_column_ >= columns_) NewLine();
    }
  }
  return bells;
}

std::string TextScreen::RowText(int row) const {
  std::string text(reinterpret_cast<const char*>(&cells_[row * columns_]), columns_);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TextScreen::Text() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) {
    if (row > 0) text += '\n';
    text += RowText(row);
  }
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

}  // namespace vellumor
