// The autosave: after every command that changed the game, its state and the undo steps go to
// the player's state folder (Pc::StateFolder), under the game's identity (its text file's name
// and integrity code), so that the next start of the same game goes on where the player left.
// Off where the host gives no state folder (the plain console and the JSON protocol unless
// asked for).
#pragma once

#include <cstdint>
#include <string>

#include "engine/state/game_state.h"
#include "engine/state/undo_steps.h"

namespace vellumor {

class Engine;

class Autosave {
 public:
  // What the start found.
  enum class Start {
    Afresh,    // no autosave (or a fresh start asked for): the game begins at its start
    Resumed,   // the state and the steps of the autosave are back
    SetAside,  // the autosave could not be used: renamed, the game begins at its start
  };

  explicit Autosave(Engine& engine) : e(engine) {}

  bool Enabled() const;
  // The file of this game in the state folder: "DEMO.TXT-A33E1DA4.autosave".
  std::string FileName() const;
  // At the start of play: takes the autosave back into the engine and `steps`, or sets a fresh
  // start's old autosave aside as the one backup (Fresh), or a damaged one under a name of its
  // own (SetAsideName says which).
  Start Resume(UndoSteps& steps);
  // Writes the state now and the steps; false when the file could not be written.
  bool Write(const GameState& now, const UndoSteps& steps);
  // The game is over (the finale): its autosave becomes the backup, and the next start begins
  // at the start.
  void End();

  // The bytes of an autosave, and back; Decode checks every state against the game.
  std::vector<uint8_t> Encode(const GameState& now, const UndoSteps& steps) const;
  bool Decode(const std::vector<uint8_t>& bytes, GameState& now, UndoSteps& steps);

  bool Fresh = false;        // --fresh: begin at the start, the autosave kept as the backup
  std::string SetAsideName;  // where Resume put a damaged autosave

 private:
  Engine& e;
  bool told_ = false;  // that an autosave could not be written
};

}  // namespace vellumor
