// The boolean variables of [VARIABLES], conditions and the assignment command.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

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
  // The terms of a condition behind its "(", up to its ")": the value of Evaluate.
  uint8_t Terms();
  // What the key search of GetVarPos gave for a key, read where nothing is reported: the same
  // search gives it again as long as the file is the same.
  struct KnownKey {
    int32_t found = 0;
    uint8_t last_char = 0;  // LastChar as the search left it
  };
  // The key search from VariablesPos, answered from known_keys_ where it can be.
  int32_t FindVariableKey();

  std::unordered_map<std::string, KnownKey> known_keys_;
  uint32_t known_generation_ = 0;
  int32_t known_variables_pos_ = 0;
  uint32_t known_length_ = 0;
  Engine& e;
};

}  // namespace vellumor
