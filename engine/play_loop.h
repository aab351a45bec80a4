// The play loop: describe, prompt, built-in commands, patterns; and the child programs.
#pragma once

#include <cstdint>
#include <string>

#include "engine/state/autosave.h"
#include "engine/state/game_state.h"
#include "engine/state/undo_steps.h"

namespace vellumor {

class Engine;

class PlayLoop {
 public:
  explicit PlayLoop(Engine& engine) : e(engine) {}

  // Runs until EXIT or the finale.
  void PlayGame();
  // Starts ExtExe with the one-letter argument and waits; then takes over the video state.
  void RunExternal(char letter);
  // The DOS built-in command.
  void DosShell();

  // What UNDO takes back and REDO takes again.
  UndoSteps Steps;
  // Off: no state is taken at the prompts, so UNDO finds nothing and nothing is autosaved (for
  // a program that keeps states of its own, and for measuring what the steps cost).
  bool KeepSteps = true;

 private:
  void PauseForMessage();
  void TakeOverScreen();
  // At every prompt: the state now, and the step of the command before when it changed the game.
  void KeepStep();
  // UNDO or REDO `count` steps, when the game has no pattern of its own for the command.
  void UndoOrRedo(bool undo, uint16_t count);
  // Whether FIRSTDO, the place or LASTDO has a pattern equal to the whole command, and if so,
  // the answer of the game.
  bool GameAnswersItself();
  // The line above the first place: resumed, or the autosave set aside.
  void SayHowItStarted(Autosave::Start start);

  GameState at_prompt_;           // the state at the last prompt
  uint32_t history_changes_ = 0;  // Editor::HistoryChanges when at_prompt_ was taken
  std::string command_;           // the last command as typed (its words joined)
  bool command_pending_ = false;  // a command ran since the last prompt
  bool step_forced_ = false;      // and it counts as a step (RESTART, a death) whatever it changed
  bool state_moved_ = false;      // UNDO or REDO went to another state: the autosave follows

  Engine& e;
};

}  // namespace vellumor
