// PNG writing lives in the module vellumor-png (platform/host_services/modules.h), so that only a
// run that writes frames loads libpng.
#pragma once

#include <cstdint>

#include "platform/pc/vga_palette.h"

namespace vellumor {

// The module's one entry point: WritePalettedPng (png_file.h) with `palette` as 256 colours;
// 1 when the file was written, 0 on failure.
using WritePngEntry = int (*)(const char* path, const uint8_t* pixels, int width, int height,
                              const Rgb* palette);
constexpr const char* kWritePngEntry = "VellumorWritePalettedPng";

}  // namespace vellumor
