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
  // The dots of the bar up to the share p / n of the line; notes where the next one is due.
  [[gnu::noinline]] void DrawProgress(int32_t p, int32_t n);

  Engine& e;
  // Where the next dot of the bar is due, for the length, width and dots it was worked out for:
  // most calls come before it and need no division.
  int32_t progress_length_ = -1;
  int32_t progress_columns_ = -1;
  int32_t progress_dots_ = -1;
  int64_t next_dot_at_ = 0;
};

}  // namespace vellumor
