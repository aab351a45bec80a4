/*
 * Turns a typed character back into the scan code of its key by table search. Control bytes with
 * keys of their own are settled first, then Ctrl letters are folded to plain letters, and the rest
 * is looked up by its position in a keyboard row.
 */
#include "platform/pc/scan_codes.h"

#include <cctype>
#include <cstring>

namespace vellumor {
namespace {

constexpr uint8_t kScanSpace = 0x39;

struct KeyRow {
  const char* plain;
  const char* shifted;
  uint8_t first_code;
};

// The rows of the US layout, each a run of consecutive scan codes.
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

}  // namespace

uint8_t ScanCodeOfCharacter(uint8_t character) {
  switch (character) {
    case 27:
      return kScanEsc;
    case 8:
    case 127:
      return 0x0E;  // Backspace
    case 9:
      return 0x0F;  // Tab
    case 10:
    case 13:
      return 0x1C;  // Enter
    case ' ':
      return kScanSpace;
    default:
      break;
  }
  // Byte 3 (Ctrl+C) becomes 'c'; 8, 9, 10 and 13 have already returned as Backspace, Tab and
  // Enter.
  if (character >= 1 && character <= 26) character = static_cast<uint8_t>('a' + character - 1);
  // Zero must not reach strchr, which would match the string's terminator and give a code past the
  // row.
  if (character == 0 || character >= 128) return kScanSpace;
  for (const KeyRow& row : kRows) {
    for (const char* keys : {row.plain, row.shifted}) {
      if (const char* at = std::strchr(keys, character)) {
        // 'e' and 'E' both stand at index 2 of their strings, so both give 0x10 + 2 = 0x12.
        return static_cast<uint8_t>(row.first_code + (at - keys));
      }
    }
  }
  return kScanSpace;
}

}  // namespace vellumor
