// The command interpreter: runs, or passes over, the game's command scripts.
#pragma once

#include <cstdint>

namespace vellumor {

class Engine;

// Told of the script work that is carried out (never of what is passed over under DryRun): for
// the authors' tools, which count what their tests reach. Play has none.
class ScriptObserver {
 public:
  virtual ~ScriptObserver() = default;
  // A command begins at `position`, its first character (a block's "{").
  virtual void CommandRuns(int32_t position) = 0;
  // The condition whose "(" stands at `position` was evaluated.
  virtual void ConditionTaken(int32_t position, bool holds) = 0;
};

class Interpreter {
 public:
  // Blocks and I commands nest by recursion; deeper than this a game text would only run the
  // machine out of stack.
  static constexpr int kMaxNesting = 1000;

  explicit Interpreter(Engine& engine) : e(engine) {}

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

  ScriptObserver* observer = nullptr;

 private:
  // The I command: its condition, its command and the optional else word with a second command.
  void Conditional();
  // A command nested too deeply: reported once per script, and passed over a character at a
  // time, so that reading still comes to an end.
  void TooDeep();
  // The blanks and ";" behind a command, which belong to it.
  void SkipSeparators();

  int nesting_ = 0;
  bool nesting_reported_ = false;

  Engine& e;
};

}  // namespace vellumor
