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
  // FKey stops with "Too long text." once a text has this many characters.
  static constexpr int16_t kFKeyTextLimit = 31;

  explicit Editor(Engine& engine) : e(engine) {}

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
  // Counts the changes of History: a state taken of the game keeps the history's bytes of the
  // state before while it stands (GameState::Take). Whoever writes History counts it here.
  uint32_t HistoryChanges = 0;
  uint16_t HistoryIndex = 16;
  uint16_t FKeyEnter = 0;
  uint16_t WordCount = 0;
  std::array<uint16_t, 256> WordStart{};
  std::array<uint16_t, 256> WordLen{};

 private:
  // Columns - 8: the editable and visible part of CmdLine.
  int16_t Width() const;
  bool LineIsBlank() const;
  // All blanks, CursorPos 0.
  void ClearLine();
  // Positions from Width() on become blanks.
  void BlankHiddenPart();
  // Prints the line from the first column and brings the screen cursor back to CursorPos.
  void Redraw();
  // Behind the last non-blank character, but never beyond the last position.
  int16_t EndPosition() const;
  // Handles the scan code of an extended key; true when the line is to be entered.
  bool HandleExtendedKey(uint8_t scan_code);
  void EnterLine();
  void StoreInHistory();
  void BuildWordList();

  Engine& e;
};

}  // namespace vellumor
