// The VGA's text picture that the window and the web page draw: 9-dot cells, the ninth dot of
// the line-drawing characters, doubled dots in 40 columns, and the cursor.
#include <gtest/gtest.h>

// The picture is drawn with the window's console fonts, which a build without SDL2 lacks.
#ifdef VELLUMOR_HAVE_WINDOW

#include "platform/pc/text_screen.h"
#include "platform/text_drawing/text_raster.h"

namespace vellumor {
namespace {

constexpr uint32_t kOn = 1;
constexpr uint32_t kOff = 0;

// Row `y` of the cell at `column`, row 0, as a string of '#' and '.', `dots` pixels a dot.
std::string CellLine(const TextPicture& picture, int column, int y, int dots = 1) {
  std::string line;
  for (int x = 0; x < 9 * dots; x += dots) {
    line += picture.pixels[static_cast<size_t>(y) * picture.width + column * 9 * dots + x] == kOn
                ? '#'
                : '.';
  }
  return line;
}

std::string GlyphLine(const TextFont& font, uint8_t byte, int y, bool ninth) {
  std::string line;
  for (int x = 0; x < 8; ++x) line += (font.Glyph(byte)[y] >> (7 - x) & 1) ? '#' : '.';
  return line + (ninth ? line.back() : '.');
}

TEST(TextRaster, CellsAreNineDotsAndOnlyLineDrawingFillsTheNinth) {
  const TextFont font(437);
  struct Case {
    uint8_t byte;
    bool ninth;  // the eighth dot repeated
  };
  // A letter, a block below C0h, the first and last line-drawing bytes, a block and a Greek
  // letter past DFh.
  const Case cases[] = {{'H', false}, {0xB3, false}, {0xBF, false}, {0xC0, true}, {0xC4, true},
                        {0xDB, true}, {0xDF, true},  {0xE0, false}, {0xFE, false}};
  TextScreen screen(80, 25);
  std::string row;
  for (const Case& c : cases) row += static_cast<char>(c.byte);
  screen.Write(row);
  TextPicture picture;
  RasterizeText(screen, font, kOn, kOff, picture);
  ASSERT_EQ(picture.width, 720);
  ASSERT_EQ(picture.height, 400);
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(CellLine(picture, static_cast<int>(i), y),
                GlyphLine(font, cases[i].byte, y, cases[i].ninth))
          << std::hex << int(cases[i].byte) << " line " << std::dec << y;
    }
  }
  // The horizontal line C4h joins its neighbour without a gap; a letter's ninth dot is blank.
  bool joined = false;
  for (int y = 0; y < 16; ++y) joined = joined || CellLine(picture, 4, y) == "#########";
  EXPECT_TRUE(joined);
}

TEST(TextRaster, FortyColumnsDoubleEveryDotAndTheCursorFillsItsCell) {
  const TextFont font(437);
  TextScreen screen(40, 25);
  screen.Write(
      "\xC4"
      "A");
  TextPicture picture;
  RasterizeText(screen, font, kOn, kOff, picture);
  ASSERT_EQ(picture.width, 720);
  ASSERT_EQ(picture.height, 400);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(CellLine(picture, 0, y, 2), GlyphLine(font, 0xC4, y, true)) << y;
    EXPECT_EQ(CellLine(picture, 1, y, 2), GlyphLine(font, 'A', y, false)) << y;
    // Each dot is two pixels wide.
    for (int x = 0; x < 18; x += 2) {
      EXPECT_EQ(picture.pixels[static_cast<size_t>(y) * 720 + 18 + x],
                picture.pixels[static_cast<size_t>(y) * 720 + 18 + x + 1]);
    }
  }
  DrawTextCursor(screen, kOn, picture);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(CellLine(picture, 2, y, 2), y == 13 || y == 14 ? "#########" : ".........") << y;
  }
  EXPECT_EQ(TextPictureDisplayHeight(720), 540);
  EXPECT_EQ(TextPictureDisplayHeight(320), 240);
}

}  // namespace
}  // namespace vellumor

#endif  // VELLUMOR_HAVE_WINDOW
