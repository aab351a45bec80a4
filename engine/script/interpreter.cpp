#include "engine/script/interpreter.h"

#include "engine/engine.h"

namespace vellumor {

namespace {
constexpr const char* kPlace = "void CommandInterpreter()";

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

void Interpreter::CommandInterpreter() {
  if (nesting_ >= kMaxNesting) {
    TooDeep();
    return;
  }
  struct Nested {
    Interpreter& in;
    explicit Nested(Interpreter& i) : in(i) { ++in.nesting_; }
    ~Nested() {
      if (--in.nesting_ == 0) in.nesting_reported_ = false;
    }
  } nested{*this};

  Reader& r = e.reader;
  GoOn = 0;
  uint8_t ch = r.GetNonBlank();
  if (observer != nullptr && DryRun == 0) observer->CommandRuns(r.TextPos - 1);
  if (ch == '{') {
    if (CheckingSyntax || !DryRun) {
      ElseWarn = 0;
      for (;;) {
        ch = r.GetNonBlank();
        if (ch == '}' || ch == kEndOfText) break;
        r.StepBack();
        CommandInterpreter();
      }
    } else {
      // Passing over a block while playing: texts hold no braces, so counting them finds its end
      // without reading the commands.
      int depth = 1;
      while (depth > 0) {
        ch = r.GetChar();
        if (ch == '{') {
          ++depth;
        } else if (ch == '}') {
          --depth;
        } else if (ch == '[') {
          e.errors.ReportError(kPlace, "Unexpected end of part.", 0);
          break;
        } else if (ch == kEndOfText) {
          e.errors.ReportError(kPlace, "Unexpected end of file.", 0);
          break;
        }
      }
    }
  } else {
    r.StepBack();
    const uint8_t command = FoldCase(r.GetNonBlank());
    if (command == '[') e.errors.ReportError(kPlace, "Unexpected end of part.", 0);
    if (command == kEndOfText) e.errors.ReportError(kPlace, "Unexpected end of file.", 0);
    // The command word: its first letter selects the command, so M, MSG and MESSAGE are one.
    do {
      ch = r.GetChar();
    } while (IsLetter(ch));
    if (ch != ' ') r.StepBack();
    switch (command) {
      case ';':
        break;
      case 'C':
        if (!DryRun) GoOn = 1;
        break;
      case 'D':
        if (!DryRun) Dead = 1;
        break;
      case 'G':
        e.places.GoTo();
        break;
      case 'I':
        Conditional();
        break;
      case 'L':
        e.variables.Let();
        break;
      case 'M':
        e.texts.ShowText();
        if (!DryRun) MessageShown = 1;
        break;
      case 'P':
        e.services.Pause();
        break;
      case 'W':
        if (!DryRun) Won = 1;
        break;
      default:
        e.errors.ReportError(kPlace, "Bad command.", 0);
        break;
    }
  }
  SkipSeparators();
}

void Interpreter::SkipSeparators() {
  Reader& r = e.reader;
  uint8_t ch = 0;
  do {
    ch = r.GetChar();
  } while (ch == ' ' || ch == ';');
  r.StepBack();
  ElseWarn = 0;
}

void Interpreter::TooDeep() {
  GoOn = 0;
  if (!nesting_reported_) e.errors.ReportError(kPlace, "Too deep nesting.", 0);
  nesting_reported_ = true;
  e.reader.GetNonBlank();
  SkipSeparators();
}

void Interpreter::Conditional() {
  Reader& r = e.reader;
  const uint8_t holds = e.variables.Evaluate();
  const uint16_t kept_else_warn = ElseWarn;
  if (holds) {
    CommandInterpreter();
  } else {
    RunDry();
  }
  const uint8_t ch = FoldCase(r.GetNonBlank());
  if (ch == 'E') {
    uint8_t next = 0;
    do {
      next = r.GetChar();
    } while (IsLetter(next));
    r.StepBack();
    if (holds) {
      RunDry();
    } else {
      CommandInterpreter();
    }
    return;
  }
  r.StepBack();
  ElseWarn = kept_else_warn;
  IfWarn();
}

void Interpreter::RunDry() {
  const uint16_t kept_go_on = GoOn;
  const uint16_t kept_dry_run = DryRun;
  DryRun = 1;
  CommandInterpreter();
  GoOn = kept_go_on;
  DryRun = kept_dry_run;
}

void Interpreter::IfWarn() {
  if (!ElseWarn) return;
  // Back onto the end of the I command, so that the report names the line on which it ends.
  e.reader.StepBack();
  e.errors.ReportError("void IfWarn()", "WARNING: Missing else.", 0);
  e.reader.GetChar();
}

}  // namespace vellumor
