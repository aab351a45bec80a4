#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::FakePc;

struct ServicesTest : ::testing::Test {
  FakePc fake;
  Engine e{fake.pc};
  Services& s = e.services;
};

TEST_F(ServicesTest, CountLineStopsOnTheRowsthCallAndThenEveryRowsMinusFourth) {
  s.InitVideo();
  s.ResetPaging();
  fake.front_end.keys = "xy";
  for (int i = 0; i < 24; ++i) s.CountLine();
  EXPECT_EQ(fake.TakeOutput(), "");
  s.CountLine();  // the 25th waits
  EXPECT_EQ(fake.TakeOutput(), "\x19\bx\b \b");
  for (int i = 0; i < 20; ++i) s.CountLine();
  EXPECT_EQ(fake.TakeOutput(), "");
  s.CountLine();  // the 21st after the stop
  EXPECT_EQ(fake.TakeOutput(), "\x19\by\b \b");
}

TEST_F(ServicesTest, AnExtendedKeySatisfiesPauseAndCountLineAsOneKey) {
  fake.front_end.keys = std::string("\0H", 2) + std::string("\0P", 2);
  s.Pause();
  EXPECT_EQ(fake.TakeOutput(), std::string(".\b\0\b \bH\b \b", 10));
  s.LinesLeft = 0;
  s.CountLine();
  EXPECT_EQ(fake.TakeOutput(), std::string("\x19\b\0\b \bP\b \b", 10));
  EXPECT_EQ(s.LinesLeft, 20);
}

TEST_F(ServicesTest, PauseClearsMessageShownAndWaitsOnlyOutsideDryRun) {
  e.interpreter.MessageShown = 1;
  e.interpreter.DryRun = 1;
  s.Pause();
  EXPECT_EQ(fake.Output(), "");
  EXPECT_EQ(e.interpreter.MessageShown, 0);
  EXPECT_EQ(fake.front_end.key_waits, 0);
  e.interpreter.DryRun = 0;
  e.interpreter.MessageShown = 1;
  s.LinesLeft = 3;
  fake.front_end.keys = "k";
  s.Pause();
  EXPECT_EQ(fake.Output(), ".\bk\b \b");
  EXPECT_EQ(s.LinesLeft, 24);
  EXPECT_EQ(e.interpreter.MessageShown, 0);
}

TEST_F(ServicesTest, SoundsAreSilentUnlessSoundIsOn) {
  fake.front_end.keys = "a";
  s.Click();
  s.Beep();
  s.Sweep();
  s.ReadKey();
  EXPECT_TRUE(fake.front_end.tones.empty());

  e.settings.SoundOn = 1;
  s.Click();
  s.Beep();
  EXPECT_EQ(fake.front_end.tones, (std::vector<std::pair<int, int>>{{500, 1}, {200, 15}}));
  fake.front_end.tones.clear();
  s.Sweep();
  ASSERT_EQ(fake.front_end.tones.size(), 125u);
  EXPECT_EQ(fake.front_end.tones.front(), std::make_pair(800, 1));
  EXPECT_EQ(fake.front_end.tones.back(), std::make_pair(304, 1));
}

TEST_F(ServicesTest, ReadKeyClicksForEveryByteButTheZeroOfAnExtendedKey) {
  e.settings.SoundOn = 1;
  fake.front_end.keys = std::string("a\0K", 3);
  EXPECT_EQ(s.ReadKey(), 'a');
  EXPECT_EQ(s.ReadKey(), 0);
  EXPECT_EQ(s.ReadKey(), 75);
  EXPECT_EQ(fake.front_end.tones.size(), 2u);
  EXPECT_EQ(fake.Output(), std::string("a\0K", 3));  // the echo of each byte
}

TEST_F(ServicesTest, ShiftHeldReadsBothShiftBits) {
  EXPECT_EQ(s.ShiftHeld(), 0);
  fake.front_end.shift_held = true;
  EXPECT_EQ(s.ShiftHeld(), 3);
}

TEST_F(ServicesTest, VideoModesAndTheScreenSize) {
  s.InitVideo();
  EXPECT_EQ(s.Columns, 80);
  EXPECT_EQ(s.Rows, 25);
  EXPECT_EQ(s.VideoMode, 3);
  e.pc.Write("keep");
  s.SetVideoMode(3);  // the current mode: nothing happens, the screen stays
  EXPECT_EQ(fake.pc.Screen().RowText(0), "keep");
  s.SetVideoMode(1);
  EXPECT_EQ(s.Columns, 40);
  EXPECT_EQ(fake.pc.Screen().RowText(0), "");
  s.SetVideoMode(0x12);
  EXPECT_EQ(s.Rows, 30);
  s.SetVideoMode(0x42);  // unknown to the BIOS: the mode stays
  EXPECT_EQ(s.VideoMode, 0x12);
  s.StartVideoMode = 3;
  s.RestoreVideoMode();
  EXPECT_EQ(s.VideoMode, 3);
  EXPECT_EQ(fake.Output().find("Program can't run"), std::string::npos);
}

TEST_F(ServicesTest, ClearScreenPrintsRowsPlusOneLineFeeds) {
  s.InitVideo();
  s.ClearScreen();
  EXPECT_EQ(fake.Output(), std::string(26, '\n'));
}

TEST_F(ServicesTest, QueryCodePageKnowsOnly852And867) {
  const std::pair<std::optional<uint16_t>, uint16_t> cases[] = {
      {437, 437}, {850, 437}, {852, 852}, {867, 867}, {std::nullopt, 437}};
  for (const auto& [reported, expected] : cases) {
    fake.pc.SetActiveCodePage(reported);
    EXPECT_EQ(s.QueryCodePage(), expected);
  }
}

TEST_F(ServicesTest, FlushKeysEmptiesTheBiosBuffer) {
  s.PokeWord(Pc::kBiosSegment, Pc::kKeyboardTail, 0x24);
  s.FlushKeys();
  EXPECT_EQ(s.PeekWord(Pc::kBiosSegment, Pc::kKeyboardHead), 0x24);
}

}  // namespace
}  // namespace vellumor
