#include "engine/errors.h"

#include "engine/engine.h"

namespace vellumor {

void Errors::ReportError(const char* where, const char* what, uint16_t severity,
                         ReportCause cause) {
  // A report raised by a routine that the report itself calls (the reader, while counting
  // lines) is dropped.
  ++Reports;
  if (InError || Quiet) return;
  e.syntax.ProgressDots = 0;
  InError = 1;
  try {
    policy_->Report(e, where, what, severity, cause);
  } catch (const WaitInterrupted&) {
    // The wait for the answer was broken off (a program put another state in): the game goes
    // on, and later reports are shown.
    InError = 0;
    throw;
  }
  InError = 0;
}

void InteractiveReportPolicy::Report(Engine& e, const char* where, const char* what,
                                     uint16_t severity, ReportCause /*cause*/) {
  Services& sv = e.services;
  sv.Beep();
  sv.Print("\n%s:\n%s", where, what);
  if (e.reader.TextFile != -1)
    sv.Print("\nText line %ld.", static_cast<long>(e.errors.GetTextLine()));
  switch (severity) {
    case 0:
      sv.PutStr("\nProgram can continue.\nSelect Continue to go on.");
      break;
    case 1:
      sv.PutStr("\nProgram can't run.\nSelect Abort to terminate it.");
      break;
    default:
      sv.PutStr("\nFatal error.\nContinue may hang the machine!");
      break;
  }
  sv.PutStr("\n");
  for (;;) {
    sv.PutStr("\nAbort, Continue?");
    sv.FlushKeys();
    uint8_t key = sv.ReadKey(KeyWait::Choice);
    if (key == 0) {
      sv.ReadKey();
      sv.PutStr("\b ");
      continue;
    }
    key = FoldCase(key);
    if (key == 'A') e.pc.Terminate(1);
    if (key != 'C') continue;
    if (severity < 2) {
      sv.PutStr("\n");
      return;
    }
    sv.PutStr("\nDo you really want to continue? The system may crash!");
    for (;;) {
      uint8_t answer = sv.ReadKey(KeyWait::Choice);
      answer = FoldCase(answer);
      if (answer == 'Y') {
        sv.PutStr("\n");
        return;
      }
      if (answer == 'N') break;
      sv.PutStr("\nDo you really want to continue? The system may crash!");
    }
  }
}

int32_t Errors::GetTextLine() {
  Reader& r = e.reader;
  // Big games with many reports: the line feeds are known from the index of the file.
  if (int32_t line = 0; e.layout.Index.LineAt(r.TextPos, line)) return line;
  const uint8_t kept_last_char = r.LastChar;
  const int32_t kept_position = r.TextPos;
  r.TextPos = 0;
  int32_t count = 1;
  for (int32_t read = 0; read < kept_position; ++read) {
    const uint8_t byte = r.GetAbsChar();
    if (byte == kEndOfText) break;
    if (byte == 10) ++count;
  }
  r.TextPos = kept_position;
  r.LastChar = kept_last_char;
  return count;
}

}  // namespace vellumor
