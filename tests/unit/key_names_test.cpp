#include "platform/keys/key_names.h"

#include <gtest/gtest.h>

namespace vellumor {
namespace {

// Renders tokens compactly: letters as themselves (code points above 127 as U+XXXX), keys as
// char/scan pairs, Shift as "^".
std::string Render(const std::vector<KeyToken>& tokens) {
  std::string out;
  for (const auto& token : tokens) {
    switch (token.kind) {
      case KeyToken::Kind::Text:
        if (token.code_point < 128) {
          out += static_cast<char>(token.code_point);
        } else {
          char hex[16];
          std::snprintf(hex, sizeof hex, "<U+%04X>", static_cast<unsigned>(token.code_point));
          out += hex;
        }
        break;
      case KeyToken::Kind::Key:
        out += "<" + std::to_string(token.key.character) + ":" +
               std::to_string(token.key.scan_code) + ">";
        break;
      case KeyToken::Kind::ShiftDown:
        out += "^";
        break;
    }
  }
  return out;
}

TEST(KeyNames, TextAndNamedKeys) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      {"look", "look"},
      {"{F1}", "<0:59>"},
      {"{f10}{F11}{F12}", "<0:68><0:133><0:134>"},
      {"go{Left}{Del}x{Enter}", "go<0:75><0:83>x<13:28>"},
      {"{Up}{Down}{Right}{Home}{End}{Ins}", "<0:72><0:80><0:77><0:71><0:79><0:82>"},
      {"{Esc}{Backspace}", "<27:1><8:14>"},
      {"{Shift}save a", "^save a"},
      {"a {{b} c", "a {b} c"},
      {"}", "}"},
      {"k\xC5\xAF\xC5\x88", "k<U+016F><U+0148>"},
      {"\xFF"
       "a",
       "<U+FFFD>a"},
      {"\xE2\x82", "<U+FFFD><U+FFFD>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto tokens = ParseKeyText(c.text);
    ASSERT_TRUE(tokens.has_value()) << c.text;
    EXPECT_EQ(Render(*tokens), c.tokens) << c.text;
  }
}

TEST(KeyNames, UnknownNamesAndOpenBracesAreRefused) {
  struct Case {
    const char* text;
    size_t offset;
    const char* message;
  };
  const Case cases[] = {
      {"ab{F13}", 2, "unknown key name {F13}"},
      {"{}", 0, "unknown key name {}"},
      {"x{Enter", 1, "a brace that is not closed (write {{ for a brace)"},
  };
  for (const auto& c : cases) {
    KeyTextError error;
    EXPECT_FALSE(ParseKeyText(c.text, &error).has_value()) << c.text;
    EXPECT_EQ(error.offset, c.offset) << c.text;
    EXPECT_EQ(error.message, c.message) << c.text;
  }
}

TEST(KeyNames, EveryNamedKeyIsNamedBack) {
  const char* names[] = {"{Enter}", "{Esc}",  "{Backspace}", "{Up}",  "{Down}", "{Left}",
                         "{Right}", "{Home}", "{End}",       "{Ins}", "{Del}",  "{F1}",
                         "{F5}",    "{F10}",  "{F11}",       "{F12}"};
  for (const char* name : names) {
    const auto tokens = ParseKeyText(name);
    ASSERT_TRUE(tokens.has_value() && tokens->size() == 1) << name;
    EXPECT_EQ(KeyName((*tokens)[0].key), name);
  }
  EXPECT_EQ(KeyName(Key{Key::Kind::Pressed, 'a', 0}), "");
  EXPECT_EQ(KeyName(Key{Key::Kind::Pressed, 0, 0x49}), "");  // PgUp has no name
}

}  // namespace
}  // namespace vellumor
