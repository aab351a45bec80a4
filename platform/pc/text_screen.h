// The text screen as the BIOS teletype keeps it: a grid of bytes and a cursor.
//
// Byte 10 starts a new line (column 0 of the next row: the C library's text mode writes CR LF),
// 13 goes to column 0, 8 goes one column back (never to the row above), 7 beeps, 9 writes blanks
// to the next multiple of 8; every other byte is a glyph. After the last column the cursor goes
// on to the next row; below the last row the screen scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

class TextScreen {
 public:
  TextScreen(int columns = 80, int rows = 25);

  // Clears the screen to blanks with the given size; the cursor goes home.
  void Reset(int columns, int rows);
  // Takes bytes as the teletype does. Returns the number of bells (byte 7) met.
  int Write(std::string_view bytes);
  // One byte, as Write takes it; a glyph that leaves the cursor on its row goes in at once, as
  // most of a program's text does.
  int WriteByte(uint8_t byte) {
    if (IsGlyph(byte) && cursor_column_ + 1 < columns_) {
      RowStart(cursor_row_)[cursor_column_++] = byte;
      return 0;
    }
    const char c = static_cast<char>(byte);
    return Write(std::string_view(&c, 1));
  }

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }
  uint8_t Cell(int column, int row) const { return RowStart(row)[column]; }
  // The cells of row `row`, Columns() of them.
  const uint8_t* RowCells(int row) const { return RowStart(row); }
  // Row `row` as bytes, trailing blanks removed.
  std::string RowText(int row) const;
  // All rows joined with "\n", trailing blanks of each row and trailing empty rows removed.
  std::string Text() const;
  // Counts scrolls since construction, so a front end can tell what moved.
  uint64_t ScrollCount() const { return scroll_count_; }

  // Bytes 7, 8, 9, 10 and 13 move the cursor or beep; every other byte is a glyph.
  static bool IsGlyph(uint8_t byte) {
    constexpr uint32_t kControls = 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 13;
    return byte > 13 || ((kControls >> byte) & 1u) == 0;
  }

 private:
  void NewLine();
  // The rows are a ring: a scroll moves `top_row_` instead of every cell.
  const uint8_t* RowStart(int row) const {
    return &cells_[static_cast<size_t>((top_row_ + row) % rows_) * columns_];
  }
  uint8_t* RowStart(int row) {
    return &cells_[static_cast<size_t>((top_row_ + row) % rows_) * columns_];
  }

  int columns_;
  int rows_;
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  int top_row_ = 0;
  uint64_t scroll_count_ = 0;
  std::vector<uint8_t> cells_;
};

}  // namespace vellumor
