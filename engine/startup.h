// The engine's start-up sequence with its progress trace, and its last step.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace vellumor {

class Engine;

class Startup {
 public:
  explicit Startup(Engine& engine) : e(engine) {}

  // The whole run: banner, start-up steps, play, Done. Returns the exit code.
  int Main();
  void TraceStep(const char* text);
  // Closes the game text file.
  void Done();

  DosDate Today{};

 private:
  Engine& e;
};

}  // namespace vellumor
