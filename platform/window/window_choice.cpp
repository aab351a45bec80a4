#include "platform/window/window_choice.h"

#include <cstdio>
#include <string>

#include "platform/host_services/modules.h"

namespace vellumor {

bool WindowFrontEndBuiltIn() {
  return VELLUMOR_WINDOW_MODULE != 0;
}

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const WindowSettings& settings) {
  if (!WindowFrontEndBuiltIn()) {
    std::fputs("vellumor: this build has no window (it was built without SDL2)\n", stderr);
    return nullptr;
  }
  std::string error;
  const auto open =
      reinterpret_cast<OpenWindowEntry>(ModuleEntry("vellumor-window", kOpenWindowEntry, error));
  if (open == nullptr) {
    std::fprintf(stderr, "vellumor: no window: %s\n", error.c_str());
    return nullptr;
  }
  const WindowModuleAbi abi;
  char reason[512] = "";
  std::unique_ptr<FrontEnd> window(open(&abi, &settings, reason, sizeof reason));
  if (!window) std::fprintf(stderr, "vellumor: no window: %s\n", reason);
  return window;
}

}  // namespace vellumor
