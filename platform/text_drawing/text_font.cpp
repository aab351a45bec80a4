#include "platform/text_drawing/text_font.h"

#include "platform/pc/code_pages.h"

namespace vellumor {

// Generated at build time from the console fonts, the preferred font first.
extern const ConsoleFont kTextFonts[];
extern const size_t kTextFontCount;

const std::array<uint8_t, kTextGlyphHeight> TextFont::kBlank = {};
const std::array<uint8_t, kTextGlyphHeight> TextFont::kBox = {
    0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00, 0x00,
};

namespace {

// The soft hyphen of 852 is a visible hyphen on the VGA, not the nothing that Unicode makes of
// it; the fonts know it under either name, and the hyphen is the fallback.
constexpr char32_t kSoftHyphen = 0xAD;

const uint8_t* FindGlyph(char32_t code_point) {
  for (size_t f = 0; f < kTextFontCount; ++f) {
    const ConsoleFont& font = kTextFonts[f];
    for (size_t i = 0; i < font.map_size; ++i) {
      if (font.map[i].code_point == code_point && font.map[i].glyph < font.glyph_count) {
        return font.glyphs + static_cast<size_t>(font.map[i].glyph) * kTextGlyphHeight;
      }
    }
  }
  return nullptr;
}

}  // namespace

TextFont::TextFont(uint16_t code_page) : code_page_(code_page) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code_point = CodePageToUnicode(code_page, static_cast<uint8_t>(byte));
    const uint8_t* glyph = nullptr;
    if (code_point == 0) {
      glyph = kBlank.data();
    } else {
      glyph = FindGlyph(code_point);
      if (glyph == nullptr && code_point == kSoftHyphen) glyph = FindGlyph(U'-');
    }
    glyphs_[byte] = glyph != nullptr ? glyph : kBox.data();
  }
}

}  // namespace vellumor
