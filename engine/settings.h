// SETUP.INI: which game text file to play and how to use the machine.
#pragma once

#include <array>
#include <cstdint>

namespace vellumor {

class Engine;

class Settings {
 public:
  explicit Settings(Engine& engine) : e(engine) {}

  void InitSetupIni();
  // Reads the next line of IniFile into Str (upper case, carriage return kept); a line that
  // begins with byte 26 means the end of the file.
  uint8_t* GetIniLine();
  // Applies one line (ending with its carriage return); may change it in place.
  void SetupLine(uint8_t* line);

  std::array<uint8_t, 64> TextFileName{};  // zero-terminated
  uint16_t CodePage = 437;
  uint16_t DetectCodePage = 0;
  uint16_t SoundOn = 0;
  uint16_t DebugOn = 0;
  int IniFile = -1;

 private:
  Engine& e;
};

}  // namespace vellumor
