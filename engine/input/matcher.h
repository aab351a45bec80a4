// Words, synonyms and the matching of commands against pattern lines.
#pragma once

#include <array>
#include <cstdint>

namespace vellumor {

class Engine;

class Matcher {
 public:
  static constexpr int kCmdSize = 255;

  explicit Matcher(Engine& e) : e(e) {}

  // Joins the words of the entered line into Cmd.
  void MakeCmd();
  // Rewrites Cmd through [EQUALWORDS]; keeps TextPos.
  void EqualWords();
  // Matches Cmd against the pattern lines from TextPos; 0 when a line handled it, 1 otherwise.
  uint16_t CompCmd();

  std::array<uint8_t, kCmdSize> Cmd{};
  uint16_t CmdLength = 0;  // the end mark 26 included

 private:
  Engine& e;
};

}  // namespace vellumor
