#include "engine/play_loop.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace vellumor {

namespace {

enum class BuiltIn { None, Save, Load, Dir, Del, Exit, Restart, Dos, QuickSave, Undo, Redo };

bool BeginsWith(const Matcher& m, std::string_view word) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (FoldCase(m.Cmd[i]) != static_cast<uint8_t>(word[i])) return false;
  }
  return true;
}

uint16_t StepCount(const Matcher& m);

// The built-in commands, tested in this order on the command after its synonyms were applied;
// the first that holds wins. A word too many or a missing name leaves the command to the game.
BuiltIn Recognise(const Matcher& m) {
  const uint16_t n = m.CmdLength;
  if (BeginsWith(m, "SAVE ") && n > 6) return BuiltIn::Save;
  if (BeginsWith(m, "LOAD ") && n > 6) return BuiltIn::Load;
  if (BeginsWith(m, "DIR") && n == 4) return BuiltIn::Dir;
  if (BeginsWith(m, "DEL ") && n > 5) return BuiltIn::Del;
  if (BeginsWith(m, "EXIT") && n == 5) return BuiltIn::Exit;
  if (BeginsWith(m, "RESTART") && n == 8) return BuiltIn::Restart;
  if (BeginsWith(m, "DOS") && n == 4) return BuiltIn::Dos;
  if (BeginsWith(m, "QUICKSAVE") && n == 10) return BuiltIn::QuickSave;
  if (BeginsWith(m, "UNDO") && (n == 5 || StepCount(m) != 0)) return BuiltIn::Undo;
  if (BeginsWith(m, "REDO") && (n == 5 || StepCount(m) != 0)) return BuiltIn::Redo;
  return BuiltIn::None;
}

// The n of "UNDO n" or "REDO n": a number from 1 to 9999 behind the word and a blank; 0 for
// anything else.
uint16_t StepCount(const Matcher& m) {
  const uint16_t n = m.CmdLength;
  if (n == 5) return 1;
  if (n < 7 || n > 10 || m.Cmd[4] != ' ' || m.Cmd[5] == '0') return 0;
  uint16_t count = 0;
  for (uint16_t i = 5; i + 1 < n; ++i) {
    const uint8_t c = m.Cmd[i];
    if (c < '0' || c > '9') return 0;
    count = static_cast<uint16_t>(count * 10 + (c - '0'));
  }
  return count;
}

}  // namespace

bool PlayLoop::IsBuiltIn(const Matcher& m, bool& undo_or_redo) {
  const BuiltIn built_in = Recognise(m);
  undo_or_redo = built_in == BuiltIn::Undo || built_in == BuiltIn::Redo;
  return built_in != BuiltIn::None;
}

void PlayLoop::PlayGame() {
  Playing = true;
  bool taken_up = false;
  for (;;) {
    try {
      Play(taken_up);
      Playing = false;
      return;
    } catch (const WaitInterrupted&) {
      // A program put another state in while the game waited for a key.
      if (!PendingState) throw;
      TakeUpState();
      taken_up = true;
    }
  }
}

void PlayLoop::Play(bool taken_up) {
  Services& sv = e.services;
  Interpreter& in = e.interpreter;
  Reader& r = e.reader;
  enum class State { Restart, Describe, Check, Prompt, After, Finale };

  if (!taken_up) sv.ClearScreen();
  // A state taken up is described at once, as after LOAD.
  State state = taken_up ? State::Describe : State::Restart;
  // Whether the player has had the prompt since the last start: a start place whose description
  // ends the life at once, without a message to pause for, would restart for ever without a key.
  bool prompted = taken_up;
  // The autosave is looked at once, at the first start; its line stands above the first place.
  bool first_start = !taken_up;
  Autosave::Start resumed = Autosave::Start::Afresh;
  for (;;) {
    switch (state) {
      case State::Restart:
        if (!first_start) e.pc.MarkText(TextMark::Restart);
        e.places.ResetGame();
        if (first_start) {
          first_start = false;
          resumed = e.autosave.Resume(Steps);
          if (resumed == Autosave::Start::Resumed) Events |= kResumed;
        }
        prompted = false;
        state = State::Describe;
        break;

      case State::Describe:
        sv.ClearScreen();
        if (resumed != Autosave::Start::Afresh) {
          SayHowItStarted(resumed);
          resumed = Autosave::Start::Afresh;
        }
        r.TextPos = e.places.PlacePos;
        sv.ResetPaging();
        in.MessageShown = 0;
        e.pc.MarkText(TextMark::DescriptionBegin, e.places.PlacePos);
        in.CommandInterpreter();
        e.pc.MarkText(TextMark::DescriptionEnd);
        state = State::Check;
        break;

      case State::Check:
        // After a description Won comes first; after a command (below) Dead does.
        state = State::Prompt;
        if (in.Won) {
          PauseForMessage();
          state = State::Finale;
        } else if (in.Dead) {
          if (!prompted && !in.MessageShown) {
            e.errors.ReportError("void PlayGame()", "Player dies at start position.", 1);
          }
          Events |= kDied | kRestarted;
          PauseForMessage();
          // A death in the description of the place a command led to is that command's.
          if (command_pending_) step_forced_ = true;
          state = State::Restart;
        }
        break;

      case State::Prompt: {
        prompted = true;
        KeepStep();
        sv.PutStr("\n");
        sv.CountLine();
        sv.PutStr("\n");
        e.editor.EditLine();
        ++Turn;
        sv.PutStr("\n\n\n");
        e.matcher.MakeCmd();
        command_.assign(reinterpret_cast<const char*>(e.matcher.Cmd.data()),
                        e.matcher.CmdLength - 1u);
        e.matcher.EqualWords();
        sv.ResetPaging();
        in.MessageShown = 0;
        state = State::After;
        command_pending_ = true;
        const BuiltIn built_in = Recognise(e.matcher);
        switch (built_in) {
          case BuiltIn::Save:
            e.saves.SaveGame();
            sv.Pause();
            break;
          case BuiltIn::Load:
            e.saves.Loaded = 0;
            e.saves.LoadGame();
            if (e.saves.Loaded) Events |= kLoaded;
            sv.Pause();
            break;
          case BuiltIn::Dir:
            // The list stays on the screen and the prompt follows it: no new description.
            sv.ClearScreen();
            e.saves.ListSaves();
            state = State::Check;
            break;
          case BuiltIn::Del:
            e.saves.DeleteSave();
            sv.Pause();
            break;
          case BuiltIn::Exit:
            sv.RestoreVideoMode();
            sv.ClearScreen();
            e.loader.ShowInfo("EXIT=");
            return;
          case BuiltIn::Restart:
            Events |= kRestarted;
            step_forced_ = true;
            state = State::Restart;
            break;
          case BuiltIn::Dos:
            DosShell();
            break;
          case BuiltIn::QuickSave:
            e.saves.QuickSave();
            sv.Pause();
            break;
          case BuiltIn::Undo:
          case BuiltIn::Redo:
            if (GameAnswersItself()) break;
            UndoOrRedo(built_in == BuiltIn::Undo, StepCount(e.matcher));
            sv.Pause();
            break;
          case BuiltIn::None: {
            // FIRSTDO, then the place's own patterns (where its description left off), then
            // LASTDO, each only while the one before left the command unhandled.
            const int32_t place_patterns = r.TextPos;
            r.TextPos = e.layout.FirstDoPos;
            if (e.matcher.CompCmd() != 0) {
              r.TextPos = place_patterns;
              if (e.matcher.CompCmd() != 0) {
                r.TextPos = e.layout.LastDoPos;
                e.matcher.CompCmd();
              }
            }
            break;
          }
        }
        break;
      }

      case State::After:
        PauseForMessage();
        if (in.Dead) {
          Events |= kDied | kRestarted;
          if (command_pending_) step_forced_ = true;
          state = State::Restart;
        } else if (in.Won) {
          state = State::Finale;
        } else {
          state = State::Describe;
        }
        break;

      case State::Finale:
        Events |= kWon;
        WonGame = true;
        e.autosave.End();
        RunExternal('W');
        sv.RestoreVideoMode();
        sv.ClearScreen();
        e.loader.ShowInfo("EXITWIN=");
        return;
    }
  }
}

void PlayLoop::TakeUpState() {
  Interpreter& in = e.interpreter;
  OutsideState outside = std::move(*PendingState);
  PendingState.reset();
  outside.state.Restore(e);
  Steps.Put(std::move(outside.undo), std::move(outside.redo));
  Turn = outside.turn;
  in.Dead = 0;
  in.Won = 0;
  in.MessageShown = 0;
  WonGame = false;
  at_prompt_ = std::move(outside.state);
  command_pending_ = false;
  step_forced_ = false;
  state_moved_ = true;
}

void PlayLoop::KeepStep() {
  if (!KeepSteps) return;
  const bool same_history = !at_prompt_.Empty() && history_changes_ == e.editor.HistoryChanges;
  GameState now = GameState::Take(e, Steps.Spare(), same_history ? &at_prompt_ : nullptr);
  history_changes_ = e.editor.HistoryChanges;
  bool changed = state_moved_;
  if (command_pending_ && (step_forced_ || !now.SamePlay(at_prompt_))) {
    Steps.Keep(std::move(at_prompt_), command_);
    changed = true;
  }
  command_pending_ = false;
  step_forced_ = false;
  state_moved_ = false;
  at_prompt_ = std::move(now);
  // Written before the prompt: a program killed while the player types, or while the next
  // command runs, resumes here.
  if (changed) e.autosave.Write(at_prompt_, Steps);
}

void PlayLoop::SayHowItStarted(Autosave::Start start) {
  if (start == Autosave::Start::Resumed) {
    e.loader.ShowInfoOr("RESUMED=", "Resumed where you left off. Type RESTART to begin again.\n");
    e.pc.StateMoved("Resumed from the autosave " + e.autosave.FileName() + ".");
    return;
  }
  const std::string& aside = e.autosave.SetAsideName;
  e.services.PutStr(aside.empty()
                        ? "The autosave could not be read; the game begins at its start.\n"
                        : "The autosave could not be read and is kept as " + aside +
                              "; the game begins at its start.\n");
}

bool PlayLoop::GameAnswersItself() {
  Reader& r = e.reader;
  Matcher& m = e.matcher;
  const int32_t place_patterns = r.TextPos;
  m.WholePatternsOnly = 1;
  r.TextPos = e.layout.FirstDoPos;
  bool answered = m.CompCmd() == 0;
  if (!answered) {
    r.TextPos = place_patterns;
    answered = m.CompCmd() == 0;
  }
  if (!answered) {
    r.TextPos = e.layout.LastDoPos;
    answered = m.CompCmd() == 0;
  }
  m.WholePatternsOnly = 0;
  return answered;
}

void PlayLoop::UndoOrRedo(bool undo, uint16_t count) {
  Services& sv = e.services;
  // The command itself changes nothing that a later UNDO would take back.
  command_pending_ = false;
  if (undo ? !Steps.CanUndo() : !Steps.CanRedo()) {
    sv.Beep();
    if (undo) {
      e.loader.ShowInfoOr("UNDOMISS=", "There is nothing to undo.\n");
    } else {
      e.loader.ShowInfoOr("REDOMISS=", "There is nothing to redo.\n");
    }
    return;
  }
  // The state at this prompt is where a REDO (an UNDO) comes back to.
  GameState state = std::move(at_prompt_);
  std::string last;
  uint16_t done = 0;
  for (; done < count && (undo ? Steps.CanUndo() : Steps.CanRedo()); ++done) {
    last = undo ? Steps.NextUndoCommand() : Steps.NextRedoCommand();
    state = undo ? Steps.Undo(std::move(state)) : Steps.Redo(std::move(state));
  }
  state.Restore(e);
  at_prompt_ = std::move(state);
  state_moved_ = true;
  Events |= undo ? kUndone : kRedone;
  const std::string steps =
      done > 1 ? std::to_string(done) + " commands" : std::string("a command");
  e.pc.StateMoved(undo ? "UNDO: " + steps + " taken back, to before " + last + "."
                       : "REDO: " + steps + " taken again, up to " + last + ".");
  std::string said = undo ? "Undone: " : "Redone: ";
  if (done > 1)
    said += std::to_string(done) + (undo ? " commands, back to before " : " commands, up to ");
  said += last + ".\n";
  e.loader.ShowInfoOr(undo ? "UNDOOK=" : "REDOOK=", said);
}

// A message stays readable until a key is pressed, before the screen is cleared.
void PlayLoop::PauseForMessage() {
  Interpreter& in = e.interpreter;
  if (!in.MessageShown) return;
  in.MessageShown = 0;
  e.services.Pause();
}

void PlayLoop::RunExternal(char letter) {
  Services& sv = e.services;
  const auto& exe = e.loader.ExtExe;
  const std::string name(reinterpret_cast<const char*>(exe.data()),
                         strnlen(reinterpret_cast<const char*>(exe.data()), exe.size()));
  if (!name.empty() && !e.pc.Exec(name, {std::string(1, letter)})) {
    sv.Print("Error executing %s.\n", name.c_str());
    // The screen keeps the game's own words; the player is told on the side what is missing.
    e.pc.WriteError("vellumor: " + e.pc.ExecFailure() +
                    " (EXTEXE= in the game text names the program of the title and the finale: "
                    "put it there, correct the name, or play with --no-effects)\n");
    sv.Pause();
  }
  TakeOverScreen();
}

void PlayLoop::DosShell() {
  Services& sv = e.services;
  sv.ClearScreen();
  e.loader.ShowInfo("DOSMSG=");
  if (!e.pc.ExecCommandInterpreter()) {
    if (!e.pc.ExecFailure().empty()) e.pc.WriteError("vellumor: " + e.pc.ExecFailure() + "\n");
    sv.ClearScreen();
    sv.Beep();
    e.loader.ShowInfo("DOSBAD=");
    sv.Pause();
  }
  TakeOverScreen();
}

// A child may have changed the video mode and the code page; the engine takes over what it left.
void PlayLoop::TakeOverScreen() {
  Services& sv = e.services;
  if (e.settings.DetectCodePage) {
    e.settings.CodePage = sv.QueryCodePage();
    e.pc.SetDisplayCodePage(e.settings.CodePage);
  }
  sv.InitVideo();
  sv.ClearScreen();
}

}  // namespace vellumor
