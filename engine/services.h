// Screen, keyboard and sound services, and the output routines everything prints through.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/front_end.h"

namespace vellumor {

class Engine;

class Services {
 public:
  explicit Services(Engine& engine) : e(engine) {}

  // Output through the standard output.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void PutChar(uint8_t byte);
  void PutStr(std::string_view bytes);
  // Prints `byte` `count` times.
  void PutRepeated(uint8_t byte, int count);
  // Around the start-up's progress trace (step names, their detail lines, rulers), which front
  // ends that say the screen in words may leave out. Each part begins and ends on a fresh row.
  void BeginTrace();
  void EndTrace();

  // `wait` says what the key is for, for front ends that say each wait in words.
  uint8_t ReadKey(KeyWait wait = KeyWait::Key);
  void FlushKeys();
  uint16_t ShiftHeld();
  void Click();
  void Beep();
  void Sweep();
  void ClearScreen();
  void InitVideo();
  void SetVideoMode(uint16_t mode);
  void RestoreVideoMode();
  uint16_t QueryCodePage();
  void ResetPaging();
  void CountLine();
  void Pause();
  uint16_t PeekWord(uint16_t segment, uint16_t offset);
  void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);
  uint8_t PeekByte(uint16_t segment, uint16_t offset);

  uint16_t Columns = 80;
  uint16_t Rows = 25;
  uint16_t VideoMode = 3;
  uint16_t StartVideoMode = 3;
  int16_t LinesLeft = 24;  // as after ResetPaging: the first lines at start-up never stop

 private:
  void Tone(int hz, int duration_ms);
  // Waits for one key press, an extended key counting as one; erases its echo.
  void WaitAnyKey(KeyWait wait);

  Engine& e;
};

}  // namespace vellumor
