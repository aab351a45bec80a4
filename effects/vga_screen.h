// The VGA in mode 13h as the effects program uses it: the BIOS mode switch, the adapter
// detection, and pixels in the frame buffer at segment A000h.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace vellumor::effects {

class VgaScreen {
 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;

  explicit VgaScreen(Pc& pc) : GraphicsMode(0x13), pc_(pc) {}

  // INT 10h function 00h with AX = `mode`.
  void SetMode(uint16_t mode) { pc_.SetVideoMode(mode); }
  // INT 10h function 0Fh: AL, the current mode.
  uint16_t GetMode() { return pc_.GetVideoMode(); }
  void Enter();
  void Leave() { SetMode(SavedMode); }
  // True unless the adapter detection reports a VGA.
  bool NotVga() const { return pc_.DetectAdapter() != Adapter::Vga; }

  // 0 outside the screen.
  uint8_t GetPixel(int x, int y) const;
  // Nothing outside the screen.
  void PutPixel(int x, int y, uint8_t colour);
  // Scans the whole frame buffer in order.
  void ReplaceColour(uint8_t from, uint8_t to);

  Pc& pc() { return pc_; }

  uint16_t SavedMode = 0;  // the mode found by Enter
  uint16_t GraphicsMode;

 private:
  Pc& pc_;
};

}  // namespace vellumor::effects
