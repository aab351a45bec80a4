// A second, deliberately plain teletype for the tests: rows of bytes and a cursor, written apart
// from the engine's TextScreen, so that an end-to-end test that rebuilds the screen a player saw
// does not share a fault with the model it checks. The rules are the BIOS teletype's: 10 starts
// a new line at column 0, 13 goes to column 0, 8 goes one column back within the row, 7 is a
// bell, 9 writes blanks up to the next multiple of 8, anything else is a glyph; after the last
// column the cursor goes on to the next row, and below the last row everything moves up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor::testing {

class Teletype {
 public:
  Teletype(int columns = 80, int rows = 25);

  void Write(std::string_view bytes);

  int Columns() const { return columns_; }
  int Rows() const { return static_cast<int>(rows_.size()); }
  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  int Bells() const { return bells_; }
  int Scrolls() const { return scrolls_; }
  uint8_t Cell(int column, int row) const { return static_cast<uint8_t>(rows_[row][column]); }
  // Row `row` without its trailing blanks.
  std::string RowText(int row) const;
  // The rows joined by "\n", trailing blanks and trailing empty rows dropped.
  std::string Text() const;
  // Every row in UTF-8, each byte shown as `code_page` shows it (byte 0 as a blank), trailing
  // blanks dropped.
  std::vector<std::string> RowsInUtf8(uint16_t code_page) const;

 private:
  void Glyph(char byte);
  void LineFeed();

  int columns_;
  std::vector<std::string> rows_;
  int column_ = 0;
  int row_ = 0;
  int bells_ = 0;
  int scrolls_ = 0;
};

}  // namespace vellumor::testing
