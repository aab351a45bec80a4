#include "engine/services.h"

#include <cstdarg>

#include "engine/engine.h"

namespace vellumor {

void Services::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  e.pc.VPrint(format, args);
  va_end(args);
}

void Services::PutChar(uint8_t byte) {
  e.pc.WriteByte(byte);
}

void Services::PutStr(std::string_view bytes) {
  e.pc.Write(bytes);
}

void Services::PutRepeated(uint8_t byte, int count) {
  for (int i = 0; i < count; ++i) PutChar(byte);
}

void Services::BeginTrace() {
  e.pc.MarkText(TextMark::TraceBegin);
}

void Services::EndTrace() {
  e.pc.MarkText(TextMark::TraceEnd);
}

uint8_t Services::ReadKey(KeyWait wait) {
  const uint8_t code = e.pc.ReadCharWithEcho(wait);
  if (code != 0) Click();
  return code;
}

void Services::FlushKeys() {
  PokeWord(Pc::kBiosSegment, Pc::kKeyboardHead, PeekWord(Pc::kBiosSegment, Pc::kKeyboardTail));
}

uint16_t Services::ShiftHeld() {
  return PeekByte(Pc::kBiosSegment, Pc::kKeyboardFlags) & 3;
}

void Services::Tone(int hz, int duration_ms) {
  if (!e.settings.SoundOn) return;
  e.pc.Tone(hz, duration_ms);
}

void Services::Click() {
  Tone(500, 1);
}

void Services::Beep() {
  Tone(200, 15);
}

void Services::Sweep() {
  if (!e.settings.SoundOn) return;
  for (int hz = 800; hz > 300; hz -= 4) e.pc.Tone(hz, 1);
}

void Services::ClearScreen() {
  for (int i = 0; i < Rows + 1; ++i) PutChar('\n');
}

void Services::InitVideo() {
  Columns = e.pc.GetVideoColumns();
  VideoMode = e.pc.GetVideoMode();
  Rows = static_cast<uint16_t>(PeekByte(Pc::kBiosSegment, Pc::kScreenRowsMinusOne) + 1);
  if (Columns < 40 || Columns > 192) {
    e.errors.ReportError("void InitVideo()", "Program can't run in this video mode.", 2);
  }
}

void Services::SetVideoMode(uint16_t mode) {
  if (mode == VideoMode) return;
  e.pc.SetVideoMode(mode);
  InitVideo();
}

void Services::RestoreVideoMode() {
  SetVideoMode(StartVideoMode);
}

uint16_t Services::QueryCodePage() {
  const auto code_page = e.pc.GetActiveCodePage();
  if (!code_page) return 437;
  return (*code_page == 852 || *code_page == 867) ? *code_page : 437;
}

void Services::ResetPaging() {
  LinesLeft = static_cast<int16_t>(Rows - 1);
}

void Services::WaitAnyKey(KeyWait wait) {
  if (ReadKey(wait) == 0) {
    PutStr("\b \b");
    ReadKey();
  }
  PutStr("\b \b");
}

void Services::CountLine() {
  const int16_t taken = LinesLeft;
  LinesLeft = static_cast<int16_t>(LinesLeft - 1);
  if (taken != 0) return;
  Print("%c\b", 25);
  WaitAnyKey(KeyWait::More);
  LinesLeft = static_cast<int16_t>(Rows - 5);
}

void Services::Pause() {
  if (!e.interpreter.DryRun) {
    PutStr(".\b");
    WaitAnyKey(KeyWait::Pause);
    LinesLeft = static_cast<int16_t>(Rows - 1);
  }
  e.interpreter.MessageShown = 0;
}

uint16_t Services::PeekWord(uint16_t segment, uint16_t offset) {
  return e.pc.PeekWord(segment, offset);
}

void Services::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  e.pc.PokeWord(segment, offset, value);
}

uint8_t Services::PeekByte(uint16_t segment, uint16_t offset) {
  return e.pc.PeekByte(segment, offset);
}

}  // namespace vellumor
