#include "tests/support/fake_pc.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vellumor::testing {

Key FakeFrontEnd::WaitKey() {
  ++key_waits;
  if (keys.empty()) return Key{Key::Kind::EndOfInput};
  Key key;
  key.character = static_cast<uint8_t>(keys[0]);
  keys.erase(0, 1);
  if (key.character == 0) {
    if (keys.empty()) return Key{Key::Kind::EndOfInput};
    key.scan_code = static_cast<uint8_t>(keys[0]);
    keys.erase(0, 1);
  }
  return key;
}

uint8_t FakeFrontEnd::ShiftFlags() {
  if (shift_after_calls > 0 && --shift_after_calls == 0) shift_held = true;
  return shift_held ? 3 : 0;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vellumor-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary);
  out << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool TempDir::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

std::string Encipher(const std::string& plain, const uint8_t key[4]) {
  std::string out = plain;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % 4]);
  return out;
}

}  // namespace vellumor::testing
