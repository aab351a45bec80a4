#include "platform/pc/vga_palette.h"

namespace vellumor {
namespace {

struct Dac {
  uint8_t r, g, b;  // 0 to 63
};

constexpr Dac kCga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                          {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                          {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                          {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five component levels of each hue block, from the lowest to the full intensity: three
// intensities (63, 28, 16) at three saturations each.
constexpr uint8_t kHueLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

// The 24 hues of a block, as level indices of red, green and blue: blue, magenta, red, yellow,
// green, cyan and the steps between them.
constexpr uint8_t kHues[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                  {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                  {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                  {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

constexpr uint8_t Widen(uint8_t six_bits) {
  return static_cast<uint8_t>(six_bits << 2 | six_bits >> 4);
}

constexpr Rgb Colour(Dac dac) {
  return Rgb{Widen(dac.r), Widen(dac.g), Widen(dac.b)};
}

constexpr std::array<Rgb, 256> MakePalette() {
  std::array<Rgb, 256> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = Colour(kCga[i]);
  for (int i = 0; i < 16; ++i) palette[16 + i] = Colour({kGreys[i], kGreys[i], kGreys[i]});
  for (int block = 0; block < 9; ++block) {
    for (int hue = 0; hue < 24; ++hue) {
      const uint8_t* levels = kHueLevels[block];
      palette[32 + block * 24 + hue] =
          Colour({levels[kHues[hue][0]], levels[kHues[hue][1]], levels[kHues[hue][2]]});
    }
  }
  // 248 to 255 stay black.
  return palette;
}

constexpr std::array<Rgb, 256> kPalette = MakePalette();

}  // namespace

const std::array<Rgb, 256>& VgaPalette() {
  return kPalette;
}

}  // namespace vellumor
