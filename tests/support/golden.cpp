#include "tests/support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/headless_vga/png_file.h"

namespace vellumor::testing {
namespace {

const char kRegenerate[] = "(to accept the change: VELLUMOR_UPDATE_GOLDEN=1 ctest -R Golden)";

bool ReadBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  bytes = buffer.str();
  return true;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string GoldenPath(const std::string& name) {
  return std::string(VELLUMOR_SOURCE_DIR) + "/tests/golden/" + name;
}

bool UpdatingGoldens() {
  const char* update = std::getenv("VELLUMOR_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

::testing::AssertionResult MatchesGoldenText(const std::string& name, const std::string& actual) {
  const std::string path = GoldenPath(name);
  if (UpdatingGoldens()) {
    if (!WriteBytes(path, actual)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  std::string expected;
  if (!ReadBytes(path, expected)) {
    return ::testing::AssertionFailure() << "no golden " << path << " " << kRegenerate;
  }
  if (expected == actual) return ::testing::AssertionSuccess();
  const auto want = Lines(expected);
  const auto got = Lines(actual);
  size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  return ::testing::AssertionFailure()
         << name << " differs from line " << line + 1
         << ":\n  golden: " << (line < want.size() ? want[line] : "(end)")
         << "\n  now:    " << (line < got.size() ? got[line] : "(end)") << "\nnow in full:\n"
         << actual << kRegenerate;
}

::testing::AssertionResult MatchesGoldenFrame(const std::string& name,
                                              const std::string& png_path) {
  const std::string path = GoldenPath(name);
  if (UpdatingGoldens()) {
    std::string bytes;
    if (!ReadBytes(png_path, bytes) || !WriteBytes(path, bytes)) {
      return ::testing::AssertionFailure() << "cannot copy " << png_path << " to " << path;
    }
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  std::vector<uint8_t> expected, actual;
  int expected_width = 0, expected_height = 0, width = 0, height = 0;
  if (!ReadPalettedPng(path, expected, expected_width, expected_height)) {
    return ::testing::AssertionFailure() << "no golden frame " << path << " " << kRegenerate;
  }
  if (!ReadPalettedPng(png_path, actual, width, height)) {
    return ::testing::AssertionFailure() << "no frame " << png_path;
  }
  if (width != expected_width || height != expected_height) {
    return ::testing::AssertionFailure() << name << ": " << width << " x " << height << " against "
                                         << expected_width << " x " << expected_height;
  }
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    if (differing++ == 0) first = i;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ, the first at x " << first % width << " y "
         << first / width << " (see " << png_path << ") " << kRegenerate;
}

}  // namespace vellumor::testing
