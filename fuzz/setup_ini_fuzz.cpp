// Any SETUP.INI: reports and their answers, never a crash or a write out of bounds.
#include "engine/engine.h"
#include "fuzz/fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  fuzzing::WriteScratchFile("SETUP.INI", data, size);
  fuzzing::SilentFrontEnd front_end;
  Pc pc(front_end);
  Engine engine(pc);
  try {
    engine.settings.InitSetupIni();
  } catch (const ProgramEnd&) {
  }
  return 0;
}
