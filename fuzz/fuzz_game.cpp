#include "fuzz/fuzz_game.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vellumor::fuzzing {

namespace {

char scratch_directory[] = "/tmp/vellumor-fuzz-XXXXXX";

void RemoveScratchDirectory() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratch_directory, ignored);
}

void EnterScratchDirectory() {
  static const bool entered = [] {
    if (mkdtemp(scratch_directory) == nullptr || chdir(scratch_directory) != 0) return false;
    // libFuzzer ends with exit() after its runs or its time; a crash keeps the folder, with the
    // files of the input that crashed.
    std::atexit(RemoveScratchDirectory);
    return true;
  }();
  if (!entered) std::abort();
}

}  // namespace

Key SilentFrontEnd::WaitKey() {
  if (keys_left-- <= 0) return Key{Key::Kind::EndOfInput};
  return Key{Key::Kind::Pressed, 'c', 0};
}

void WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t size) {
  EnterScratchDirectory();
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void ClearScratchDirectory(const std::string& keep) {
  EnterScratchDirectory();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
    if (entry.path().filename() != keep) std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace vellumor::fuzzing
