// Any saved games in the folder: LOAD, DIR, DEL and SAVE of the save name X read them, and never
// crash, read out of bounds, hang or load a game into a state it cannot be in.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "fuzz/fuzz_game.h"

namespace {

using namespace vellumor;

// Every kind of section, so that a saved place can name each of them.
constexpr std::string_view kGame =
    "TEXTFILE00000000\r\n"
    "[INFO]\r\nSTARTPOSITION=HALL\r\nLOADOK=(ok) LOADBAD=(bad) DIR=(dir) DELOK=(del)\r\n"
    "[VARIABLES]\r\nLAMP=1\r\nDOOR=0\r\nKEY=1\r\n"
    "[FIRSTDO]\r\nLOOK: M (look)\r\n[LASTDO]\r\n.: M (what)\r\n"
    "[EQUALWORDS]\r\nL=LOOK;\r\n[FKEYS]\r\nF1=LOOK;\r\n"
    "[HALL]\r\nM (hall)\r\nN: G CELLAR\r\n[CELLAR]\r\nM (cellar)\r\n";

void SetCmd(Engine& e, std::string_view cmd) {
  e.matcher.Cmd.fill(' ');
  std::memcpy(e.matcher.Cmd.data(), cmd.data(), cmd.size());
  e.matcher.Cmd[cmd.size()] = kEndOfText;
  e.matcher.CmdLength = static_cast<uint16_t>(cmd.size() + 1);
}

// What a LOAD may leave: the current place is a place, every value 0 or 1.
void CheckState(const Engine& e) {
  if (e.places.PlacePos <= 0 || e.layout.IsFixedSection(e.places.PlacePos)) std::abort();
  for (uint16_t v : e.variables.VarValue) {
    if (v > 1) std::abort();
  }
}

}  // namespace

// Input: up to four save files, split at the byte 0xFF, written as A.TSG, B.TSG, ...
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::ClearScratchDirectory();
  fuzzing::WriteScratchFile("GAME.TXT", reinterpret_cast<const uint8_t*>(kGame.data()),
                            kGame.size());
  char name[] = "A.TSG";
  for (size_t start = 0; start <= size && name[0] <= 'D'; ++name[0]) {
    size_t end = start;
    while (end < size && data[end] != 0xFF) ++end;
    fuzzing::WriteScratchFile(name, data + start, end - start);
    start = end + 1;
  }

  fuzzing::SilentFrontEnd front_end;
  Pc pc(front_end);
  pc.SetFixedClock(DosDate{2026, 12, 22}, DosTime{13, 45, 7, 59});  // a run repeats exactly
  Engine e(pc);
  std::strcpy(reinterpret_cast<char*>(e.settings.TextFileName.data()), "GAME.TXT");
  try {
    e.loader.InitText();
    e.places.ResetGame();
    for (std::string_view cmd : {"LOAD X", "DIR", "DEL X", "LOAD x", "SAVE x", "LOAD X"}) {
      SetCmd(e, cmd);
      if (cmd == "DIR") {
        e.saves.ListSaves();
      } else if (cmd.starts_with("LOAD")) {
        e.saves.LoadGame();
        CheckState(e);
      } else if (cmd.starts_with("DEL")) {
        e.saves.DeleteSave();
      } else {
        e.saves.SaveGame();
      }
    }
  } catch (const ProgramEnd&) {
  }
  return 0;
}
