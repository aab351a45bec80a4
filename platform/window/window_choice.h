// The window front end as the host chooses it (VELLUMOR_DISPLAY=window), without the SDL
// headers. The window lives in the module vellumor-window (platform/host_services/modules.h), so
// that a run that asks for no window loads neither SDL nor the libraries SDL brings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/pc/front_end.h"
#include "platform/pc/text_screen.h"
#include "platform/window/window_module_stamp.h"

namespace vellumor {

struct WindowSettings {
  bool shift_held = false;   // VELLUMOR_SHIFT=1
  uint16_t code_page = 437;  // until the program says which one it prints in
  bool effects = false;      // the effects program's window (its title)
};

// What the program and the window module must agree on, since objects of both cross between
// them: a module of another build is refused instead of misreading them.
struct WindowModuleAbi {
  uint64_t stamp = kWindowModuleStamp;  // made by the build from the headers that define them
  uint32_t text_screen_size = sizeof(TextScreen);
  uint32_t settings_size = sizeof(WindowSettings);
};

// The module's one entry point: the window, owned by the caller (delete it through FrontEnd),
// or nothing and the reason in `error` (a zero-terminated text of at most `error_size` bytes).
// The module has a C++ runtime of its own: no exception leaves it, and the window asks for the
// end of the program through FrontEnd::EndAsked.
using OpenWindowEntry = FrontEnd* (*)(const WindowModuleAbi* abi, const WindowSettings* settings,
                                      char* error, size_t error_size);
constexpr const char* kOpenWindowEntry = "VellumorOpenWindow";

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

// The window, or nothing when this build has none, its module is missing or no window can be
// opened (no display); the reason then goes to the standard error, and the caller picks another
// front end.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowSettings& settings);

}  // namespace vellumor
