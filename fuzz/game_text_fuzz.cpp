// Any game text file: loading, the integrity code and the texts of its [INFO] section and behind
// every "(" give reports and their answers, never a crash or a read out of bounds.
#include <cstring>

#include "engine/engine.h"
#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  fuzzing::WriteScratchFile("GAME.TXT", data, size);
  fuzzing::SilentFrontEnd front_end;
  Pc pc(front_end);
  Engine engine(pc);
  std::strcpy(reinterpret_cast<char*>(engine.settings.TextFileName.data()), "GAME.TXT");
  try {
    engine.loader.InitText();
    engine.integrity.CheckIntegrity();
    engine.variables.ResetVariables();
    engine.loader.ShowInfo("DIR=");
    // Texts and conditions wherever the plain text holds their opening characters.
    int budget = 64;
    for (uint32_t p = 16; p < engine.reader.TextLength && budget > 0; ++p) {
      engine.reader.SetTextPos(static_cast<int32_t>(p));
      const uint8_t ch = engine.reader.GetAbsChar();
      engine.reader.SetTextPos(static_cast<int32_t>(p));
      if (ch == '(') {
        --budget;
        engine.texts.ShowText();
        engine.reader.SetTextPos(static_cast<int32_t>(p));
        engine.variables.Evaluate();
      } else if (ch == 'L') {
        --budget;
        engine.reader.SetTextPos(static_cast<int32_t>(p + 1));
        engine.variables.Let();
      }
    }
  } catch (const ProgramEnd&) {
  }
  return 0;
}
