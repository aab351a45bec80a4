// The window front end as the host chooses it (VELLUMOR_DISPLAY=window), without the SDL
// headers: a build without SDL2 has the same call, which finds no window.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/front_end.h"

namespace vellumor {

struct WindowSettings {
  bool shift_held = false;   // VELLUMOR_SHIFT=1
  uint16_t code_page = 437;  // until the program says which one it prints in
  bool effects = false;      // the effects program's window (its title)
};

// Whether SDL's video driver `driver` shows a window to a person. SDL falls back on its
// "offscreen" driver where there is no display, and its "dummy" driver draws nowhere: both count
// as no window unless `asked` (SDL_VIDEODRIVER, a name or a comma-separated list) names them.
inline bool VideoDriverShowsWindow(std::string_view driver, std::string_view asked) {
  if (driver != "offscreen" && driver != "dummy") return true;
  while (!asked.empty()) {
    const size_t comma = asked.find(',');
    if (asked.substr(0, comma) == driver) return true;
    if (comma == std::string_view::npos) break;
    asked.remove_prefix(comma + 1);
  }
  return false;
}

// True when this build has the window front end.
bool WindowFrontEndBuiltIn();

// The window, or nothing when this build has none or no window can be opened (no display); the
// reason then goes to the standard error, and the caller picks another front end.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowSettings& settings);

}  // namespace vellumor
