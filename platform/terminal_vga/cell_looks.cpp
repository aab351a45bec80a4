#include "platform/terminal_vga/cell_looks.h"

#include <algorithm>
#include <cstdio>

#include "platform/pc/vga_palette.h"

namespace vellumor {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

bool IsLit(const uint8_t* frame, int x, int y) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return false;
  return VgaPalette()[frame[y * kWidth + x]] != Rgb{};
}

// A lit pixel with none of its colour around it: a star, say, or a spark, even where it
// passes another or the text (shapes are drawn in one colour: the text, a burst of sparks).
bool IsLonePoint(const uint8_t* frame, int x, int y) {
  const uint8_t colour = frame[y * kWidth + x];
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if ((dx != 0 || dy != 0) && nx >= 0 && nx < kWidth && ny >= 0 && ny < kHeight &&
          frame[ny * kWidth + nx] == colour) {
        return false;
      }
    }
  }
  return true;
}

int Brightness(const Rgb& c) {
  return std::max({c.r, c.g, c.b});
}

// The VGA's colours come at three intensities (255, 113 and 65 at their brightest component).
char GlyphOf(int brightness) {
  if (brightness >= 160) return '*';
  if (brightness >= 90) return '+';
  return '.';
}

bool IsNearGrey(const Rgb& c) {
  const int high = Brightness(c);
  return high - std::min({c.r, c.g, c.b}) < high / 4;
}

// The terminal colour of `c`'s hue (0 to 7, black to light grey; the bright ones 8 higher), or
// light grey for a colour near grey.
int HueOf(const Rgb& c) {
  if (IsNearGrey(c)) return 7;
  const int high = Brightness(c);
  const double range = high - std::min({c.r, c.g, c.b});
  // The hue in degrees, from red through yellow, green, cyan and blue to magenta.
  double hue;
  if (high == c.r) {
    hue = 60 * ((c.g - c.b) / range);
  } else if (high == c.g) {
    hue = 60 * ((c.b - c.r) / range) + 120;
  } else {
    hue = 60 * ((c.r - c.g) / range) + 240;
  }
  if (hue < 0) hue += 360;
  // Red, yellow, green, cyan, blue, magenta.
  static constexpr int kSextants[6] = {1, 3, 2, 6, 4, 5};
  return kSextants[static_cast<int>((hue + 30) / 60) % 6];
}

// A point's colour: the bright terminal colour of its hue (white for grey).
uint32_t PointColour(const Rgb& c) {
  return kBasicColour + static_cast<uint32_t>(HueOf(c) + 8);
}

// A half cell's average in few colours: a grey (the text) one of five of the terminals' grey
// ramp, brightened by half, since a stroke of one pixel averaged over a half cell is dark;
// another colour the terminal colour of its hue, bright or not. What covers too little of the
// half cell is black.
uint32_t ShapeColour(const Rgb& c) {
  const int brightness = Brightness(c);
  if (brightness < 16) return kBlack;
  const int hue = HueOf(c);
  if (hue == 7) {
    const int level = std::clamp((brightness * 3 / 2 - 38) / 40, 0, 4);  // nearest of 58 to 218
    const uint32_t grey = static_cast<uint32_t>(58 + 40 * level);
    return grey << 16 | grey << 8 | grey;
  }
  return kBasicColour + static_cast<uint32_t>(brightness < 90 ? hue : hue + 8);
}

// The index of `rgb` among the 240 colours that terminals with 256 colours share (the 6 x 6 x 6
// cube from 16, the greys from 232); -1 when it is not one of them.
int StandardIndex(uint32_t rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int value) {
    for (int i = 0; i < 6; ++i) {
      if (kLevels[i] == value) return i;
    }
    return -1;
  };
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  const int lr = level(r), lg = level(g), lb = level(b);
  if (lr >= 0 && lg >= 0 && lb >= 0) return 16 + 36 * lr + 6 * lg + lb;
  if (r == g && g == b && r >= 8 && r <= 238 && (r - 8) % 10 == 0) return 232 + (r - 8) / 10;
  return -1;
}

}  // namespace

CellLook LookOfCell(const uint8_t* frame, int column, int row, int columns, int rows,
                    PointColours points) {
  const auto& palette = VgaPalette();
  const int x0 = column * kWidth / columns;
  const int x1 = std::min(kWidth, std::max(x0 + 1, (column + 1) * kWidth / columns));
  const Rgb* brightest_point = nullptr;
  bool shape = false;  // a lit pixel that is not a lone point
  uint32_t halves[2] = {kBlack, kBlack};
  for (int half = 0; half < 2; ++half) {
    const int y = row * 2 + half;
    const int y0 = y * kHeight / (rows * 2);
    const int y1 = std::min(kHeight, std::max(y0 + 1, (y + 1) * kHeight / (rows * 2)));
    // The average of the half cell, lone points taken as black: a star that passes the text
    // leaves the letters as they are.
    int r = 0, g = 0, b = 0, n = 0;
    for (int sy = y0; sy < y1; ++sy) {
      for (int sx = x0; sx < x1; ++sx) {
        ++n;
        if (!IsLit(frame, sx, sy)) continue;
        const Rgb& c = palette[frame[sy * kWidth + sx]];
        if (IsLonePoint(frame, sx, sy)) {
          if (brightest_point == nullptr || Brightness(c) > Brightness(*brightest_point)) {
            brightest_point = &c;
          }
          continue;
        }
        shape = true;
        r += c.r;
        g += c.g;
        b += c.b;
      }
    }
    if (n > 0) {
      halves[half] = ShapeColour(Rgb{static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                                     static_cast<uint8_t>(b / n)});
    }
  }
  CellLook look;
  if (shape) {
    look.top = halves[0];
    look.bottom = halves[1];
  } else if (brightest_point != nullptr) {
    look.glyph = GlyphOf(Brightness(*brightest_point));
    look.top = points == PointColours::Grey ? kBasicLightGrey : PointColour(*brightest_point);
  }
  return look;
}

CellLook LookOfText(char code, uint8_t colour) {
  CellLook look;
  look.top = ShapeColour(VgaPalette()[colour]);
  if (look.top != kBlack) look.glyph = code;
  return look;
}

void AppendColour(std::string& out, bool foreground, uint32_t colour) {
  char code[32];
  if (colour >= kBasicColour) {
    const int basic = static_cast<int>(colour - kBasicColour);
    const int base = (foreground ? 30 : 40) + (basic >= 8 ? 60 : 0);
    std::snprintf(code, sizeof code, "%d", base + basic % 8);
  } else if (const int index = StandardIndex(colour); index >= 0) {
    std::snprintf(code, sizeof code, "%s;5;%d", foreground ? "38" : "48", index);
  } else {
    std::snprintf(code, sizeof code, "%s;2;%u;%u;%u", foreground ? "38" : "48", colour >> 16 & 0xFF,
                  colour >> 8 & 0xFF, colour & 0xFF);
  }
  out += code;
}

bool AppendUnchanged(std::string& out, const CellLook& look, uint32_t foreground,
                     uint32_t background) {
  if (look.glyph != 0) {
    if (look.top != foreground || background != kBlack) return false;
    out += look.glyph;
  } else if (look.top == look.bottom) {
    // A blank shows only its background.
    if (look.top == background) {
      out += ' ';
    } else if (look.top == foreground) {
      out += kFullBlock;
    } else {
      return false;
    }
  } else if (look.top == foreground && look.bottom == background) {
    out += kUpperHalf;
  } else if (look.top == background && look.bottom == foreground) {
    out += kLowerHalf;
  } else {
    return false;
  }
  return true;
}

}  // namespace vellumor
