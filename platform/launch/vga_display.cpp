/*
 * Settles from the environment, and from whether standard input and output are terminals, which
 * VGA display is made, if any; both public functions share that choice and differ only in the
 * point colours, which the headless display ignores.
 */
#include "platform/launch/vga_display.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless_vga/headless_vga.h"
#include "platform/host_services/environment.h"
#include "platform/terminal_vga/terminal_vga.h"

namespace vellumor {
namespace {

std::unique_ptr<FrontEnd> PickVgaFrontEnd(PointColours point_colours) {
  const std::string vga = Environment("VELLUMOR_VGA");
  // A bare "dump:" names no folder, so it goes on to the terminal check.
  if (vga.rfind("dump:", 0) == 0 && vga.size() > 5) {
    HeadlessVgaOptions options;
    options.directory = vga.substr(5);
    const std::string frames = Environment("VELLUMOR_VGA_FRAMES");
    // A list that does not parse is only reported: the display is still made.
    if (!ParseFrameList(frames, options.frames)) {
      std::fprintf(stderr, "VELLUMOR_VGA_FRAMES: not a list of frames: %s\n", frames.c_str());
    }
    const std::string keys = Environment("VELLUMOR_VGA_KEYS");
    if (!ParseKeySchedule(keys, options.keys)) {
      std::fprintf(stderr, "VELLUMOR_VGA_KEYS: not a key schedule: %s\n", keys.c_str());
    }
    return std::make_unique<HeadlessVgaFrontEnd>(std::move(options));
  }
  if (Environment("VELLUMOR_CONSOLE") == "plain" || !isatty(0) || !isatty(1)) return nullptr;
  return std::make_unique<TerminalVgaFrontEnd>(0, 1, point_colours);
}

}  // namespace

std::unique_ptr<FrontEnd> MakeVgaFrontEnd() {
  return PickVgaFrontEnd(PointColours::Grey);
}

std::unique_ptr<FrontEnd> MakeFinaleVgaFrontEnd() {
  return PickVgaFrontEnd(PointColours::Nearest);
}

}  // namespace vellumor
