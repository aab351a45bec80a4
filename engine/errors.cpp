#include "engine/errors.h"

#include "engine/engine.h"

namespace vellumor {

void Errors::ReportError(const char* where, const char* what, uint16_t severity) {
  // A report raised by a routine that the report itself calls (the reader, while counting
  // lines) is dropped.
  if (InError) return;
  e.syntax.ProgressDots = 0;
  InError = 1;
  policy_->Report(e, where, what, severity);
  InError = 0;
}

void InteractiveReportPolicy::Report(Engine& e, const char* where, const char* what,
                                     uint16_t severity) {
  Services& s = e.services;
  s.Beep();
  s.Print("\n%s:\n%s", where, what);
  if (e.reader.TextFile != -1)
    s.Print("\nText line %ld.", static_cast<long>(e.errors.GetTextLine()));
  switch (severity) {
    case 0:
      s.PutStr("\nProgram can continue.\nSelect Continue to go on.");
      break;
    case 1:
      s.PutStr("\nProgram can't run.\nSelect Abort to terminate it.");
      break;
    default:
      s.PutStr("\nFatal error.\nContinue may hang the machine!");
      break;
  }
  s.PutStr("\n");
  for (;;) {
    s.PutStr("\nAbort, Continue?");
    s.FlushKeys();
    uint8_t key = s.ReadKey(KeyWait::Choice);
    if (key == 0) {
      s.ReadKey();
      s.PutStr("\b ");
      continue;
    }
    key = FoldCase(key);
    if (key == 'A') e.pc.Terminate(1);
    if (key != 'C') continue;
    if (severity < 2) {
      s.PutStr("\n");
      return;
    }
    s.PutStr("\nDo you really want to continue? The system may crash!");
    for (;;) {
      uint8_t answer = s.ReadKey(KeyWait::Choice);
      answer = FoldCase(answer);
      if (answer == 'Y') {
        s.PutStr("\n");
        return;
      }
      if (answer == 'N') break;
      s.PutStr("\nDo you really want to continue? The system may crash!");
    }
  }
}

int32_t Errors::GetTextLine() {
  Reader& r = e.reader;
  const uint8_t kept_last_char = r.LastChar;
  const int32_t kept_position = r.TextPos;
  r.TextPos = 0;
  int32_t count = 1;
  for (int32_t read = 0; read < kept_position; ++read) {
    const uint8_t byte = r.GetAbsChar();
    if (byte == 26) break;
    if (byte == 10) ++count;
  }
  r.TextPos = kept_position;
  r.LastChar = kept_last_char;
  return count;
}

}  // namespace vellumor
