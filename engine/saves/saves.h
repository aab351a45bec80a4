// Saved games: .TSG files in the current directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/strings.h"

namespace vellumor {

class Engine;
struct FindData;

// Deciphers the bytes of a .TSG file in place. Every saved game begins with "SAVE", so its first
// four bytes give the key back; a file written plain gives the key 0 and stays as it is.
void DecipherSaveText(uint8_t* bytes, size_t length);

// What LOAD reads of a save text before it looks at the game: where the place's name stands and
// the values behind it. A text that the engine cannot read so gets its fault.
struct SaveTextParts {
  enum class Fault {
    None,
    NoPlace,   // no place line, or one without its line end
    BadValue,  // a value other than 0 or 1
    CutShort,  // a value without its line end
  };
  Fault fault = Fault::None;
  size_t place_start = 0;  // the place's name: the bytes from place_start to place_end
  size_t place_end = 0;
  std::array<uint16_t, 255> values{};  // the first values, in the order of the file
  size_t value_count = 0;              // all the values, also those beyond `values`
  // Something other than blanks and control bytes stands behind the last line end: a cut where
  // the game has more variables than the text has values.
  bool last_line_open = false;
};
// `text` is the deciphered save text, without an end mark.
SaveTextParts ReadSaveTextParts(const uint8_t* text, size_t length);

class Saves {
 public:
  explicit Saves(Engine& engine) : e(engine) {}

  void SaveGame();
  // Set by a LOAD that took the saved game (for the play loop's record of what happened).
  uint16_t Loaded = 0;
  void LoadGame();
  void ListSaves();
  void DeleteSave();
  void QuickSave();
  // 1 when a .TSG file stores this save name (FoundName is that file, Str its text). Of several
  // files of one save name (a copy made by hand) the newest counts.
  uint16_t FindSave(const uint8_t* name, uint16_t length);
  // Reads FoundName into Str, deciphered, followed by byte 26.
  void ReadSaveFile();
  // The length of a save text for a save name of `name_length` bytes at a place whose name has
  // `place_length` bytes, with the variables of the game text.
  uint32_t SaveTextLength(uint16_t name_length, uint16_t place_length);
  // The end of every LOAD, and of every return to a state kept before: the game starts over
  // (ResetGame) and takes the place (a position behind a place's header) and the first `count`
  // values.
  void TakeState(int32_t place, const uint16_t* values, size_t count);

  // The longest save text that ReadSaveFile takes back: a file that fills Str counts as too long.
  static constexpr uint16_t kMostSaveText = Strings::kStrLimit - 1;

  std::array<uint8_t, 13> FoundName{};
  std::array<uint8_t, 255> LastSaveCmd{};
  uint16_t LastSaveLength = 0;

 private:
  void TakeFoundName(const FindData& found);
  // Puts the finished save text in place of the newest file of the save name, or under a new
  // file name; false when the file could not be written, with `why` in the host's words.
  bool WriteSaveFile(const uint8_t* name, uint16_t length, const std::vector<uint8_t>& text,
                     std::string& why);
  // Where the saved games are, when that is not the game's folder: a line on the screen.
  void NameSaveFolder();
  // Removes the scratch files of SAVEs whose engines have ended before finishing them.
  void RemoveLeftOverScratchFiles();
  // True when the text in Str stores this save name.
  bool TextHoldsName(const uint8_t* name, uint16_t length) const;
  // The variables' lines of the save text: appended to Str when `store`, counted in any case.
  uint32_t VariableLines(bool store);

  Engine& e;
};

}  // namespace vellumor
