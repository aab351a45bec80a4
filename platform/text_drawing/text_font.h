// The 8 x 16 glyphs of the window's text modes. The console fonts know their glyphs by Unicode
// character, so a byte's glyph is the one that shows the character the byte has in the code page
// (platform/pc/code_pages.h): the letters of 852 and 867 come out as the VGA of those countries
// drew them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vellumor {

constexpr int kTextGlyphHeight = 16;

struct FontMapEntry {
  uint32_t code_point = 0;
  uint16_t glyph = 0;
};

// One console font as the build embeds it (platform/text_drawing/embed_text_font.cmake).
struct ConsoleFont {
  const uint8_t* glyphs = nullptr;  // 16 bytes a glyph, bit 7 leftmost
  size_t glyph_count = 0;
  const FontMapEntry* map = nullptr;
  size_t map_size = 0;
};

class TextFont {
 public:
  explicit TextFont(uint16_t code_page = 437);

  uint16_t CodePage() const { return code_page_; }
  // Sixteen rows of eight pixels for `byte`, bit 7 leftmost. Byte 0 is a blank, and a byte
  // whose character no font has shows as a box, so that it is seen to be there.
  const uint8_t* Glyph(uint8_t byte) const { return glyphs_[byte]; }
  // False when `byte` has no glyph of its own in the fonts (it shows as the box).
  bool HasGlyph(uint8_t byte) const { return glyphs_[byte] != kBox.data(); }

 private:
  static const std::array<uint8_t, kTextGlyphHeight> kBlank;
  static const std::array<uint8_t, kTextGlyphHeight> kBox;

  uint16_t code_page_;
  std::array<const uint8_t*, 256> glyphs_{};
};

}  // namespace vellumor
