// Saved games: .TSG files in the current directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vellumor {

class Engine;

// Deciphers the bytes of a .TSG file in place. Every saved game begins with "SAVE", so its first
// four bytes give the key back; a file written plain gives the key 0 and stays as it is.
void DecipherSaveText(uint8_t* bytes, size_t length);

class Saves {
 public:
  explicit Saves(Engine& e) : e(e) {}

  void SaveGame();
  void LoadGame();
  void ListSaves();
  void DeleteSave();
  void QuickSave();
  // 1 when a .TSG file stores this save name (FoundName is that file, Str its text).
  uint16_t FindSave(const uint8_t* name, uint16_t length);
  // Reads FoundName into Str, deciphered, followed by byte 26.
  void ReadSaveFile();

  std::array<uint8_t, 13> FoundName{};
  std::array<uint8_t, 255> LastSaveCmd{};
  uint16_t LastSaveLength = 0;

 private:
  Engine& e;
};

}  // namespace vellumor
