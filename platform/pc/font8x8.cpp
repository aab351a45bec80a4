#include "platform/pc/font8x8.h"

namespace vellumor {

// Generated at build time from the console fonts (platform/pc/embed_font8x8.cmake).
extern const uint8_t kFont8x8[256 * 8];

const uint8_t* Glyph8x8(uint8_t code) {
  return &kFont8x8[code * 8];
}

}  // namespace vellumor
