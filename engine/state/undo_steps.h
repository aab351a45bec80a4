// The steps that UNDO takes back and REDO takes again: each the state from before a command
// that changed the game, and that command as the player typed it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "engine/state/game_state.h"

namespace vellumor {

class UndoSteps {
 public:
  struct Step {
    GameState state;
    std::string command;  // the words of the command line, joined by single blanks
    size_t Footprint() const { return sizeof(Step) + state.Footprint() + command.capacity(); }
  };

  // At least this many steps are kept, as long as they fit kMostBytes; the oldest go first.
  static constexpr size_t kMostSteps = 1000;
  static constexpr size_t kMostBytes = 4u << 20;

  // A command changed the game: `before` is the state it began in. What REDO could take again
  // is gone.
  void Keep(GameState before, std::string command);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  size_t UndoCount() const { return undo_.size(); }
  size_t RedoCount() const { return redo_.size(); }
  // Takes the newest step back; `now` (the state it is taken back from) becomes the step that
  // REDO takes again. The state to return to.
  GameState Undo(GameState now);
  // The reverse of Undo.
  GameState Redo(GameState now);
  // The command of the step that Undo (Redo) would take next.
  const std::string& NextUndoCommand() const { return undo_.back().command; }
  const std::string& NextRedoCommand() const { return redo_.back().command; }
  void Clear();
  // A state that the steps dropped (the oldest, once there are enough), for its memory.
  GameState Spare() { return std::move(spare_); }

  const std::deque<Step>& UndoList() const { return undo_; }  // oldest first
  const std::deque<Step>& RedoList() const { return redo_; }  // the next REDO last
  // Puts back steps written to a file: oldest first, as the lists give them.
  void Put(std::deque<Step> undo, std::deque<Step> redo);
  // The memory the steps hold.
  size_t Footprint() const { return bytes_; }

 private:
  // The newest step of `from` goes back; `now` becomes the newest of `to`.
  GameState Move(std::deque<Step>& from, std::deque<Step>& to, GameState now);
  void Trim();

  std::deque<Step> undo_;
  std::deque<Step> redo_;
  size_t bytes_ = 0;
  GameState spare_;
};

}  // namespace vellumor
