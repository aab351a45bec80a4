// The play loop: describe, prompt, built-in commands, patterns; and the child programs.
#pragma once

#include <cstdint>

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

 private:
  void PauseForMessage();
  void TakeOverScreen();

  Engine& e;
};

}  // namespace vellumor
