// The web page's program: the engine and the effects program in one WebAssembly module, on the
// web front end. The page (web/page.js) puts the game's files and its saved games into /game,
// then main plays the game there; the effects program runs on a Pc of its own in the same
// canvas when the engine starts it, and the engine goes on when it ends.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/effects.h"
#include "engine/engine.h"
#include "platform/pc/pc.h"
#include "platform/web/web_front_end.h"
#include "web/uploaded_save.h"

EM_JS(void, vellumor_js_ended, (int exit_code), { Module.page.ended(exit_code); });

namespace {

// Where the page keeps the programs: the engine finds the effects program here, beside itself.
constexpr const char* kProgramDirectory = "/vellumor";
// The page's state folder: the autosave, kept in the game's own store like its saved games.
constexpr const char* kStateDirectory = "/state";

// The one front end of the page. The page's calls below reach it here, as a browser calls a
// module's exported functions by name.
vellumor::WebFrontEnd& Page() {
  static vellumor::WebFrontEnd front_end;
  return front_end;
}

bool RunEffects(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  vellumor::Pc pc(Page());
  pc.SetProgramDirectory(kProgramDirectory);
  try {
    if (vellumor::effects::WantsFinale(static_cast<int>(words.size()), argv.data())) {
      vellumor::effects::ShowFinale(pc);
    } else {
      vellumor::effects::ShowTitle(pc);
    }
  } catch (const vellumor::ProgramEnd&) {
    // The effects program ended; its exit code is its own business, as for any child.
  }
  pc.Flush();
  return true;
}

}  // namespace

extern "C" {

// `typed`: from the page's keyboard, else from a script.
EMSCRIPTEN_KEEPALIVE int vellumor_type(const char* utf8, int typed) {
  using Source = vellumor::WebFrontEnd::KeySource;
  return Page().TypeKeys(utf8, typed != 0 ? Source::Keyboard : Source::Script) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vellumor_press(int character, int scan_code) {
  Page().PressKey(static_cast<uint8_t>(character), static_cast<uint8_t>(scan_code));
}

EMSCRIPTEN_KEEPALIVE void vellumor_port(int scan_code) {
  Page().PortEvent(static_cast<uint8_t>(scan_code));
}

EMSCRIPTEN_KEEPALIVE void vellumor_shift(int flags) {
  Page().SetShiftKeys(static_cast<uint8_t>(flags));
}

// The screen's rows in UTF-8; the text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vellumor_screen_text() {
  static std::string text;
  text = Page().ScreenText();
  return text.c_str();
}

// The screen's bytes, row by row, for the page's check of its picture: columns, rows, then the
// cells; the buffer stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* vellumor_screen_cells() {
  static std::vector<uint8_t> cells;
  cells.clear();
  const vellumor::TextScreen* screen = Page().Screen();
  if (screen == nullptr) return nullptr;
  cells.push_back(static_cast<uint8_t>(screen->Columns()));
  cells.push_back(static_cast<uint8_t>(screen->Rows()));
  for (int row = 0; row < screen->Rows(); ++row) {
    for (int column = 0; column < screen->Columns(); ++column) {
      cells.push_back(screen->Cell(column, row));
    }
  }
  return cells.data();
}

// The 16 rows of the glyph that the screen shows for `byte`, bit 7 leftmost.
EMSCRIPTEN_KEEPALIVE const uint8_t* vellumor_glyph(int byte) {
  return Page().Font().Glyph(static_cast<uint8_t>(byte));
}

// Why the `length` bytes at `bytes` (deciphered in place) are no saved game that LOAD could
// take, for the page to say; null when they are one.
EMSCRIPTEN_KEEPALIVE const char* vellumor_save_problem(uint8_t* bytes, int length) {
  return vellumor::UploadedSaveProblem(bytes, static_cast<size_t>(std::max(0, length)));
}

}  // extern "C"

int main() {
  // No shell in a browser: the DOS command finds none, and says so.
  unsetenv("COMSPEC");
  unsetenv("SHELL");
  Page().SetChildRunner(RunEffects);
  int exit_code = 0;
  {
    vellumor::Pc pc(Page());
    pc.SetProgramDirectory(kProgramDirectory);
    pc.SetStateFolder(kStateDirectory);
    try {
      vellumor::Engine engine(pc);
      exit_code = engine.startup.Main();
    } catch (const vellumor::ProgramEnd& end) {
      exit_code = end.exit_code;
    }
    pc.Flush();
  }
  vellumor_js_ended(exit_code);
  return exit_code;
}
