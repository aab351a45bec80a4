#include "platform/text_drawing/text_raster.h"

#include <algorithm>

#include "platform/pc/text_screen.h"

namespace vellumor {
namespace {

constexpr int kCursorTop = 13;
constexpr int kCursorBottom = 14;

// Dots a cell is wide: 9, or 18 when a 40-column mode doubles them.
int CellWidth(const TextScreen& screen) {
  const int columns = std::max(1, screen.Columns());
  return std::max(1, kTextPictureWidth / columns / kTextCellDots) * kTextCellDots;
}

}  // namespace

void RasterizeText(const TextScreen& screen, const TextFont& font, uint32_t on, uint32_t off,
                   TextPicture& picture) {
  const int columns = screen.Columns();
  const int rows = screen.Rows();
  const int cell_width = CellWidth(screen);
  const int widen = cell_width / kTextCellDots;
  picture.width = cell_width * columns;
  picture.height = rows * kTextGlyphHeight;
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, off);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const uint8_t byte = screen.Cell(column, row);
      const uint8_t* glyph = font.Glyph(byte);
      const bool ninth = ExtendsIntoNinthDot(byte);
      for (int y = 0; y < kTextGlyphHeight; ++y) {
        // Nine dots: the glyph's eight, then the eighth again or a blank.
        const unsigned dots = static_cast<unsigned>(glyph[y]) << 1 | (ninth ? glyph[y] & 1 : 0);
        if (dots == 0) continue;
        uint32_t* line =
            &picture.pixels[static_cast<size_t>(row * kTextGlyphHeight + y) * picture.width +
                            static_cast<size_t>(column * cell_width)];
        for (int x = 0; x < cell_width; ++x) {
          if (dots >> (kTextCellDots - 1 - x / widen) & 1) line[x] = on;
        }
      }
    }
  }
}

void DrawTextCursor(const TextScreen& screen, uint32_t on, TextPicture& picture) {
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  if (row >= screen.Rows() || column >= screen.Columns()) return;
  const int cell_width = CellWidth(screen);
  if ((row + 1) * kTextGlyphHeight > picture.height || (column + 1) * cell_width > picture.width)
    return;
  for (int y = kCursorTop; y <= kCursorBottom; ++y) {
    uint32_t* line =
        &picture.pixels[static_cast<size_t>(row * kTextGlyphHeight + y) * picture.width +
                        static_cast<size_t>(column * cell_width)];
    std::fill(line, line + cell_width, on);
  }
}

}  // namespace vellumor
