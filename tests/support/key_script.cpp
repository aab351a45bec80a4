#include "tests/support/key_script.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/keys/key_names.h"
#include "platform/pc/code_pages.h"

namespace vellumor::testing {
namespace {

// The bytes of one line's keys, or false (with a test failure) when it cannot be typed.
bool LineKeys(const std::string& line, uint16_t code_page, const std::string& where,
              std::string& keys) {
  KeyTextError error;
  const auto tokens = ParseKeyText(line, &error);
  if (!tokens) {
    ADD_FAILURE() << where << ": " << error.message;
    return false;
  }
  for (const KeyToken& token : *tokens) {
    switch (token.kind) {
      case KeyToken::Kind::Text: {
        const auto byte = UnicodeToCodePage(code_page, token.code_point);
        if (!byte) {
          ADD_FAILURE() << where << ": a letter that code page " << code_page << " lacks";
          return false;
        }
        keys += static_cast<char>(*byte);
        break;
      }
      case KeyToken::Kind::Key:
        keys += static_cast<char>(token.key.character);
        if (token.key.character == 0) keys += static_cast<char>(token.key.scan_code);
        break;
      case KeyToken::Kind::ShiftDown:
        ADD_FAILURE() << where << ": {Shift} cannot be typed on the plain console";
        return false;
    }
  }
  return true;
}

}  // namespace

KeyScript ReadKeyScript(const std::string& path, uint16_t code_page) {
  KeyScript script;
  std::ifstream in(path);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      const size_t name = line.find_first_not_of(' ', 1);
      script.checkpoints.push_back(
          {name == std::string::npos ? "" : line.substr(name), script.keys.size()});
      continue;
    }
    std::string keys;
    if (!LineKeys(line, code_page, path + ":" + std::to_string(number), keys)) continue;
    script.keys += keys + "\r\r";
  }
  return script;
}

}  // namespace vellumor::testing
