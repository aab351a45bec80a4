// Texts of the game file: markup, accents, conditional passages, and the word-wrapping printer.
#pragma once

#include <cstdint>

namespace vellumor {

class Engine;

class Texts {
 public:
  explicit Texts(Engine& engine) : e(engine) {}

  // Reads the text at TextPos and appends it, end mark 26 included, to Str.
  void ReadText();
  // Appends to Str, except a blank while Str is empty.
  void AddTextChar(uint8_t c);
  // Prints Str up to its end mark, word-wrapped to Columns.
  void PrintText();
  // ClearStr, ReadText, and PrintText unless DryRun is set.
  void ShowText();

 private:
  // Passes over the passage of a condition that does not hold, counting parentheses only.
  void SkipPassage();

  Engine& e;
};

}  // namespace vellumor
