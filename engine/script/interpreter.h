// The command interpreter: runs, or passes over, the game's command scripts.
#pragma once

#include <cstdint>

namespace vellumor {

class Engine;

class Interpreter {
 public:
  explicit Interpreter(Engine& e) : e(e) {}

  // Reads one command (or block) at TextPos and carries it out, or passes over it under DryRun.
  void CommandInterpreter();
  // CommandInterpreter with DryRun set; GoOn and DryRun are put back afterwards.
  void RunDry();
  // The missing-else warning of the syntax check.
  void IfWarn();

  uint16_t DryRun = 0;
  uint16_t CheckingSyntax = 0;
  uint16_t GoOn = 0;
  uint16_t Dead = 0;
  uint16_t Won = 0;
  uint16_t MessageShown = 0;
  uint16_t ElseWarn = 0;

 private:
  // The I command: its condition, its command and the optional else word with a second command.
  void Conditional();

  Engine& e;
};

}  // namespace vellumor
