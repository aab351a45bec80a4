#include "effects/vga_screen.h"

namespace vellumor::effects {

void VgaScreen::Enter() {
  SavedMode = GetMode();
  SetMode(GraphicsMode);
}

uint8_t VgaScreen::GetPixel(int x, int y) const {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return 0;
  return pc_.FrameBuffer()[y * kWidth + x];
}

void VgaScreen::PutPixel(int x, int y, uint8_t colour) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  pc_.FrameBuffer()[y * kWidth + x] = colour;
}

void VgaScreen::ReplaceColour(uint8_t from, uint8_t to) {
  uint8_t* pixel = pc_.FrameBuffer();
  for (int i = 0; i < kWidth * kHeight; ++i) {
    if (pixel[i] == from) pixel[i] = to;
  }
}

}  // namespace vellumor::effects
