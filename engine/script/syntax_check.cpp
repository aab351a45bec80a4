#include "engine/script/syntax_check.h"

#include "engine/engine.h"

namespace vellumor {

namespace {
constexpr const char* kPlace = "void CheckSyntax()";

bool IsPatternChar(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '.';
}
}  // namespace

bool SyntaxCheck::ShiftStop() {
  if (!e.services.ShiftHeld()) return false;
  // A bar that has begun but does not fill its line gets the line feed the screen does not give.
  if (ProgressDots > 0 && ProgressDots < e.services.Columns) e.services.PutChar('\n');
  e.interpreter.CheckingSyntax = 0;
  return true;
}

void SyntaxCheck::CheckSyntax() {
  Reader& r = e.reader;
  const Layout& l = e.layout;
  Interpreter& in = e.interpreter;
  r.TextPos = 0;
  in.CheckingSyntax = 1;
  ProgressDots = 0;

  for (;;) {
    if (ShiftStop()) return;
    const int32_t body = e.layout.FindSection("]");
    if (ShiftStop()) return;
    if (body == 0) break;
    ShowProgress();
    if (body == l.InfoPos || body == l.VariablesPos || body == l.EqualWordsPos ||
        body == l.FKeysPos) {
      continue;
    }
    ShowProgress();
    // [FIRSTDO] and [LASTDO] hold pattern lines only; every other section is a place.
    if (body != l.FirstDoPos && body != l.LastDoPos) {
      if (ShiftStop()) return;
      in.RunDry();
    }
    const Walk walk = CheckPatternLines();
    if (walk == Walk::kStopped) return;
    if (walk == Walk::kEnded) break;
  }

  if (ShiftStop()) return;
  r.TextPos = static_cast<int32_t>(r.TextLength);
  ShowProgress();
  in.CheckingSyntax = 0;
}

SyntaxCheck::Walk SyntaxCheck::CheckPatternLines() {
  Reader& r = e.reader;
  Interpreter& in = e.interpreter;
  uint8_t ch = r.GetNonBlank();
  if (ch == '[' || ch == kEndOfText) return Walk::kSectionDone;
  r.StepBack();
  for (;;) {
    if (ShiftStop()) return Walk::kStopped;
    ch = r.GetChar();
    if (ch == ':') {
      ShowProgress();
      if (ShiftStop()) return Walk::kStopped;
      in.ElseWarn = 1;
      in.RunDry();
      if (ShiftStop()) return Walk::kStopped;
      ShowProgress();
      ch = r.GetNonBlank();
      r.StepBack();
      if (ch == '[' || ch == kEndOfText) return Walk::kSectionDone;
      continue;
    }
    ShowProgress();
    ch = FoldCase(ch);
    if (ch == kEndOfText) {
      e.errors.ReportError(kPlace, "Unexpected end of file.", 0);
      return Walk::kEnded;
    }
    if (!IsPatternChar(ch)) e.errors.ReportError(kPlace, "Bad syntax.", 0);
  }
}

void SyntaxCheck::ShowProgress() {
  int32_t p = e.reader.TextPos;
  int32_t n = e.reader.GetTextLength();
  if (p > n) p = n;
  if (p == 0 && n == 0) p = 1;
  if (n == 0) n = 1;
  // Most calls come before the next dot is due: they return here, without a division.
  if (n == progress_length_ && e.services.Columns == progress_columns_ &&
      ProgressDots == progress_dots_ && p < next_dot_at_) {
    return;
  }
  DrawProgress(p, n);
}

void SyntaxCheck::DrawProgress(int32_t p, int32_t n) {
  const int32_t columns = e.services.Columns;
  // In 32 bits the product wraps for a file over 26 MB and the bar goes wrong; 64 bits give the
  // same share for every smaller file and a true one for any size.
  const int64_t target = static_cast<int64_t>(columns) * p / n;
  while (ProgressDots < target) {
    e.services.PutChar('.');
    ++ProgressDots;
  }
  // The first position whose share is a dot more: columns * p >= (dots + 1) * n.
  progress_length_ = n;
  progress_columns_ = columns;
  progress_dots_ = ProgressDots;
  next_dot_at_ = columns > 0
                     ? ((static_cast<int64_t>(ProgressDots) + 1) * n + columns - 1) / columns
                     : INT64_MAX;
}

}  // namespace vellumor
