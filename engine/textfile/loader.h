// Loading the game text file at start-up, and the messages of its [INFO] section.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellumor {

class Engine;

class Loader {
 public:
  // The longest name of "EXTEXE=" that is kept.
  static constexpr size_t kExtExeLimit = 16;

  explicit Loader(Engine& engine) : e(engine) {}

  void InitText();
  // Prints the text of an [INFO] key, or nothing when the key is absent; keeps TextPos.
  void ShowInfo(const uint8_t* key, uint16_t length);
  void ShowInfo(std::string_view key);
  // The text of the key where the game has one, else `otherwise` as it stands.
  void ShowInfoOr(std::string_view key, std::string_view otherwise);

  std::array<uint8_t, 20> ExtExe{};  // upper case, zero-terminated; empty when there is none

 private:
  Engine& e;
};

}  // namespace vellumor
