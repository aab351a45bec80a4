// What a terminal cell shows of the effects' picture: lone points as a character of their
// brightness in a short colour, shapes as two half cells in few colours, and the bytes that
// draw a cell again without setting a colour.
#include "platform/terminal_vga/cell_looks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vellumor {

void PrintTo(const CellLook& look, std::ostream* out) {
  *out << "{'" << (look.glyph != 0 ? look.glyph : '0') << "', " << std::hex << look.top << ", "
       << look.bottom << std::dec << "}";
}

namespace {

struct Pixel {
  int x, y, colour;
};

constexpr uint32_t Basic(int index) {
  return kBasicColour + static_cast<uint32_t>(index);
}
constexpr uint32_t Grey(uint32_t level) {
  return level << 16 | level << 8 | level;
}

// The look of the first cell of a picture of 64 x 25 cells: 5 x 8 pixels, in two half cells
// of 5 x 4.
CellLook FirstCell(const std::vector<Pixel>& pixels, PointColours points) {
  std::vector<uint8_t> frame(320 * 200, 0);
  for (const Pixel& p : pixels) frame[p.y * 320 + p.x] = static_cast<uint8_t>(p.colour);
  return LookOfCell(frame.data(), 0, 0, 64, 25, points);
}

std::vector<Pixel> Block(int x0, int y0, int x1, int y1, int colour) {
  std::vector<Pixel> block;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) block.push_back({x, y, colour});
  }
  return block;
}

TEST(CellLooks, LonePointsAreCharactersAndEverythingElseHalfCells) {
  struct Case {
    const char* what;
    std::vector<Pixel> pixels;
    CellLook title;   // with PointColours::Grey
    CellLook finale;  // with PointColours::Nearest
  };
  std::vector<Pixel> text_and_star = Block(0, 0, 5, 4, 7);
  text_and_star.push_back({2, 6, 40});
  const Case cases[] = {
      {"black", {}, {}, {}},
      {"white point", {{2, 1, 15}}, {'*', kBasicLightGrey}, {'*', Basic(15)}},
      {"bright red point", {{2, 6, 40}}, {'*', kBasicLightGrey}, {'*', Basic(9)}},
      {"green point", {{0, 0, 48}}, {'*', kBasicLightGrey}, {'*', Basic(10)}},
      {"middle blue point", {{4, 7, 104}}, {'+', kBasicLightGrey}, {'+', Basic(12)}},
      {"dim blue point", {{1, 3, 176}}, {'.', kBasicLightGrey}, {'.', Basic(12)}},
      {"dark grey point", {{1, 3, 20}}, {'.', kBasicLightGrey}, {'.', Basic(15)}},
      {"a lone pixel of text", {{1, 1, 7}}, {'*', kBasicLightGrey}, {'*', Basic(15)}},
      // Points of two colours that touch stay points; the brighter, or the first, shows.
      {"two points touching",
       {{1, 1, 104}, {2, 1, 40}, {3, 2, 48}},
       {'*', kBasicLightGrey},
       {'*', Basic(9)}},
      // Pixels of one colour that touch are a shape, averaged over the half cell (here 2 of
      // 20 pixels of grey 170) and brightened to the nearest of five greys.
      {"two text pixels", {{1, 1, 7}, {2, 1, 7}}, {0, Grey(58)}, {0, Grey(58)}},
      {"a half cell of text", Block(0, 0, 5, 4, 7), {0, Grey(218)}, {0, Grey(218)}},
      {"a cell of text",
       Block(0, 0, 5, 8, 7),
       {0, Grey(218), Grey(218)},
       {0, Grey(218), Grey(218)}},
      {"a lower half of thin text",
       Block(0, 4, 5, 6, 7),
       {0, kBlack, Grey(138)},
       {0, kBlack, Grey(138)}},
      // A star over the text leaves the text as it is.
      {"text and a star", text_and_star, {0, Grey(218)}, {0, Grey(218)}},
      // Shapes of other colours take the terminal colour of their hue, bright when they cover
      // much of the half cell.
      {"a small red shape", Block(1, 1, 3, 3, 40), {0, Basic(1)}, {0, Basic(1)}},
      {"a red half cell", Block(0, 4, 5, 8, 40), {0, kBlack, Basic(9)}, {0, kBlack, Basic(9)}},
      // Too little of a shape in the half cell: black.
      {"the end of a shape", {{4, 1, 15}, {5, 1, 15}}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstCell(c.pixels, PointColours::Grey), c.title) << c.what;
    EXPECT_EQ(FirstCell(c.pixels, PointColours::Nearest), c.finale) << c.what;
  }
}

TEST(CellLooks, ColoursInTheirShortestForm) {
  const struct {
    bool foreground;
    uint32_t colour;
    const char* code;
  } cases[] = {
      {true, kBasicLightGrey, "37"},    {true, Basic(9), "91"},     {false, Basic(1), "41"},
      {false, Basic(8), "100"},         {false, kBlack, "48;5;16"}, {true, Grey(58), "38;5;237"},
      {true, 0x000071, "38;2;0;0;113"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendColour(out, c.foreground, c.colour);
    EXPECT_EQ(out, c.code) << c.colour;
  }
}

TEST(CellLooks, ACellIsDrawnAgainOnlyInTheColoursSetAlready) {
  const uint32_t grey = Grey(218);
  const struct {
    CellLook look;
    uint32_t foreground, background;
    const char* drawn;  // nullptr: it needs another colour
  } cases[] = {
      {{'*', kBasicLightGrey}, kBasicLightGrey, kBlack, "*"},
      {{'*', kBasicLightGrey}, grey, kBlack, nullptr},
      {{'.', kBasicLightGrey}, kBasicLightGrey, grey, nullptr},
      {{}, grey, kBlack, " "},  // a blank shows only its background
      {{}, kBasicLightGrey, grey, nullptr},
      {{0, grey, grey}, grey, kBlack, "\xe2\x96\x88"},
      {{0, grey, kBlack}, grey, kBlack, "\xe2\x96\x80"},
      {{0, kBlack, grey}, grey, kBlack, "\xe2\x96\x84"},
      {{0, grey, Grey(58)}, grey, kBlack, nullptr},
  };
  for (const auto& c : cases) {
    std::string out;
    const bool drawn = AppendUnchanged(out, c.look, c.foreground, c.background);
    EXPECT_EQ(drawn, c.drawn != nullptr) << c.look.glyph << c.look.top;
    EXPECT_EQ(out, c.drawn != nullptr ? c.drawn : "");
  }
}

}  // namespace
}  // namespace vellumor
