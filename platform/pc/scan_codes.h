// Scan codes of the PC keyboard (set 1, as port 60h delivers them) for the keys that a host
// front end turns into port 60h events.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/pc/dos_keys.h"

namespace vellumor {

// The key of a US keyboard that types `character` (with or without Shift; a control character
// as Ctrl with its letter), or the space bar's code for a character no key types.
uint8_t ScanCodeOfCharacter(uint8_t character);

// The data port as a program that polls it sees a host's key events: each read takes the next
// event that has arrived, if any, and otherwise repeats the last one, as the port holds its
// last scan code. So a press and its release that arrive together are both seen, in order.
class Port60Latch {
 public:
  void Push(uint8_t scan_code) { pending_.push_back(scan_code); }
  // A key going down and up again.
  void PushKeystroke(uint8_t scan_code) {
    Push(scan_code);
    Push(static_cast<uint8_t>(scan_code | kScanRelease));
  }
  uint8_t Read() {
    if (!pending_.empty()) {
      last_ = pending_.front();
      pending_.pop_front();
    }
    return last_;
  }

 private:
  std::deque<uint8_t> pending_;
  uint8_t last_ = kScanRelease;
};

}  // namespace vellumor
