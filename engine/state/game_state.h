// The game's state as a value: what LOAD puts back (the place and every variable), the save name
// that QUICKSAVE would use, and the command line's history. UNDO and REDO, the autosave and the
// resume keep their states in this one form; none of them looks at the engine's state otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vellumor {

class Engine;

class GameState {
 public:
  GameState() = default;

  // The engine's state now. Cheap: a few hundred bytes copied, no file, no screen.
  // `reuse` gives its memory to the new state (a state that is dropped anyway). `same_history`,
  // a state taken while the history was as it is now (Editor::HistoryChanges tells), gives its
  // history's bytes, so that the lines need not be read again.
  static GameState Take(const Engine& e, GameState reuse = GameState(),
                        const GameState* same_history = nullptr);
  // Puts the state back by the end of LOAD (the game starts over and takes the place and the
  // values), then the QUICKSAVE name and the history. The state must come from this game text:
  // Take gives one, and Decode checks one against the engine.
  void Restore(Engine& e) const;

  // The place and the variables are equal: a command that leaves them so changed nothing that
  // UNDO would take back.
  bool SamePlay(const GameState& other) const;
  bool Empty() const { return bytes_.empty(); }
  int32_t Place() const;

  // The state as bytes, for a file; Decode takes them back, or refuses bytes that are damaged or
  // do not fit the game text the engine holds (a place that is none, a value other than 0 or 1,
  // more variables than the game has).
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // `sound_places`, when given, holds places found sound before (the game text does not change
  // under an engine): they are not looked up in the text again, and new ones are added.
  static bool Decode(Engine& e, const uint8_t* bytes, size_t length, GameState& state,
                     std::unordered_set<int32_t>* sound_places = nullptr);
  // The memory the state holds.
  size_t Footprint() const { return sizeof(*this) + bytes_.capacity(); }

 private:
  // The place (4 bytes, least significant first), the number of variables and their values one
  // bit each, the length of the QUICKSAVE command and its bytes, then each history line as its
  // kind (0 free, 1 filled) and, for a filled line, its length without the trailing blanks and
  // those bytes.
  std::vector<uint8_t> bytes_;
};

}  // namespace vellumor
