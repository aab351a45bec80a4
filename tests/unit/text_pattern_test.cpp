// The patterns of test files: RE2's syntax on the text's bytes, and a search that takes too long
// reported as such instead of holding up the run.
#include "tools/text_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace vellumor::tool {
namespace {

using Search = TextPattern::Search;
constexpr std::chrono::seconds kAmpleTime{60};

TEST(TextPattern, SearchesTheBytesOfTheText) {
  const TextPattern dot("Hv.zdov");
  ASSERT_TRUE(dot.ok()) << dot.error();
  // "ě" is two bytes of UTF-8: one dot takes one byte, as a fragment's letters do.
  EXPECT_EQ(dot.SearchWithin("Hvězdov", kAmpleTime), Search::NotFound);
  EXPECT_EQ(TextPattern("Hv..zdov").SearchWithin("The comet over Hvězdov", kAmpleTime),
            Search::Found);
  EXPECT_EQ(TextPattern("Hvězdov$").SearchWithin("Hvězdov", kAmpleTime), Search::Found);
}

TEST(TextPattern, RefusesWhatRe2CannotMatchInLinearTime) {
  for (const char* source : {"(a)\\1", "a(?=b)", "a(?!b)", "(?<=a)b"}) {
    const TextPattern pattern(source);
    EXPECT_FALSE(pattern.ok()) << source;
    EXPECT_FALSE(pattern.error().empty()) << source;
    EXPECT_EQ(pattern.SearchWithin("aab", kAmpleTime), Search::NotFound) << source;
  }
}

TEST(TextPattern, ASearchBeyondItsTimeIsTooSlow) {
  // Two alternatives of 500 letters each hold RE2 to its slowest way, some microseconds a
  // byte here: 256 KiB take seconds, which a limit of none cannot wait for. The same pattern
  // on a short text answers.
  const TextPattern pattern("(a[ab]{500}|b[ab]{500}a){1,2}c");
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  std::string text(256 << 10, 'a');
  uint32_t state = 1;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = (state >> 16) & 1 ? 'a' : 'b';
  }
  EXPECT_EQ(pattern.SearchWithin(text, std::chrono::milliseconds(0)), Search::TooSlow);
  EXPECT_EQ(pattern.SearchWithin(text.substr(0, 600), kAmpleTime), Search::NotFound);
  EXPECT_EQ(
      pattern.SearchWithin(text.substr(0, 600) + "a" + std::string(500, 'b') + "c", kAmpleTime),
      Search::Found);
}

}  // namespace
}  // namespace vellumor::tool
