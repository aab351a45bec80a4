#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::ExtendedKey;
using testing::FakePc;

// The echo of an extended key's two bytes, each erased as the waiting routines erase it.
std::string ErasedEcho(uint8_t scan_code) {
  return std::string(1, '\0') + "\b \b" + static_cast<char>(scan_code) + "\b \b";
}

struct ServicesTest : ::testing::Test {
  FakePc fake;
  Engine e{fake.pc};
  Services& sv = e.services;
};

TEST_F(ServicesTest, CountLineStopsOnTheRowsthCallAndThenEveryRowsMinusFourth) {
  sv.InitVideo();
  sv.ResetPaging();
  fake.front_end.keys = "xy";
  for (int i = 0; i < 24; ++i) sv.CountLine();
  EXPECT_EQ(fake.TakeOutput(), "");
  sv.CountLine();  // the 25th waits
  EXPECT_EQ(fake.TakeOutput(), "\x19\bx\b \b");
  for (int i = 0; i < 20; ++i) sv.CountLine();
  EXPECT_EQ(fake.TakeOutput(), "");
  sv.CountLine();  // the 21st after the stop
  EXPECT_EQ(fake.TakeOutput(), "\x19\by\b \b");
}

TEST_F(ServicesTest, AnExtendedKeySatisfiesPauseAndCountLineAsOneKey) {
  fake.front_end.keys = ExtendedKey(dos_keys::kUp) + ExtendedKey(dos_keys::kDown);
  sv.Pause();
  EXPECT_EQ(fake.TakeOutput(), ".\b" + ErasedEcho(dos_keys::kUp));
  sv.LinesLeft = 0;
  sv.CountLine();
  EXPECT_EQ(fake.TakeOutput(), "\x19\b" + ErasedEcho(dos_keys::kDown));
  EXPECT_EQ(sv.LinesLeft, 20);
}

TEST_F(ServicesTest, PauseClearsMessageShownAndWaitsOnlyOutsideDryRun) {
  e.interpreter.MessageShown = 1;
  e.interpreter.DryRun = 1;
  sv.Pause();
  EXPECT_EQ(fake.Output(), "");
  EXPECT_EQ(e.interpreter.MessageShown, 0);
  EXPECT_EQ(fake.front_end.key_waits, 0);
  e.interpreter.DryRun = 0;
  e.interpreter.MessageShown = 1;
  sv.LinesLeft = 3;
  fake.front_end.keys = "k";
  sv.Pause();
  EXPECT_EQ(fake.Output(), ".\bk\b \b");
  EXPECT_EQ(sv.LinesLeft, 24);
  EXPECT_EQ(e.interpreter.MessageShown, 0);
}

TEST_F(ServicesTest, SoundsAreSilentUnlessSoundIsOn) {
  fake.front_end.keys = "a";
  sv.Click();
  sv.Beep();
  sv.Sweep();
  sv.ReadKey();
  EXPECT_TRUE(fake.front_end.tones.empty());

  e.settings.SoundOn = 1;
  sv.Click();
  sv.Beep();
  EXPECT_EQ(fake.front_end.tones, (std::vector<std::pair<int, int>>{{500, 1}, {200, 15}}));
  fake.front_end.tones.clear();
  sv.Sweep();
  ASSERT_EQ(fake.front_end.tones.size(), 125u);
  EXPECT_EQ(fake.front_end.tones.front(), std::make_pair(800, 1));
  EXPECT_EQ(fake.front_end.tones.back(), std::make_pair(304, 1));
}

TEST_F(ServicesTest, ReadKeyClicksForEveryByteButTheZeroOfAnExtendedKey) {
  e.settings.SoundOn = 1;
  fake.front_end.keys = "a" + ExtendedKey(dos_keys::kLeft);
  EXPECT_EQ(sv.ReadKey(), 'a');
  EXPECT_EQ(sv.ReadKey(), 0);
  EXPECT_EQ(sv.ReadKey(), dos_keys::kLeft);
  EXPECT_EQ(fake.front_end.tones.size(), 2u);
  EXPECT_EQ(fake.Output(), "a" + ExtendedKey(dos_keys::kLeft));  // the echo of each byte
}

TEST_F(ServicesTest, ShiftHeldReadsBothShiftBits) {
  EXPECT_EQ(sv.ShiftHeld(), 0);
  fake.front_end.shift_held = true;
  EXPECT_EQ(sv.ShiftHeld(), 3);
}

TEST_F(ServicesTest, VideoModesAndTheScreenSize) {
  sv.InitVideo();
  EXPECT_EQ(sv.Columns, 80);
  EXPECT_EQ(sv.Rows, 25);
  EXPECT_EQ(sv.VideoMode, 3);
  e.pc.Write("keep");
  sv.SetVideoMode(3);  // the current mode: nothing happens, the screen stays
  EXPECT_EQ(fake.pc.Screen().RowText(0), "keep");
  sv.SetVideoMode(1);
  EXPECT_EQ(sv.Columns, 40);
  EXPECT_EQ(fake.pc.Screen().RowText(0), "");
  sv.SetVideoMode(0x12);
  EXPECT_EQ(sv.Rows, 30);
  sv.SetVideoMode(0x42);  // unknown to the BIOS: the mode stays
  EXPECT_EQ(sv.VideoMode, 0x12);
  sv.StartVideoMode = 3;
  sv.RestoreVideoMode();
  EXPECT_EQ(sv.VideoMode, 3);
  EXPECT_EQ(fake.Output().find("Program can't run"), std::string::npos);
}

TEST_F(ServicesTest, ClearScreenPrintsRowsPlusOneLineFeeds) {
  sv.InitVideo();
  sv.ClearScreen();
  EXPECT_EQ(fake.Output(), std::string(26, '\n'));
}

TEST_F(ServicesTest, QueryCodePageKnowsOnly852And867) {
  const std::pair<std::optional<uint16_t>, uint16_t> cases[] = {
      {437, 437}, {850, 437}, {852, 852}, {867, 867}, {std::nullopt, 437}};
  for (const auto& [reported, expected] : cases) {
    fake.pc.SetActiveCodePage(reported);
    EXPECT_EQ(sv.QueryCodePage(), expected);
  }
}

TEST_F(ServicesTest, FlushKeysEmptiesTheBiosBuffer) {
  sv.PokeWord(Pc::kBiosSegment, Pc::kKeyboardTail, 0x24);
  sv.FlushKeys();
  EXPECT_EQ(sv.PeekWord(Pc::kBiosSegment, Pc::kKeyboardHead), 0x24);
}

}  // namespace
}  // namespace vellumor
