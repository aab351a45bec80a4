// The build without SDL2: there is no window to open.
#include <cstdio>

#include "platform/window/window_choice.h"

namespace vellumor {

bool WindowFrontEndBuiltIn() {
  return false;
}

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowSettings&) {
  std::fputs("vellumor: this build has no window (it was built without SDL2)\n", stderr);
  return nullptr;
}

}  // namespace vellumor
