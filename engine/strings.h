// The scratch string buffers: texts are built here a byte at a time, never allocated.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host_services/zeroed_pages.h"

namespace vellumor {

class Engine;

// Texts, names, synonyms, patterns, commands and save names are compared through this: a to z
// count as A to Z, and every other byte, accented letters included, stays as it is.
constexpr uint8_t FoldCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

class Strings {
  ZeroedPages<std::array<uint8_t, 16384>> str_pages_;

 public:
  static constexpr uint16_t kStrLimit = 16368;
  static constexpr uint16_t kStr2Limit = 255;

  explicit Strings(Engine& engine) : e(engine) {}
  Strings(const Strings&) = delete;
  Strings& operator=(const Strings&) = delete;

  void ClearStr() { StrLen = 0; }
  void AddToStr(uint8_t b);
  void AddBytesToStr(const uint8_t* p, uint16_t n);
  void ClearStr2() { Str2Len = 0; }
  void AddToStr2(uint8_t b);
  // The first `n` characters of `text` as a hexadecimal number; 0 after "Bad hex number.".
  uint32_t GetHex(const uint8_t* text, uint8_t n);

  // On zeroed pages: most texts are short, and the pages behind them are never given memory.
  std::array<uint8_t, 16384>& Str = *str_pages_;
  uint16_t StrLen = 0;
  // How often Str has overflowed and started over: a text whose building saw this change has
  // lost its beginning.
  uint32_t StrOverflows = 0;
  std::array<uint8_t, 256> Str2{};
  uint16_t Str2Len = 0;

 private:
  Engine& e;
};

}  // namespace vellumor
