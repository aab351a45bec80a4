// The boolean variables of [VARIABLES], conditions and the assignment command.
#pragma once

#include <array>
#include <cstdint>

namespace vellumor {

class Engine;

class Variables {
 public:
  static constexpr uint16_t kMaxVariables = 250;
  static constexpr uint8_t kNotFound = 255;

  explicit Variables(Engine& engine) : e(engine) {}

  void ResetVariables();
  // Reads a variable name at TextPos; its index, or 255 after "Variable not found.".
  uint8_t GetVarPos();
  // Reads a condition at TextPos; 1 when it holds.
  uint8_t Evaluate();
  // The operands of the L command.
  void Let();
  // The value of a variable index; 0 for 255, which names no variable.
  uint16_t ValueOf(uint8_t index) const;

  std::array<uint16_t, 255> VarValue{};
  std::array<int32_t, 255> VarPos{};
  uint16_t VarCount = 0;

 private:
  Engine& e;
};

}  // namespace vellumor
