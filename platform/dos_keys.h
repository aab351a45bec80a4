// The extended keys as DOS character input gives them: a character code of 0, then the scan
// code that an enhanced keyboard's BIOS puts behind it. Shared by the front ends' key decoders.
#pragma once

#include <cstdint>

namespace vellumor::dos_keys {

enum : uint8_t {
  kCtrlAt = 3,
  kShiftTab = 15,
  kF1 = 59,
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kF11 = 133,
  kF12 = 134,
};

// The scan code of a cursor or function key held with Shift, Ctrl or Alt (Ctrl wins over Alt,
// Alt over Shift); a key the BIOS gives no other code for keeps its own.
uint8_t WithModifiers(uint8_t scan_code, bool shift, bool ctrl, bool alt);

}  // namespace vellumor::dos_keys
