#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::FakePc;

struct StringsTest : ::testing::Test {
  FakePc fake;
  Engine e{fake.pc};
};

TEST_F(StringsTest, StrTakes16368BytesAndStartsOverOnTheNext) {
  fake.front_end.keys = "c";
  for (int i = 0; i < 16368; ++i) e.strings.AddToStr('x');
  EXPECT_EQ(e.strings.StrLen, 16368);
  EXPECT_EQ(fake.Output(), "");
  e.strings.AddToStr('x');
  EXPECT_EQ(e.strings.StrLen, 0);
  EXPECT_NE(fake.Output().find("void AddToStr(byte):\nToo long string."), std::string::npos);
}

TEST_F(StringsTest, Str2Takes255BytesAndStartsOverOnTheNext) {
  fake.front_end.keys = "c";
  for (int i = 0; i < 255; ++i) e.strings.AddToStr2('x');
  EXPECT_EQ(e.strings.Str2Len, 255);
  e.strings.AddToStr2('x');
  EXPECT_EQ(e.strings.Str2Len, 0);
  EXPECT_NE(fake.Output().find("void AddToStr2(byte):\nToo long string."), std::string::npos);
}

TEST_F(StringsTest, AddBytesToStrAppendsInOrder) {
  const uint8_t bytes[] = {'a', 'b', 'c'};
  e.strings.AddBytesToStr(bytes, 0);
  EXPECT_EQ(e.strings.StrLen, 0);
  e.strings.AddBytesToStr(bytes, 3);
  EXPECT_EQ(std::string(e.strings.Str.begin(), e.strings.Str.begin() + 3), "abc");
}

TEST_F(StringsTest, GetHex) {
  struct Case {
    const char* text;
    uint8_t n;
    uint32_t value;
    bool error;
  } cases[] = {
      {"1F", 2, 31, false},
      {"1f", 2, 31, false},
      {"1G", 2, 0, true},
      {"", 0, 0, false},
      {"FFFFFFFF", 8, 0xFFFFFFFF, false},
      {":?", 2, 0xAF, false},  // the six characters after "9" count as 10 to 15
      {"3\r", 2, 0, true},     // a short text: the line end is read as a digit
      {"\xC1", 1, 0, true},
  };
  for (const auto& c : cases) {
    fake.front_end.keys = "c";
    fake.TakeOutput();
    EXPECT_EQ(e.strings.GetHex(reinterpret_cast<const uint8_t*>(c.text), c.n), c.value) << c.text;
    const bool reported = fake.TakeOutput().find("Bad hex number.") != std::string::npos;
    EXPECT_EQ(reported, c.error) << c.text;
  }
}

}  // namespace
}  // namespace vellumor
