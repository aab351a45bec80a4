// The pieces of the effects displays: the palette, the font, the headless VGA's settings and
// the port 60h events of a host keyboard.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_vga/headless_vga.h"
#include "platform/pc/font8x8.h"
#include "platform/pc/pc.h"
#include "platform/pc/scan_codes.h"
#include "platform/pc/vga_palette.h"

namespace vellumor {
namespace {

TEST(VgaPaletteTest, PublishedDefaultColours) {
  struct Case {
    int index;
    Rgb rgb;
  };
  const Case cases[] = {{0, {0, 0, 0}},
                        {1, {0, 0, 0xAA}},
                        {6, {0xAA, 0x55, 0}},
                        {7, {0xAA, 0xAA, 0xAA}},
                        {15, {0xFF, 0xFF, 0xFF}},
                        {16, {0, 0, 0}},
                        {20, {0x38, 0x38, 0x38}},
                        {27, {0xA2, 0xA2, 0xA2}},
                        {31, {0xFF, 0xFF, 0xFF}},
                        {32, {0, 0, 0xFF}},
                        {36, {0xFF, 0, 0xFF}},
                        {40, {0xFF, 0, 0}},
                        {44, {0xFF, 0xFF, 0}},
                        {48, {0, 0xFF, 0}},
                        {52, {0, 0xFF, 0xFF}},
                        {56, {0x7D, 0x7D, 0xFF}},
                        {80, {0xB6, 0xB6, 0xFF}},
                        {104, {0, 0, 0x71}},
                        {128, {0x38, 0x38, 0x71}},
                        {152, {0x51, 0x51, 0x71}},
                        {176, {0, 0, 0x41}},
                        {200, {0x20, 0x20, 0x41}},
                        {224, {0x2C, 0x2C, 0x41}},
                        {247, {0x2C, 0x30, 0x41}},
                        {248, {0, 0, 0}},
                        {255, {0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(VgaPalette()[c.index], c.rgb) << c.index;
}

TEST(Font8x8Test, GlyphsOfCodePage437) {
  const uint8_t* blank = Glyph8x8(' ');
  for (int y = 0; y < 8; ++y) EXPECT_EQ(blank[y], 0);
  // "A", and the cent sign, which the code page 865 font has not at 155.
  const std::vector<uint8_t> a = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
  const std::vector<uint8_t> cent = {0x18, 0x18, 0x7E, 0xC0, 0xC0, 0x7E, 0x18, 0x18};
  EXPECT_EQ(std::vector<uint8_t>(Glyph8x8('A'), Glyph8x8('A') + 8), a);
  EXPECT_EQ(std::vector<uint8_t>(Glyph8x8(155), Glyph8x8(155) + 8), cent);
  for (int code = 33; code < 255; ++code) {  // 255 is a blank too
    const uint8_t* g = Glyph8x8(static_cast<uint8_t>(code));
    int bits = 0;
    for (int y = 0; y < 8; ++y) bits += __builtin_popcount(g[y]);
    EXPECT_GT(bits, 0) << code;
  }
}

TEST(HeadlessVgaSettings, FrameListsAndKeySchedules) {
  std::vector<FrameRange> frames;
  ASSERT_TRUE(ParseFrameList("5,10-20", frames));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].first, 10);
  EXPECT_EQ(frames[1].last, 20);
  EXPECT_TRUE(ParseFrameList("", frames));
  EXPECT_TRUE(frames.empty());
  for (const char* bad : {"x", "5-", "20-10", "1,,2", "-3"})
    EXPECT_FALSE(ParseFrameList(bad, frames)) << bad;

  std::vector<ScheduledScanCode> keys;
  ASSERT_TRUE(ParseKeySchedule("120:01,0:1e,0:9E", keys));
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].after_frames, 0);
  EXPECT_EQ(keys[0].scan_code, 0x1E);
  EXPECT_EQ(keys[1].scan_code, 0x9E);
  EXPECT_EQ(keys[2].after_frames, 120);
  EXPECT_EQ(keys[2].scan_code, 0x01);
  for (const char* bad : {"1", "1:", ":1e", "1:100", "1:zz", "a:1"}) {
    EXPECT_FALSE(ParseKeySchedule(bad, keys)) << bad;
  }
}

TEST(HeadlessVgaSettings, ScheduledEventsArriveByFrameOneAReadInOrder) {
  HeadlessVgaOptions options;
  ASSERT_TRUE(ParseKeySchedule("0:1e,0:9e,2:01", options.keys));
  HeadlessVgaFrontEnd vga(options);
  EXPECT_EQ(vga.Port60(), 0x1E);
  EXPECT_EQ(vga.Port60(), 0x9E);
  EXPECT_EQ(vga.Port60(), 0x9E);
  const std::vector<uint8_t> frame(320 * 200, 0);
  vga.ShowFrame(frame.data());
  EXPECT_EQ(vga.Port60(), 0x9E);
  vga.ShowFrame(frame.data());
  EXPECT_EQ(vga.Port60(), 0x01);
  EXPECT_EQ(vga.Port60(), 0x01);
  EXPECT_EQ(vga.FramesShown(), 2);
}

TEST(HeadlessVgaSettings, AKeyNeverReleasedEndsTheRunInsteadOfHangingIt) {
  HeadlessVgaOptions options;
  ASSERT_TRUE(ParseKeySchedule("0:1e", options.keys));
  HeadlessVgaFrontEnd vga(options);
  long reads = 0;
  try {
    while (vga.Port60() < 0x80) ++reads;
    ADD_FAILURE() << "the key was released";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 2);
  }
  EXPECT_GE(reads, 1000000);
}

TEST(ScanCodes, KeysOfAUsKeyboard) {
  struct Case {
    uint8_t character;
    uint8_t scan_code;
  };
  const Case cases[] = {{27, 0x01},  {'1', 0x02},  {'!', 0x02}, {'0', 0x0B},  {'=', 0x0D},
                        {127, 0x0E}, {'\t', 0x0F}, {'q', 0x10}, {'P', 0x19},  {13, 0x1C},
                        {'a', 0x1E}, {'L', 0x26},  {'`', 0x29}, {'\\', 0x2B}, {'z', 0x2C},
                        {'M', 0x32}, {'/', 0x35},  {' ', 0x39}, {1, 0x1E},    {0xE9, 0x39}};
  for (const Case& c : cases)
    EXPECT_EQ(ScanCodeOfCharacter(c.character), c.scan_code) << int(c.character);
  Port60Latch port;
  EXPECT_EQ(port.Read(), 0x80);
  port.PushKeystroke(0x1C);
  EXPECT_EQ(port.Read(), 0x1C);
  EXPECT_EQ(port.Read(), 0x9C);
  EXPECT_EQ(port.Read(), 0x9C);
}

}  // namespace
}  // namespace vellumor
