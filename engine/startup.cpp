/*
 * Runs the game from the banner through setup and play to closing the text file, naming its main
 * steps through TraceStep. The settings come first because they supply the name of the text file
 * and the DebugOn switch that decides whether the syntax check runs.
 */
#include "engine/startup.h"

#include <cstring>

#include "engine/engine.h"

namespace vellumor {

namespace {

// The name of the hidden entry, each byte lowered by 2 so that it does not stand in the program
// as text: "VELLUMOR.OK".
constexpr uint8_t kHiddenEntry[11] = {'V' - 2, 'E' - 2, 'L' - 2, 'L' - 2, 'U' - 2, 'M' - 2,
                                      'O' - 2, 'R' - 2, '.' - 2, 'O' - 2, 'K' - 2};
constexpr const char* kHiddenWord = "BRAVO";

}  // namespace

int Startup::Main() {
  Services& sv = e.services;
  sv.PutStr("\n\nVellumor v1.2\n");
  sv.PutStr("A text adventure engine for the PC, remade by the Vellumor team");
  // Must be set before the first TraceStep, which reads it.
  Today = e.pc.GetDate();

  TraceStep("InitSetupIni()");
  e.settings.InitSetupIni();

  TraceStep("InitText()");
  e.loader.InitText();

  TraceStep("CheckIntegrity()");
  e.integrity.CheckIntegrity();
  // A mismatch only warns and waits for a key; the game then starts as usual. The rulers count as
  // trace but the warning does not, so front ends that leave out the trace still give it.
  if (e.integrity.StoredCode != e.integrity.ComputedCode) {
    sv.BeginTrace();
    sv.PutRepeated('=', sv.Columns);
    sv.EndTrace();
    sv.PutStr(
        "WARNING: This game has been modified.\nYou can play modified games shorter than 20kB.\n");
    sv.BeginTrace();
    sv.PutRepeated('=', sv.Columns);
    sv.EndTrace();
    sv.Pause();
  }

  TraceStep("ResetGame()");
  e.places.ResetGame();

  if (e.settings.DebugOn) {
    TraceStep("CheckSyntax()");
    e.syntax.CheckSyntax();
  }

  e.play.RunExternal('I');

  TraceStep("PlayGame()");
  e.play.PlayGame();

  Done();
  return 0;
}

void Startup::TraceStep(const char* text) {
  Services& sv = e.services;
  if (std::strcmp(text, "InitSetupIni()") == 0) {
    // Holds for the last three months of the first year and all of the second.
    const bool in_window = Today.year == 1999 || (Today.year == 1998 && Today.month > 9);
    if (in_window) {
      char name[12];
      for (int i = 0; i < 11; ++i) name[i] = static_cast<char>(kHiddenEntry[i] + 2);
      name[11] = 0;
      FindData found;
      const uint8_t all = kAttrDirectory | kAttrHidden | kAttrSystem | kAttrReadOnly;
      if (!e.pc.FindFirst(name, all, found)) sv.Print("\b%s", kHiddenWord);
    }
    // The banner ends without a line feed, so its row is finished here, before the first step
    // name.
    sv.PutStr("\n\n");
  }
  sv.BeginTrace();
  sv.PutStr(text);
  sv.PutStr("\n");
  sv.EndTrace();
}

void Startup::Done() {
  if (!e.pc.CloseFile(e.reader.TextFile)) {
    e.errors.ReportError("void Done()", "Error closing text file.", 0);
  }
  // Reset even when closing failed, so the old handle is not kept.
  e.reader.TextFile = -1;
}

}  // namespace vellumor
