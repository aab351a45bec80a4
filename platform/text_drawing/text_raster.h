// The VGA's picture of a text mode, as the window and the web page show it: cells of 9 dots by
// 16 scan lines (720 x 400 for 80 x 25), each glyph's 8 dots followed by a ninth that is blank,
// except for the line-drawing characters C0h-DFh, which repeat their eighth dot so that their
// lines join across cells. A 40-column mode doubles every dot. The VGA showed this picture on a
// 4:3 monitor, so its pixels are taller than wide (TextPictureDisplayHeight).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text_drawing/text_font.h"

namespace vellumor {

class TextScreen;

constexpr int kTextCellDots = 9;
constexpr int kTextPictureWidth = 80 * kTextCellDots;  // 720, for 40 and 80 columns alike

struct TextPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row by row; the caller's own pixel values
};

// True for the bytes whose eighth dot the VGA repeats in the ninth.
constexpr bool ExtendsIntoNinthDot(uint8_t byte) {
  return byte >= 0xC0 && byte <= 0xDF;
}

// Draws every cell of `screen` with `font`: `on` for a lit dot, `off` for the rest.
void RasterizeText(const TextScreen& screen, const TextFont& font, uint32_t on, uint32_t off,
                   TextPicture& picture);

// Draws the VGA's cursor (scan lines 13 and 14 of the cell under the cursor) in `on`.
void DrawTextCursor(const TextScreen& screen, uint32_t on, TextPicture& picture);

// The height that shows a picture `width` wide at 4:3.
constexpr int TextPictureDisplayHeight(int width) {
  return width * 3 / 4;
}

}  // namespace vellumor
