#include "fuzz/fuzz_game.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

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

// The targets work in the scratch folder, but libFuzzer reads its corpus folders and writes what it
// finds after the first input has run there. Every path it is given is therefore made absolute
// here, and an input that crashes lands in the folder the run started from, as it would without
// the scratch folder (instead of in the scratch folder, which the next run removes).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> kept;
  static std::vector<char*> pointers;
  std::error_code ignored;
  const std::filesystem::path start = std::filesystem::current_path(ignored);
  const auto absolute = [&](std::string_view path) {
    return path.empty() || path[0] == '/' ? std::string(path) : (start / path).string();
  };
  bool has_prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && !arg.empty() && arg[0] != '-') arg = absolute(arg);
    for (std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                  "-features_dir=", "-merge_control_file="}) {
      if (i == 0 || !arg.starts_with(flag)) continue;
      arg = std::string(flag) + absolute(std::string_view(arg).substr(flag.size()));
      if (flag == "-artifact_prefix=") has_prefix = true;
    }
    kept.push_back(std::move(arg));
  }
  if (!has_prefix && !start.empty()) kept.push_back("-artifact_prefix=" + start.string() + "/");
  for (std::string& arg : kept) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(kept.size());
  *argv = pointers.data();
  return 0;
}

// AddressSanitizer keeps freed memory aside to catch a late use; its default of 256 MB filled
// within seconds and held the process at 490 MB. One input frees far less than 64 MB, so a use
// after free within a run is still caught.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=64";
}
