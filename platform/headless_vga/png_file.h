// Paletted PNG files of frame buffers: one byte per pixel, the palette stored beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/vga_palette.h"

namespace vellumor {

// Writes `width` x `height` colour bytes (row by row) with `palette`; false on failure. The file
// holds nothing but the picture, so the same frame gives the same bytes in every run.
bool WritePalettedPng(const std::string& path, const uint8_t* pixels, int width, int height,
                      const std::array<Rgb, 256>& palette);

// Reads a file written by WritePalettedPng back into colour bytes; false when it is not an
// 8-bit paletted PNG.
bool ReadPalettedPng(const std::string& path, std::vector<uint8_t>& pixels, int& width,
                     int& height);

}  // namespace vellumor
