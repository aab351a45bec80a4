// The text a program writes, as the lines a screen reader is given: broken where the screen
// breaks them (a line end, or a full row, after which the teletype goes on to the next row by
// itself), in UTF-8, without trailing blanks and without blank lines. A row is kept as the
// teletype writes it (carriage return and backspace move the cursor, a glyph replaces what
// stood under it). A line still being written (a prompt, the player's typing) is handed over in
// parts when the program waits; what was handed over is not said again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

class LiveLines {
 public:
  // Takes `bytes` in `code_page`, on a screen `columns` wide; returns the lines they finished.
  std::vector<std::string> Write(std::string_view bytes, uint16_t code_page, int columns);
  // What the reader has not heard yet of the line being written; empty when nothing.
  std::string TakeUnfinished();

 private:
  std::u32string cells_;  // the row being written
  size_t sent_ = 0;       // cells of it that have been handed over
  int column_ = 0;        // where the screen's cursor stands on it
};

}  // namespace vellumor
