// The window front end as the host chooses it (VELLUMOR_DISPLAY=window), without the SDL
// headers: a build without SDL2 has the same call, which finds no window.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/front_end.h"

namespace vellumor {

struct WindowSettings {
  bool shift_held = false;   // VELLUMOR_SHIFT=1
  uint16_t code_page = 437;  // until the program says which one it prints in
  bool effects = false;      // the effects program's window (its title)
};

// True when this build has the window front end.
bool WindowFrontEndBuiltIn();

// The window, or nothing when this build has none or no window can be opened (no display); the
// reason then goes to the standard error, and the caller picks another front end.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowSettings& settings);

}  // namespace vellumor
