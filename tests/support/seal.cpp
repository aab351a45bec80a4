#include "tests/support/seal.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tools/game_file.h"

namespace vellumor::testing {

namespace {

// The code of the file that `stored` makes, read back through the engine.
uint32_t ComputedCodeOfStored(const std::string& stored) {
  std::string path = (std::filesystem::temp_directory_path() / "vellumor-seal-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  uint32_t code = 0;
  try {
    tool::WriteHostFile(path, stored);
    code = tool::ReadGameFile(path).computed_code;
  } catch (...) {
    std::filesystem::remove(path);
    throw;
  }
  std::filesystem::remove(path);
  return code;
}

}  // namespace

std::string SealGameText(const std::string& plain, const uint8_t key[4]) {
  const tool::GameKey game_key{key[0], key[1], key[2], key[3]};
  // The code is read from the file as the engine will read it: deciphered with the key its
  // first four bytes give.
  const uint32_t code = ComputedCodeOfStored(tool::EncipherGameText(plain, game_key));
  return tool::EncipherGameText(tool::WithCode(plain, code), game_key);
}

uint32_t ComputedCodeOf(const std::string& plain) {
  return ComputedCodeOfStored(plain);
}

}  // namespace vellumor::testing
