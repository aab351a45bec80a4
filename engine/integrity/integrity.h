// The integrity code of the game text, and the stop for a modified large game.
#pragma once

#include <cstdint>

namespace vellumor {

class Engine;

class Integrity {
 public:
  explicit Integrity(Engine& e) : e(e) {}

  void CheckIntegrity();

  uint32_t StoredCode = 0;
  uint32_t ComputedCode = 0;

 private:
  Engine& e;
};

}  // namespace vellumor
