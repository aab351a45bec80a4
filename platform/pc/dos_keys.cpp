/*
 * Maps F1 to F10 by arithmetic, as their codes run in blocks of ten, and the remaining keys
 * through a table.
 */
#include "platform/pc/dos_keys.h"

namespace vellumor::dos_keys {
namespace {

struct ModifiedScanCodes {
  uint8_t plain, shift, ctrl, alt;
};
// Shift repeats the plain code for the cursor keys, so it changes nothing there.
constexpr ModifiedScanCodes kModified[] = {
    {kLeft, kLeft, 115, 155}, {kRight, kRight, 116, 157}, {kUp, kUp, 141, 152},
    {kDown, kDown, 145, 160}, {kHome, kHome, 119, 151},   {kEnd, kEnd, 117, 159},
    {kPgUp, kPgUp, 132, 153}, {kPgDn, kPgDn, 118, 161},   {kIns, kIns, 146, 162},
    {kDel, kDel, 147, 163},   {kF11, 135, 137, 139},      {kF12, 136, 138, 140},
};

}  // namespace

uint8_t WithModifiers(uint8_t scan_code, bool shift, bool ctrl, bool alt) {
  if (scan_code >= kF1 && scan_code < kF1 + 10) {
    // F3 is 61, so n is 2 and Ctrl+F3 gives 94 + 2 = 96.
    const int n = scan_code - kF1;
    if (ctrl) return static_cast<uint8_t>(94 + n);
    if (alt) return static_cast<uint8_t>(104 + n);
    if (shift) return static_cast<uint8_t>(84 + n);
    return scan_code;
  }
  for (const auto& m : kModified) {
    if (m.plain != scan_code) continue;
    if (ctrl) return m.ctrl;
    if (alt) return m.alt;
    if (shift) return m.shift;
  }
  return scan_code;
}

}  // namespace vellumor::dos_keys
