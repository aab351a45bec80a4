#include "fuzz/fuzz_game.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vellumor::fuzzing {

namespace {

constexpr const char* kScratchPrefix = "vellumor-fuzz-";
std::string scratch_directory;

void RemoveScratchDirectory() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratch_directory, ignored);
}

// A run that crashed or hung ends without exit handlers and leaves its folder ("vellumor-fuzz-",
// its process id, "-" and six letters); the next run removes those of processes that are gone.
void RemoveLeftScratchDirectories(const std::filesystem::path& temp) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kScratchPrefix)) continue;
    char* rest = nullptr;
    const long pid = std::strtol(name.c_str() + std::strlen(kScratchPrefix), &rest, 10);
    const bool ours = pid > 0 && rest[0] == '-' && std::strlen(rest) == 7;
    if (ours && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
}

// Every input writes its files and the engine reads them back: in memory (/dev/shm) that costs
// no disk, unless TMPDIR names a folder of its own.
std::filesystem::path ScratchParent() {
  std::error_code ignored;
  const char* tmpdir = std::getenv("TMPDIR");
  if ((tmpdir == nullptr || tmpdir[0] == '\0') && access("/dev/shm", W_OK | X_OK) == 0 &&
      std::filesystem::is_directory("/dev/shm", ignored)) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path(ignored);
}

void EnterScratchDirectory() {
  static const bool entered = [] {
    const std::filesystem::path temp = ScratchParent();
    RemoveLeftScratchDirectories(temp);
    std::string pattern = (temp / (kScratchPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) return false;
    scratch_directory = pattern;
    // libFuzzer ends with exit() after its runs or its time.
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

// AddressSanitizer keeps freed memory aside to catch a late use; its default of 256 MB filled
// within seconds and held the process at 490 MB. One input frees far less than 64 MB, so a use
// after free within a run is still caught.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=64";
}
