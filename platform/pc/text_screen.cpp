/*
 * Keeps a character grid up to date from a stream of bytes. Write copies runs of glyphs into the
 * current row and handles control bytes singly; both paths go through NewLine, which moves the
 * cursor down or scrolls. Rows are reached through RowStart, since a scroll turns the ring and
 * leaves the cells in place. Between calls the cursor is always inside the grid.
 */
#include "platform/pc/text_screen.h"

#include <algorithm>
#include <cstring>

namespace vellumor {

TextScreen::TextScreen(int columns, int rows) {
  Reset(columns, rows);
}

// Sizes below 1 are raised to 1, so the modulo by `rows_` and the cursor stay valid. The scroll
// count runs on.
void TextScreen::Reset(int columns, int rows) {
  columns_ = std::max(columns, 1);
  rows_ = std::max(rows, 1);
  cursor_column_ = 0;
  cursor_row_ = 0;
  top_row_ = 0;
  cells_.assign(static_cast<size_t>(columns_) * rows_, ' ');
}

void TextScreen::NewLine() {
  cursor_column_ = 0;
  if (cursor_row_ + 1 < rows_) {
    ++cursor_row_;
    return;
  }
  // The top row leaves the screen and comes back blank as the bottom one.
  std::memset(RowStart(0), ' ', static_cast<size_t>(columns_));
  // With 25 rows and `top_row_` at 24, the next top is 0; the row just blanked is now reached as
  // row 24.
  top_row_ = (top_row_ + 1) % rows_;
  ++scroll_count_;
}

int TextScreen::Write(std::string_view bytes) {
  int bells = 0;
  for (size_t next = 0; next < bytes.size();) {
    const auto byte = static_cast<uint8_t>(bytes[next]);
    if (IsGlyph(byte)) {
      // The glyphs up to the next control byte or the row's end go in at once.
      const size_t room = static_cast<size_t>(columns_ - cursor_column_);
      size_t run = 1;
      while (run < room && next + run < bytes.size() &&
             IsGlyph(static_cast<uint8_t>(bytes[next + run]))) {
        ++run;
      }
      std::memcpy(RowStart(cursor_row_) + cursor_column_, bytes.data() + next, run);
      next += run;
      cursor_column_ += static_cast<int>(run);
      // The wrap happens at once, not at the next glyph: 80 glyphs and then byte 10 on an
      // 80-column screen move down two rows.
      if (cursor_column_ >= columns_) NewLine();
      continue;
    }
    ++next;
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
        // Column 5 goes to 8, and column 8 to 16.
        const int next_stop = (cursor_column_ / 8 + 1) * 8;
        while (cursor_column_ < next_stop) {
          Write(" ");
          // Without this, a tab from column 72 of 80 would wrap and then go on writing blanks in
          // the next row, as column 0 is still below the stop at 80.
          if (cursor_column_ == 0) break;  // wrapped to the next row
        }
        break;
      }
    }
  }
  return bells;
}

std::string TextScreen::RowText(int row) const {
  std::string text(reinterpret_cast<const char*>(RowStart(row)), columns_);
  // For a blank row the search gives npos, and npos + 1 is 0, so everything is erased.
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
