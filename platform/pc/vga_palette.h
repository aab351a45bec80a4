// The 256 colours that a VGA loads when mode 13h is set: the 16 CGA colours, a grey ramp at 16 to
// 31 (16 black, 31 white), then 24 hues in nine blocks of intensity and saturation, and black.
#pragma once

#include <array>
#include <cstdint>

namespace vellumor {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// Colours as 8-bit components, widened from the DAC's 6 bits as the DAC shows them.
const std::array<Rgb, 256>& VgaPalette();

}  // namespace vellumor
