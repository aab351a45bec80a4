// GameText: an enciphered game text read in blocks beside the engine gives the bytes, searches
// and line numbers of its plain text, across the boundaries of its blocks too.
#include "tools/game_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/fake_pc.h"

namespace vellumor::tool {
namespace {

TEST(GameText, ReadsTheEncipheredFileAsItsPlainTextAcrossBlocks) {
  // Three blocks of 64 KiB and some: numbered lines, a "[" on every tenth, byte 26 near the end.
  std::string plain = "TEXTFILE00000000\n";
  for (int i = 0; plain.size() < 200000; ++i) {
    plain += (i % 10 == 0 ? "[P" : "line ") + std::to_string(i) + "\n";
  }
  const size_t end_mark = plain.size() - 10;
  plain[end_mark] = '\x1A';
  static constexpr uint8_t kKey[4] = {0x11, 0x5A, 0xC3, 0x07};
  testing::TempDir dir;
  dir.Write("GAME.TXT", testing::Encipher(plain, kKey));
  const GameText text = GameText::OfFile(dir.path() + "/GAME.TXT");
  ASSERT_EQ(text.size(), plain.size());
  // Byte by byte, forwards and backwards over the boundaries of the blocks.
  for (const size_t at : {size_t{0}, size_t{65535}, size_t{65536}, size_t{131071}, size_t{131072},
                          size_t{65535}, plain.size() - 1}) {
    EXPECT_EQ(text[at], plain[at]) << at;
  }
  EXPECT_EQ(text.substr(65530, 20), plain.substr(65530, 20));
  EXPECT_EQ(text.substr(0), plain);
  for (const size_t from : {size_t{0}, size_t{65530}, size_t{131000}}) {
    EXPECT_EQ(text.find('['), plain.find('['));
    EXPECT_EQ(text.find('[', from), plain.find('[', from)) << from;
    EXPECT_EQ(text.find("[P1", from), plain.find("[P1", from)) << from;
    EXPECT_EQ(text.find_first_of("[\x1A", from), plain.find_first_of("[\x1A", from)) << from;
    EXPECT_EQ(text.rfind('[', from + 70000), plain.rfind('[', from + 70000)) << from;
  }
  EXPECT_FALSE(text.HasHighBytes());
  // Lines count the line feeds before a position, up to the first byte 26.
  for (const size_t at : {size_t{0}, size_t{17}, size_t{100000}, end_mark, plain.size()}) {
    const size_t counted_to = std::min(at, end_mark);
    EXPECT_EQ(text.LineAt(at),
              1 + static_cast<int>(std::count(plain.begin(), plain.begin() + counted_to, '\n')))
        << at;
  }
  EXPECT_TRUE(GameText::OfBytes("TEXT\x82").HasHighBytes());
  EXPECT_EQ(GameText::OfFile(dir.path() + "/MISSING.TXT").size(), 0u);
}

}  // namespace
}  // namespace vellumor::tool
