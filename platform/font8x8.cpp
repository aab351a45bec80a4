#include "platform/font8x8.h"

namespace vellumor {

// Until the bitmap font is embedded, every glyph is a filled box, so text still shows where it
// stands in mode 13h.
const uint8_t* Glyph8x8(uint8_t code) {
  static const uint8_t kBox[8] = {0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00};
  static const uint8_t kBlank[8] = {};
  return code == ' ' || code == 0 ? kBlank : kBox;
}

}  // namespace vellumor
