// The engine's own routines in a harness for the terminal tests, until the play loop runs
// them: the start-up steps up to ResetGame, the description of the first place, then one
// command line after another, each shown as the words entered. QUIT ends (exit code 0).
#include <string>

#include "engine/engine.h"
#include "platform/launch/host.h"

int main(int, char** argv) {
  vellumor::HostSession session(argv[0]);
  return session.Run([](vellumor::Pc& pc) {
    vellumor::Engine e(pc);
    e.settings.InitSetupIni();
    pc.SetDisplayCodePage(e.settings.CodePage);
    e.loader.InitText();
    e.places.ResetGame();
    e.services.ClearScreen();
    e.services.ResetPaging();
    e.reader.SetTextPos(e.places.PlacePos);
    e.interpreter.CommandInterpreter();
    for (;;) {
      e.services.PutStr("\n");
      e.editor.EditLine();
      std::string words;
      for (int i = 0; i < e.editor.WordCount; ++i) {
        if (i > 0) words += ' ';
        words.append(reinterpret_cast<const char*>(&e.editor.CmdLine[e.editor.WordStart[i]]),
                     e.editor.WordLen[i]);
      }
      e.services.PutStr("\n[" + words + "]");
      if (words == "QUIT") return 0;
    }
  });
}
