// The entry point of the module vellumor-window: everything else in it stays inside.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/window/window_choice.h"
#include "platform/window/window_front_end.h"

extern "C" __attribute__((visibility("default"))) vellumor::FrontEnd* VellumorOpenWindow(
    const vellumor::WindowModuleAbi* abi, const vellumor::WindowSettings* settings, char* error,
    size_t error_size) {
  const vellumor::WindowModuleAbi ours;
  if (abi == nullptr || settings == nullptr || abi->stamp != ours.stamp ||
      abi->text_screen_size != ours.text_screen_size || abi->settings_size != ours.settings_size) {
    std::snprintf(error, error_size, "the window module belongs to another build");
    return nullptr;
  }
  // No exception may leave the module: the program has a C++ runtime of its own.
  try {
    std::string reason;
    auto window = vellumor::WindowFrontEnd::Open(*settings, reason);
    if (!window) std::snprintf(error, error_size, "%s", reason.c_str());
    return window.release();
  } catch (const std::exception& failure) {
    std::snprintf(error, error_size, "%s", failure.what());
  } catch (...) {
    std::snprintf(error, error_size, "the window could not be made");
  }
  return nullptr;
}
