#include "tests/support/text_lines.h"

#include <sstream>

namespace vellumor::testing {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

::testing::AssertionResult LinesInOrder(const std::string& text,
                                        const std::vector<std::string>& expected) {
  const auto lines = LinesOf(text);
  size_t at = 0;
  for (const auto& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) {
      return ::testing::AssertionFailure() << "no line \"" << want << "\" (in order) in:\n" << text;
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

int CountLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (const auto& each : LinesOf(text)) n += each == line;
  return n;
}

}  // namespace vellumor::testing
