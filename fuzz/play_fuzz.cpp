// A whole run on any game text: the syntax check, then play with keys taken from the input
// (the editor, synonyms, patterns, scripts, places and saved games); never a crash, a read or
// write out of bounds, or a hang.
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "fuzz/fuzz_game.h"

namespace {

// The keys of one run; when they run out, the input ends (a break).
class ScriptedFrontEnd : public vellumor::fuzzing::SilentFrontEnd {
 public:
  explicit ScriptedFrontEnd(std::string keys) : keys_(std::move(keys)) {}
  vellumor::Key WaitKey() override {
    if (next_ >= keys_.size()) return vellumor::Key{vellumor::Key::Kind::EndOfInput};
    vellumor::Key key;
    key.character = static_cast<uint8_t>(keys_[next_++]);
    if (key.character == 3) key.character = 'c';  // a break would only end the run early
    if (key.character == 0 && next_ < keys_.size())
      key.scan_code = static_cast<uint8_t>(keys_[next_++]);
    return key;
  }

 private:
  std::string keys_;
  size_t next_ = 0;
};

}  // namespace

// Input: the game text, then the keys; the last byte tells how many of the bytes before it are
// keys.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  static const bool sandboxed = [] {
    // No child program may run: nothing is found along PATH, and the shell is a no-op.
    setenv("PATH", "/nonexistent", 1);
    setenv("COMSPEC", "/bin/true", 1);
    return true;
  }();
  (void)sandboxed;
  if (size == 0) return 0;
  fuzzing::ClearScratchDirectory();  // saved games of the run before
  const size_t key_count = std::min<size_t>(data[size - 1], size - 1);
  const size_t text_size = size - 1 - key_count;
  fuzzing::WriteScratchFile("GAME.TXT", data, text_size);
  static const char kSetup[] = "SETUPINI\r\nFILE=GAME.TXT\r\nDEBUG=ON\r\n";
  fuzzing::WriteScratchFile("SETUP.INI", reinterpret_cast<const uint8_t*>(kSetup),
                            sizeof kSetup - 1);
  ScriptedFrontEnd front_end(
      std::string(reinterpret_cast<const char*>(data) + text_size, key_count) +
      std::string(64, 'c'));
  Pc pc(front_end);
  Engine engine(pc);
  try {
    engine.startup.Main();
  } catch (const ProgramEnd&) {
  }
  return 0;
}
