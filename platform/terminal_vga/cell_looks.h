// What one terminal cell shows of the mode 13h picture, and the bytes that draw it. A cell that
// holds only lone lit points on black (stars, sparks) is one character whose shape carries the
// brightness, in one of a few short colours, so that neighbouring points share a colour; any
// other cell shows two half cells, each the average of the pixels it covers in one of five greys
// (the text) or in the terminal colour of its hue.
#pragma once

#include <cstdint>
#include <string>

namespace vellumor {

// A terminal colour: 24-bit RGB, or kBasicColour + 0 to 15, one of the terminal's own 16 colours
// (set by the short forms 30-37 and 90-97).
constexpr uint32_t kBasicColour = 0x1000000;
constexpr uint32_t kBasicLightGrey = kBasicColour + 7;
constexpr uint32_t kBlack = 0;

// The half and full blocks, in UTF-8.
constexpr const char* kUpperHalf = "\xe2\x96\x80";
constexpr const char* kLowerHalf = "\xe2\x96\x84";
constexpr const char* kFullBlock = "\xe2\x96\x88";

// How lone points are coloured: all in the terminal's light grey (the title's stars), or each
// in the terminal colour nearest its own hue (the finale's sparks, which fly in bursts of one
// colour).
enum class PointColours { Grey, Nearest };

struct CellLook {
  // '.', '+' or '*' in `top`'s colour on black (lone points, dim to bright); or 0: the upper
  // half cell in `top` over the lower in `bottom`.
  char glyph = 0;
  uint32_t top = kBlack;
  uint32_t bottom = kBlack;
  bool operator==(const CellLook&) const = default;
};

// The look of cell (`column`, `row`) of a picture of `columns` x `rows` cells drawn from the
// 320 x 200 colour bytes of `frame`.
CellLook LookOfCell(const uint8_t* frame, int column, int row, int columns, int rows,
                    PointColours points);

// The look of a character of the program's text in mode 13h (`code`, printable ASCII) whose
// glyph the VGA draws in palette colour `colour`: the character in the terminal's grey (or hue)
// of that colour on black, as a half cell of it would be; a blank where the colour is black.
CellLook LookOfText(char code, uint8_t colour);

// Appends one colour of a select graphic rendition, without its introducer and final byte: the
// foreground's or else the background's, in its shortest form.
void AppendColour(std::string& out, bool foreground, uint32_t colour);

// Appends the bytes that draw `look` again over itself with the colours the terminal has set
// (`foreground` and `background`), without setting any; false when it needs another colour.
bool AppendUnchanged(std::string& out, const CellLook& look, uint32_t foreground,
                     uint32_t background);

}  // namespace vellumor
