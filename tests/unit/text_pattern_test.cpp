// The patterns of test files: RE2's syntax on the text's bytes, of a bounded size.
#include "tools/text_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumor::tool {
namespace {

TEST(TextPattern, SearchesTheBytesOfTheText) {
  const TextPattern dot("Hv.zdov");
  ASSERT_TRUE(dot.ok()) << dot.error();
  // "ě" is two bytes of UTF-8: one dot takes one byte, as a fragment's letters do.
  EXPECT_FALSE(dot.FoundIn("Hvězdov"));
  EXPECT_TRUE(TextPattern("Hv..zdov").FoundIn("The comet over Hvězdov"));
  EXPECT_TRUE(TextPattern("Hvězdov$").FoundIn("Hvězdov"));
}

TEST(TextPattern, RefusesWhatRe2CannotMatchInLinearTime) {
  for (const char* source : {"(a)\\1", "a(?=b)", "a(?!b)", "(?<=a)b"}) {
    const TextPattern pattern(source);
    EXPECT_FALSE(pattern.ok()) << source;
    EXPECT_FALSE(pattern.error().empty()) << source;
    EXPECT_FALSE(pattern.FoundIn("aab")) << source;
  }
}

TEST(TextPattern, APatternTooLargeForAQuickSearchIsRefused) {
  // Two alternatives of 500 letters: a large pattern that is still taken, and answers.
  const TextPattern large("(a[ab]{500}|b[ab]{500}a){1,2}c");
  ASSERT_TRUE(large.ok()) << large.error();
  EXPECT_FALSE(large.FoundIn(std::string(600, 'a')));
  EXPECT_TRUE(large.FoundIn("a" + std::string(500, 'b') + "c"));
  // A hundred alternatives of that size, each its own, are more than a search of a turn's text
  // should run through.
  std::string huge;
  for (int i = 0; i < 100; ++i) {
    huge += (huge.empty() ? "x[ab]{" : "|x[ab]{") + std::to_string(500 + i) + "}y";
  }
  const TextPattern refused(huge);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("too large"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace vellumor::tool
