// The syntax check for authors: every script, text, name and pattern of the game file.
#pragma once

#include <cstdint>

namespace vellumor {

class Engine;

class SyntaxCheck {
 public:
  explicit SyntaxCheck(Engine& engine) : e(engine) {}

  void CheckSyntax();
  // Brings the bar of dots up to date with TextPos.
  void ShowProgress();

  int32_t ProgressDots = 0;

 private:
  enum class Walk { kSectionDone, kEnded, kStopped };

  // The pattern lines of a section and their scripts.
  Walk CheckPatternLines();
  // True when a Shift key is held: the check ends here.
  bool ShiftStop();

  Engine& e;
};

}  // namespace vellumor
