#include "engine/play_loop.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace vellumor {

namespace {

enum class BuiltIn { None, Save, Load, Dir, Del, Exit, Restart, Dos, QuickSave };

bool BeginsWith(const Matcher& m, std::string_view word) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (FoldCase(m.Cmd[i]) != static_cast<uint8_t>(word[i])) return false;
  }
  return true;
}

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
  return BuiltIn::None;
}

}  // namespace

void PlayLoop::PlayGame() {
  Services& sv = e.services;
  Interpreter& in = e.interpreter;
  Reader& r = e.reader;
  enum class State { Restart, Describe, Check, Prompt, After, Finale };

  sv.ClearScreen();
  State state = State::Restart;
  // Whether the player has had the prompt since the last start: a start place whose description
  // ends the life at once, without a message to pause for, would restart for ever without a key.
  bool prompted = false;
  for (;;) {
    switch (state) {
      case State::Restart:
        e.places.ResetGame();
        prompted = false;
        state = State::Describe;
        break;

      case State::Describe:
        sv.ClearScreen();
        r.TextPos = e.places.PlacePos;
        sv.ResetPaging();
        in.MessageShown = 0;
        in.CommandInterpreter();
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
          PauseForMessage();
          state = State::Restart;
        }
        break;

      case State::Prompt: {
        prompted = true;
        sv.PutStr("\n");
        sv.CountLine();
        sv.PutStr("\n");
        e.editor.EditLine();
        sv.PutStr("\n\n\n");
        e.matcher.MakeCmd();
        e.matcher.EqualWords();
        sv.ResetPaging();
        in.MessageShown = 0;
        state = State::After;
        switch (Recognise(e.matcher)) {
          case BuiltIn::Save:
            e.saves.SaveGame();
            sv.Pause();
            break;
          case BuiltIn::Load:
            e.saves.LoadGame();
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
            state = State::Restart;
            break;
          case BuiltIn::Dos:
            DosShell();
            break;
          case BuiltIn::QuickSave:
            e.saves.QuickSave();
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
          state = State::Restart;
        } else if (in.Won) {
          state = State::Finale;
        } else {
          state = State::Describe;
        }
        break;

      case State::Finale:
        RunExternal('W');
        sv.RestoreVideoMode();
        sv.ClearScreen();
        e.loader.ShowInfo("EXITWIN=");
        return;
    }
  }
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
