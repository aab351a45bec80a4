/*
 * Appends bytes to two fixed buffers, which report an error and start over empty when they
 * overflow, and parses hexadecimal digits.
 */
#include "engine/strings.h"

#include "engine/engine.h"

namespace vellumor {

void Strings::AddToStr(uint8_t b) {
  Str[StrLen] = b;
  ++StrLen;
  if (StrLen > kStrLimit) {
    ++StrOverflows;
    e.errors.ReportError("void AddToStr(byte)", "Too long string.", 0);
    StrLen = 0;
  }
}

void Strings::AddBytesToStr(const uint8_t* p, uint16_t n) {
  for (uint16_t i = 0; i < n; ++i) AddToStr(p[i]);
}

void Strings::AddToStr2(uint8_t b) {
  Str2[Str2Len] = b;
  ++Str2Len;
  // The 256th byte still fits, at index 255; only then is the text dropped.
  if (Str2Len > kStr2Limit) {
    e.errors.ReportError("void AddToStr2(byte)", "Too long string.", 0);
    Str2Len = 0;
  }
}

uint32_t Strings::GetHex(const uint8_t* text, uint8_t n) {
  uint32_t result = 0;
  for (uint8_t i = 0; i < n; ++i) {
    uint8_t c = text[i];
    c = FoldCase(c);
    // Closes the ASCII gap after '9': 'A' (65) becomes 58, which minus '0' gives 10.
    if (c >= 'A') c = static_cast<uint8_t>(c - 7);
    if (c < '0' || c > '?') {
      e.errors.ReportError("dword GetHex(char*,byte)", "Bad hex number.", 0);
      return 0;
    }
    result = result * 16 + (c - '0');
  }
  return result;
}

}  // namespace vellumor
