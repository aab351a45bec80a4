#include "platform/pc/code_pages.h"

#include <gtest/gtest.h>

#include <set>

namespace vellumor {
namespace {

std::string Utf8(uint16_t code_page, std::string_view bytes) {
  std::string out;
  for (char c : bytes) AppendUtf8(out, CodePageToUnicode(code_page, static_cast<uint8_t>(c)));
  return out;
}

// Every byte comes back from its Unicode letter, except the control glyph of the section sign,
// which 852 and 867 also hold as a letter: typed, it is the letter.
TEST(CodePages, EveryByteRoundTripsThroughUnicode) {
  for (const uint16_t code_page : std::initializer_list<uint16_t>{437, 852, 867}) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t code_point = CodePageToUnicode(code_page, static_cast<uint8_t>(byte));
      const auto back = UnicodeToCodePage(code_page, code_point);
      ASSERT_TRUE(back.has_value()) << code_page << " byte " << byte;
      seen.insert(code_point);
      if (code_page != 437 && byte == 0x15) {
        EXPECT_EQ(*back, code_page == 852 ? 0xF5 : 0xAD);
        continue;
      }
      EXPECT_EQ(*back, byte) << code_page << " byte " << byte;
    }
    EXPECT_EQ(seen.size(), code_page == 437 ? 256u : 255u) << code_page;
  }
}

TEST(CodePages, TheLettersOfEachPage) {
  struct Case {
    uint16_t code_page;
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {437, "\x82\x85\x87\x8F\xE1\x9B", "éàçÅß¢"},
      {852, "\xE7\x9F\xD8\xA7\xFD\x9C\xD4\xE5\x85\xEC\xB5\xD6\xE0\xE9\xED", "ščěžřťďňůýÁÍÓÚÝ"},
      {852, "\xAC\xD2\xB7\xD5\xFC\xE6\x9B\xDE\xA6", "ČĎĚŇŘŠŤŮŽ"},
      {867, "\xA8\x87\x88\x91\xA9\x9F\x83\xA4\x96\x98\x8F\x8B\x95\x97\x9D", "ščěžřťďňůýÁÍÓÚÝ"},
      {867, "\x80\x85\x89\xA5\x9E\x9B\x86\xA6\x92", "ČĎĚŇŘŠŤŮŽ"},
      // From B0h on, Kamenicky is 437: its frames look the same.
      {867, "\xB0\xC9\xCD\xBB\xDB\xE1\xFE", "░╔═╗█ß■"},
      {437, "\x01\x03\x19\x7F", "☺♥↓⌂"},
      {850, "\x82", "é"},  // any other page is shown as 437
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(c.code_page, c.bytes), c.utf8) << c.code_page;
}

TEST(CodePages, KamenickyIs437FromB0hOn) {
  for (int byte = 0xB0; byte <= 0xFF; ++byte) {
    EXPECT_EQ(CodePageToUnicode(867, static_cast<uint8_t>(byte)),
              CodePageToUnicode(437, static_cast<uint8_t>(byte)))
        << byte;
  }
  // Below, its own letters: 437 has a-grave and the inverted exclamation mark there.
  EXPECT_EQ(CodePageToUnicode(867, 0x85), U'Ď');
  EXPECT_EQ(CodePageToUnicode(867, 0xAD), U'§');
}

TEST(CodePages, LettersThatAPageLacks) {
  EXPECT_FALSE(UnicodeToCodePage(437, U'š'));
  EXPECT_FALSE(UnicodeToCodePage(852, U'à'));
  EXPECT_FALSE(UnicodeToCodePage(867, U'€'));
  EXPECT_EQ(UnicodeToCodePage(867, U'ä'), 0x84);
}

}  // namespace
}  // namespace vellumor
