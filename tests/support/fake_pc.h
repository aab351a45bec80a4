// A fake platform for unit tests: scripted keys and Shift, captured output, tones recorded,
// and a temporary directory that is the current directory while the test runs.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/front_end.h"
#include "platform/pc/pc.h"

namespace vellumor::testing {

class FakeFrontEnd : public FrontEnd {
 public:
  void ShowOutput(std::string_view bytes, const TextScreen&) override { output.append(bytes); }
  Key WaitKey() override;
  Key WaitKeyFor(KeyWait wait) override {
    waits.push_back(wait);
    return WaitKey();
  }
  uint8_t ShiftFlags() override;
  void Tone(int hz, int duration_ms) override { tones.emplace_back(hz, duration_ms); }
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen&) override {
    display_code_page = code_page;
  }
  void Delay(int duration_ms) override { delays_ms += duration_ms; }
  bool HasVga() const override { return has_vga; }
  uint8_t Port60() override { return port60; }
  bool KeepFileChange(FileChange change, const std::string& path,
                      const std::string& new_path) override {
    if (on_file_change) on_file_change(change, path);
    (void)new_path;
    return true;
  }

  std::string keys;    // bytes still to deliver; 0 introduces an extended key
  std::string output;  // everything written to the standard output
  std::vector<std::pair<int, int>> tones;
  int delays_ms = 0;
  bool shift_held = false;
  // When set, Shift reads as held once this many more ShiftFlags calls have been made.
  int shift_after_calls = -1;
  bool has_vga = false;
  uint8_t port60 = 0x80;
  int key_waits = 0;
  std::vector<KeyWait> waits;      // what each key wait was for, as the program said
  uint16_t display_code_page = 0;  // the last Pc::SetDisplayCodePage; 0 before any
  // Called at each change of a file before it counts (a commit, a rename, a removal), so that a
  // test can do something in the middle of a SAVE.
  std::function<void(FileChange, const std::string& path)> on_file_change;
};

// A temporary directory that is the current directory for the lifetime of the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (binary) into the directory.
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

// A fake PC with its front end, ready to run engine code. Keys run out as the end of input,
// which ends the program with exit code 130 (ProgramEnd).
struct FakePc {
  FakeFrontEnd front_end;
  Pc pc{front_end};

  // Everything written so far (flushes the Pc first).
  std::string Output() {
    pc.Flush();
    return front_end.output;
  }
  // Output written since the last call of TakeOutput.
  std::string TakeOutput() {
    pc.Flush();
    std::string out;
    out.swap(front_end.output);
    return out;
  }
};

// An extended key as DOS character input gives it: 0, then the scan code (dos_keys::kUp, ...).
inline std::string ExtendedKey(uint8_t scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

// Game text files in tests are written plain; this enciphers one with a four-byte key, as a game
// author's tool would.
std::string Encipher(const std::string& plain, const uint8_t key[4]);

}  // namespace vellumor::testing
