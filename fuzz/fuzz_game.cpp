#include "fuzz/fuzz_game.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace vellumor::fuzzing {

Key SilentFrontEnd::WaitKey() {
  if (keys_left-- <= 0) return Key{Key::Kind::EndOfInput};
  return Key{Key::Kind::Pressed, 'c', 0};
}

void WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t size) {
  static const bool entered = [] {
    char pattern[] = "/tmp/vellumor-fuzz-XXXXXX";
    return mkdtemp(pattern) != nullptr && chdir(pattern) == 0;
  }();
  if (!entered) std::abort();
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

}  // namespace vellumor::fuzzing
