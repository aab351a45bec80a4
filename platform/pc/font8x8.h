// The 8 x 8 glyphs that the BIOS draws for text in mode 13h.
#pragma once

#include <cstdint>

namespace vellumor {

// Eight rows of eight pixels for `code` in code page 437, bit 7 leftmost.
const uint8_t* Glyph8x8(uint8_t code);

}  // namespace vellumor
