// The DOS vocabulary of keys and texts, part of the platform interface (pc.h includes it), so
// that the engine, the effects program, the front ends and the tests all say it one way.
#pragma once

#include <cstdint>

namespace vellumor {

// The end mark of DOS texts (Ctrl-Z): the reader gives it past the end of the game text, and the
// texts built for printing and matching and the texts of saved games end with it.
inline constexpr uint8_t kEndOfText = 26;

// The keyboard controller's data port 60h speaks scan codes of set 1: a key's code when it goes
// down, the same plus kScanRelease when it goes up.
inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanRelease = 0x80;

}  // namespace vellumor

namespace vellumor::dos_keys {

// Keys that DOS character input gives as one ordinary byte.
enum : uint8_t {
  kCharBreak = 3,  // Ctrl-C
  kCharBackspace = 8,
  kCharEnter = 13,
  kCharEsc = 27,
};

// The extended keys as DOS character input gives them: a character code of 0, then the scan
// code that an enhanced keyboard's BIOS puts behind it.
enum : uint8_t {
  kCtrlAt = 3,
  kShiftTab = 15,
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF4 = 62,
  kF5 = 63,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kF10 = 68,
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
