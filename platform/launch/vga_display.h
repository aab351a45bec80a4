// Picks the display of the effects program's VGA from the environment.
#pragma once

#include <memory>

#include "platform/pc/front_end.h"

namespace vellumor {

// VELLUMOR_VGA=dump:DIR: the headless VGA writing into DIR (with VELLUMOR_VGA_FRAMES and
// VELLUMOR_VGA_KEYS); otherwise a terminal on standard input and output, unless
// VELLUMOR_CONSOLE=plain. Nothing (no VGA) when neither applies.
std::unique_ptr<FrontEnd> MakeVgaFrontEnd();
// The same for the finale: a terminal shows its sparks each in a colour near its own, where the
// title's stars are grey.
std::unique_ptr<FrontEnd> MakeFinaleVgaFrontEnd();

}  // namespace vellumor
