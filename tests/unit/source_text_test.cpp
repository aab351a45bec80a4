// Game texts written in UTF-8, as the engine reads them: in the bytes of the game's code page.
#include "tools/source_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumor::tool {
namespace {

struct Case {
  uint16_t code_page;
  std::string utf8;
  std::string bytes;  // in the code page
};

TEST(SourceText, LettersBecomeTheBytesOfEachCodePageAndBack) {
  const std::vector<Case> cases = {
      {437, "caf\xC3\xA9 \xC3\xBC", "caf\x82 \x81"},  // é ü
      {437,
       "\xC3\x89"
       "cole \xE2\x96\x91",
       "\x90"
       "cole \xB0"},                                              // É, a shade block
      {852, "P\xC5\x99\xC3\xAD\x6C i\xC5\xA1 k\xC5\xAF\xC5\x88",  // Příl iš kůň
       "P\xFD\xA1l i\xE7 k\x85\xE5"},
      {852, "\xC5\x90\xC5\x91", "\x8A\x8B"},  // Ő ő
      {867, "P\xC5\x99\xC3\xAD\x6C i\xC5\xA1 k\xC5\xAF\xC5\x88", "P\xA9\xA1l i\xA8 k\x96\xA4"},
      {867, "\xC4\x8C\xC5\xBD", "\x80\x92"},  // Č Ž
  };
  for (const Case& c : cases) {
    const CodePageText text = ToCodePage(c.utf8, c.code_page, SourceEncoding::Auto);
    EXPECT_TRUE(text.from_utf8) << c.code_page << " " << c.utf8;
    EXPECT_TRUE(text.problems.empty()) << c.code_page << " " << c.utf8;
    EXPECT_EQ(text.bytes, c.bytes) << c.code_page << " " << c.utf8;
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.code_page), c.utf8) << c.code_page;
  }
}

TEST(SourceText, AMissingLetterIsNamedWithItsLineAndColumn) {
  // Line 2, column 4: the ř that code page 437 lacks; line 3, column 1: a snowman no page has.
  const CodePageText text =
      ToCodePage("abc\r\nKr\xC3\xAD\xC5\x99\n\xE2\x98\x83!", 437, SourceEncoding::Auto);
  ASSERT_EQ(text.problems.size(), 2u);
  EXPECT_EQ(ProblemLine("GAME.TXT", text.problems[0]),
            "GAME.TXT:2:4: the letter '\xC5\x99' (U+0159) is not in code page 437");
  EXPECT_EQ(ProblemLine("GAME.TXT", text.problems[1]),
            "GAME.TXT:3:1: the letter '\xE2\x98\x83' (U+2603) is not in code page 437");
  EXPECT_EQ(text.bytes, "abc\r\nKr\xA1?\n?!");
}

TEST(SourceText, ATextInTheCodePageStaysAsItIsUnlessTheEncodingIsGiven) {
  // 0x82 alone is no UTF-8: a code page 437 text, kept byte for byte; so is plain ASCII.
  for (const std::string& bytes : {std::string("caf\x82 (\x81)"), std::string("plain (text)")}) {
    const CodePageText text = ToCodePage(bytes, 437, SourceEncoding::Auto);
    EXPECT_FALSE(text.from_utf8);
    EXPECT_EQ(text.bytes, bytes);
  }
  // "\xC3\xA9" is é in UTF-8 and also two letters of code page 852: --encoding decides.
  const std::string both = "\xC3\xA9";
  EXPECT_TRUE(LooksLikeUtf8(both));
  EXPECT_EQ(ToCodePage(both, 852, SourceEncoding::CodePage).bytes, both);
  EXPECT_EQ(ToCodePage(both, 852, SourceEncoding::Utf8).bytes, "\x82");
  // Told to read UTF-8, a byte that is none is a problem of its own.
  const CodePageText forced = ToCodePage("a\x82", 437, SourceEncoding::Utf8);
  ASSERT_EQ(forced.problems.size(), 1u);
  EXPECT_EQ(ProblemLine("G", forced.problems[0]), "G:1:2: byte 130 is not UTF-8");
  // A byte order mark is dropped.
  EXPECT_EQ(ToCodePage("\xEF\xBB\xBFTEXT\xC3\xA9", 437, SourceEncoding::Auto).bytes, "TEXT\x82");
}

}  // namespace
}  // namespace vellumor::tool
