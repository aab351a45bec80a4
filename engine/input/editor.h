// The command line editor with its history and function keys.
#pragma once

#include <array>
#include <cstdint>

namespace vellumor {

class Engine;

class Editor {
 public:
  static constexpr int kLineLength = 255;
  static constexpr int kHistoryLines = 16;

  explicit Editor(Engine& e) : e(e) {}

  // Reads one line from the player; leaves the word list of the entered line.
  void EditLine();
  // 16: a line of blanks; else a copy of that History line. Then the hidden part is blanked.
  void LoadHistoryLine(uint16_t index);
  // Puts the text of function key n (1 to 12) on the line; sets FKeyEnter for a "!" text.
  void FKey(uint16_t n);
  // Every History line free (all zero bytes).
  void ClearHistory();

  std::array<uint8_t, kLineLength> CmdLine{};
  int16_t CursorPos = 0;
  std::array<std::array<uint8_t, kLineLength>, kHistoryLines> History{};
  uint16_t HistoryIndex = 16;
  uint16_t FKeyEnter = 0;
  uint16_t WordCount = 0;
  std::array<uint16_t, 256> WordStart{};
  std::array<uint16_t, 256> WordLen{};

 private:
  Engine& e;
};

}  // namespace vellumor
