// The play loop: describe, prompt, built-in commands, patterns; and the child programs.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "engine/state/autosave.h"
#include "engine/state/game_state.h"
#include "engine/state/undo_steps.h"

namespace vellumor {

class Engine;
class Matcher;

class PlayLoop {
 public:
  explicit PlayLoop(Engine& engine) : e(engine) {}

  // Runs until EXIT or the finale.
  void PlayGame();
  // Starts ExtExe with the one-letter argument and waits; then takes over the video state.
  void RunExternal(char letter);
  // The DOS built-in command.
  void DosShell();
  // Whether the command in the matcher's Cmd is one of the built-in commands; `undo_or_redo`
  // for UNDO and REDO, which a game's own pattern for them takes over.
  static bool IsBuiltIn(const Matcher& m, bool& undo_or_redo);

  // What UNDO takes back and REDO takes again.
  UndoSteps Steps;
  // Off: no state is taken at the prompts, so UNDO finds nothing and nothing is autosaved (for
  // a program that keeps states of its own, and for measuring what the steps cost).
  bool KeepSteps = true;

  // What happened in play, for programs that drive the engine (the JSON protocol, the library):
  // bits of PlayEvent collected until the program takes them.
  enum PlayEvent : uint32_t {
    kDied = 1,
    kRestarted = 2,
    kWon = 4,
    kLoaded = 8,
    kUndone = 16,
    kRedone = 32,
    kResumed = 64,
  };
  uint32_t Events = 0;
  // Commands entered at the prompt since the start.
  uint32_t Turn = 0;
  // Set while PlayGame runs; WonGame once the finale has begun.
  bool Playing = false;
  bool WonGame = false;

  // A state put in from outside (a program's "set state"), taken up when the front end throws
  // WaitInterrupted from a key wait: the game, the undo steps and the turn count.
  struct OutsideState {
    GameState state;
    std::deque<UndoSteps::Step> undo;
    std::deque<UndoSteps::Step> redo;
    uint32_t turn = 0;
  };
  std::optional<OutsideState> PendingState;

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
  // The loop itself, from the start, or from the description of a state taken up.
  void Play(bool taken_up);
  // Takes up PendingState.
  void TakeUpState();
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
