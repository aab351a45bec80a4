// The entry point of the module vellumor-png: everything else in it stays inside.
#include "platform/headless_vga/png_module.h"

#include <algorithm>
#include <array>

#include "platform/headless_vga/png_file.h"

extern "C" __attribute__((visibility("default"))) int VellumorWritePalettedPng(
    const char* path, const uint8_t* pixels, int width, int height, const vellumor::Rgb* palette) {
  try {
    std::array<vellumor::Rgb, 256> colours;
    std::copy(palette, palette + colours.size(), colours.begin());
    return vellumor::WritePalettedPng(path, pixels, width, height, colours) ? 1 : 0;
  } catch (...) {
    // No exception may leave the module (it has a C++ runtime of its own); the caller reports
    // the file as not written.
    return 0;
  }
}
