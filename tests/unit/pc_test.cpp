// The emulated PC on its own: the BIOS video modes, the BIOS data area with its keyboard ring,
// DOS character input, and find first / find next. Expectations are the machine's, written out.
#include "platform/pc/pc.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/font8x8.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::FakeFrontEnd;
using testing::TempDir;

constexpr uint16_t kBios = 0x0040;
constexpr uint16_t kHead = 0x001A;
constexpr uint16_t kTail = 0x001C;

// A front end whose keys are typed ahead: they wait until the Pc takes them into its ring.
struct TypingFrontEnd : FakeFrontEnd {
  bool PollKey(Key& key) override {
    if (typed.empty()) return false;
    key = typed.front();
    typed.pop_front();
    return true;
  }
  void Type(const std::string& letters) {
    for (char c : letters) typed.push_back(Key{Key::Kind::Pressed, static_cast<uint8_t>(c), 0});
  }
  std::deque<Key> typed;
};

struct PcTest : ::testing::Test {
  TypingFrontEnd front_end;
  Pc pc{front_end};

  std::string ReadChars(int count) {
    std::string read;
    for (int i = 0; i < count; ++i) read += static_cast<char>(pc.ReadCharWithEcho());
    return read;
  }
};

struct ModeCase {
  uint16_t mode;
  int columns;
  int rows;
};

TEST_F(PcTest, EveryVideoModeHasItsTextGrid) {
  const std::vector<ModeCase> cases = {
      {0x00, 40, 25}, {0x01, 40, 25}, {0x02, 80, 25}, {0x03, 80, 25}, {0x04, 40, 25},
      {0x05, 40, 25}, {0x06, 80, 25}, {0x07, 80, 25}, {0x0D, 40, 25}, {0x0E, 80, 25},
      {0x0F, 80, 25}, {0x10, 80, 25}, {0x11, 80, 30}, {0x12, 80, 30}, {0x13, 40, 25},
  };
  for (const auto& c : cases) {
    pc.SetVideoMode(c.mode == 0x03 ? 0x07 : 0x03);
    pc.Write("text");
    pc.SetVideoMode(c.mode);
    EXPECT_EQ(pc.GetVideoMode(), c.mode) << c.mode;
    EXPECT_EQ(pc.GetVideoColumns(), c.columns) << c.mode;
    EXPECT_EQ(pc.PeekByte(kBios, 0x0084) + 1, c.rows) << c.mode;
    EXPECT_EQ(pc.Screen().Columns(), c.columns) << c.mode;
    EXPECT_EQ(pc.Screen().Rows(), c.rows) << c.mode;
    EXPECT_EQ(pc.Screen().Text(), "") << "a mode change clears the screen: " << c.mode;
  }
}

// The glyph of `code` in text cell (column, row) of the mode 13h picture, as drawn there.
bool GlyphAt(const Pc& pc, uint8_t code, int column, int row) {
  const uint8_t* bits = Glyph8x8(code);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (bits[y] >> (7 - x)) & 1;
      const uint8_t pixel = pc.FrameBuffer()[(row * 8 + y) * 320 + column * 8 + x];
      if ((pixel != 0) != on) return false;
    }
  }
  return true;
}

TEST_F(PcTest, TextInMode13hScrollsThePictureByOneTextRow) {
  pc.SetVideoMode(0x13);
  pc.Write("A\nB" + std::string(24, '\n') + "C");  // one row below the last: one scroll
  EXPECT_EQ(pc.Screen().Text(), "B" + std::string(24, '\n') + "C");
  EXPECT_TRUE(GlyphAt(pc, 'B', 0, 0));
  EXPECT_TRUE(GlyphAt(pc, ' ', 0, 1));
  EXPECT_TRUE(GlyphAt(pc, 'C', 0, 24));
  pc.Write("\nD");
  EXPECT_TRUE(GlyphAt(pc, ' ', 0, 0));
  EXPECT_TRUE(GlyphAt(pc, 'C', 0, 23));
  EXPECT_TRUE(GlyphAt(pc, 'D', 0, 24));
}

TEST_F(PcTest, AnUnknownVideoModeLeavesModeAndScreen) {
  EXPECT_EQ(pc.GetVideoMode(), 0x03);
  pc.Write("kept");
  for (const uint16_t mode :
       std::initializer_list<uint16_t>{0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x14, 0x103}) {
    pc.SetVideoMode(mode);
    EXPECT_EQ(pc.GetVideoMode(), 0x03) << mode;
    EXPECT_EQ(pc.GetVideoColumns(), 80) << mode;
    EXPECT_EQ(pc.PeekByte(kBios, 0x0084), 24) << mode;
    EXPECT_EQ(pc.Screen().Text(), "kept") << mode;
  }
}

TEST_F(PcTest, TheKeyboardRingStartsEmptyAtItsFirstWord) {
  EXPECT_EQ(pc.PeekWord(kBios, kHead), 0x001E);
  EXPECT_EQ(pc.PeekWord(kBios, kTail), 0x001E);
}

TEST_F(PcTest, TypedAheadKeysStandInTheRingWhenItIsLookedAt) {
  front_end.Type("ab");
  front_end.typed.push_back(Key{Key::Kind::Pressed, 0, dos_keys::kUp});
  EXPECT_EQ(pc.PeekWord(kBios, kTail), 0x0024);
  EXPECT_EQ(pc.PeekWord(kBios, kHead), 0x001E);
  EXPECT_EQ(pc.PeekWord(kBios, 0x001E), 'a');
  EXPECT_EQ(pc.PeekWord(kBios, 0x0020), 'b');
  EXPECT_EQ(pc.PeekWord(kBios, 0x0022), dos_keys::kUp << 8);
  EXPECT_EQ(ReadChars(4), "ab" + testing::ExtendedKey(dos_keys::kUp));
  EXPECT_EQ(front_end.key_waits, 0);
}

TEST_F(PcTest, AFullRingHoldsFifteenKeysAndDropsTheRest) {
  front_end.Type("ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(pc.PeekWord(kBios, kTail), 0x003C);
  EXPECT_EQ(pc.PeekWord(kBios, kHead), 0x001E);
  EXPECT_TRUE(front_end.typed.empty());
  front_end.keys = "z";
  EXPECT_EQ(ReadChars(16), "ABCDEFGHIJKLMNOz");
  EXPECT_EQ(front_end.key_waits, 1);
}

TEST_F(PcTest, TheRingWrapsFromItsLastWordToItsFirst) {
  front_end.Type("0123456789");
  EXPECT_EQ(pc.PeekWord(kBios, kTail), 0x0032);
  EXPECT_EQ(ReadChars(10), "0123456789");
  EXPECT_EQ(pc.PeekWord(kBios, kHead), 0x0032);
  front_end.Type("abcdefghij");
  EXPECT_EQ(pc.PeekWord(kBios, kTail), 0x0026);  // six words to the end, then four from the start
  EXPECT_EQ(pc.PeekWord(kBios, 0x003C), 'f');
  EXPECT_EQ(pc.PeekWord(kBios, 0x001E), 'g');
  EXPECT_EQ(ReadChars(10), "abcdefghij");
  EXPECT_EQ(pc.PeekWord(kBios, kHead), 0x0026);
}

TEST_F(PcTest, WritingTheTailIntoTheHeadDropsTypedAheadKeys) {
  front_end.Type("typed");
  pc.PokeWord(kBios, kHead, pc.PeekWord(kBios, kTail));
  front_end.keys = "k";
  EXPECT_EQ(ReadChars(1), "k");
  EXPECT_EQ(front_end.key_waits, 1);
}

TEST_F(PcTest, CharacterInputEchoesAndGivesAnExtendedKeyInTwoCalls) {
  front_end.keys = "x" + testing::ExtendedKey(dos_keys::kF1);
  EXPECT_EQ(pc.ReadCharWithEcho(), 'x');
  EXPECT_EQ(pc.ReadCharWithEcho(), 0);
  EXPECT_EQ(pc.ReadCharWithEcho(), dos_keys::kF1);
  pc.Flush();
  EXPECT_EQ(front_end.output, "x" + testing::ExtendedKey(dos_keys::kF1));
}

TEST_F(PcTest, CtrlCAndTheEndOfInputEndTheProgramWith130) {
  front_end.keys = std::string(1, dos_keys::kCharBreak);
  try {
    pc.ReadCharWithEcho();
    ADD_FAILURE() << "Ctrl-C did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 130);
  }
  EXPECT_EQ(front_end.output, "^C\n");
  try {
    pc.ReadCharWithEcho();
    ADD_FAILURE() << "the end of input did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 130);
  }
}

TEST_F(PcTest, TheFlagsByteShowsShiftAndKeepsItsOtherBits) {
  pc.PokeWord(kBios, 0x0017, 0x0010);
  EXPECT_EQ(pc.PeekByte(kBios, 0x0017), 0x10);
  front_end.shift_held = true;
  EXPECT_EQ(pc.PeekByte(kBios, 0x0017), 0x13);
  front_end.shift_held = false;
  EXPECT_EQ(pc.PeekByte(kBios, 0x0017), 0x10);
}

TEST_F(PcTest, OnlyTheBiosDataAreaIsMemory) {
  pc.PokeWord(0xA000, 0x0000, 0x1234);
  EXPECT_EQ(pc.PeekWord(0xA000, 0x0000), 0);
  EXPECT_EQ(pc.PeekByte(kBios, 0x0100), 0);
  pc.PokeWord(kBios, 0x0050, 0xBEEF);
  EXPECT_EQ(pc.PeekWord(kBios, 0x0050), 0xBEEF);
  EXPECT_EQ(pc.PeekByte(kBios, 0x0051), 0xBE);
}

TEST(PcFiles, FindFirstAndNextGiveThe83NamesInUpperCaseInOrder) {
  TempDir dir;
  FakeFrontEnd front_end;
  Pc pc{front_end};
  dir.Write("save2.tsg", "22");
  dir.Write("Save1.Tsg", "1");
  dir.Write("SAVE3.TXT", "");
  dir.Write("longsavename.tsg", "");
  std::filesystem::create_directory("dir.tsg");
  std::vector<std::string> names;
  FindData found;
  for (bool more = pc.FindFirst("*.tsg", 0, found); more; more = pc.FindNext(found)) {
    names.push_back(found.name + " " + std::to_string(found.size));
    EXPECT_EQ(found.attributes & kAttrDirectory, 0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"SAVE1.TSG 1", "SAVE2.TSG 2"}));
  EXPECT_FALSE(pc.FindNext(found));
  ASSERT_TRUE(pc.FindFirst("D*.*", kAttrDirectory, found));
  EXPECT_EQ(found.name, "DIR.TSG");
  EXPECT_EQ(found.attributes, kAttrDirectory);
  EXPECT_FALSE(pc.FindFirst("NONE*.*", 0, found));
}

TEST(PcFiles, TheStateFolderIsMadeWrittenWholeAndRenamedOnlyAsAsked) {
  TempDir dir;
  FakeFrontEnd front_end;
  Pc pc{front_end};
  std::vector<uint8_t> bytes;
  bool missing = false;
  EXPECT_FALSE(pc.WriteStateFile("A.autosave", {1}));  // no state folder set
  const std::string folder = dir.path() + "/state/vellumor";
  pc.SetStateFolder(folder);
  EXPECT_FALSE(pc.ReadStateFile("A.autosave", 100, bytes, missing));
  EXPECT_TRUE(missing);
  // A scratch file of a program that has ended (no process has that id) is removed at the
  // first write; a name with a folder in it is refused.
  std::filesystem::create_directories(folder);
  dir.Write("state/vellumor/FFFFFE00.$$$", "left over");
  ASSERT_TRUE(pc.WriteStateFile("A.autosave", {1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(folder + "/FFFFFE00.$$$"));
  EXPECT_FALSE(pc.WriteStateFile("../A.autosave", {1}));
  ASSERT_TRUE(pc.ReadStateFile("A.autosave", 100, bytes, missing));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(pc.ReadStateFile("A.autosave", 2, bytes, missing));  // longer than asked
  EXPECT_FALSE(missing);

  ASSERT_TRUE(pc.WriteStateFile("B.autosave", {4}));
  EXPECT_FALSE(pc.RenameStateFile("A.autosave", "B.autosave", false));
  EXPECT_TRUE(pc.RenameStateFile("A.autosave", "B.autosave", true));
  ASSERT_TRUE(pc.ReadStateFile("B.autosave", 100, bytes, missing));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(pc.StateFileExists("A.autosave"));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.exists();
  EXPECT_EQ(files, 1u);
}

TEST(PcFiles, FilesAreOpenedWithoutRegardToLetterCase) {
  TempDir dir;
  FakeFrontEnd front_end;
  Pc pc{front_end};
  dir.Write("setup.ini", "SETUPINI");
  const int handle = pc.OpenRead("SETUP.INI");
  ASSERT_GE(handle, 0);
  char buffer[16] = {};
  EXPECT_EQ(pc.ReadFile(handle, buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "SETUPINI");
  EXPECT_EQ(pc.ReadFile(handle, buffer, sizeof buffer), 0);
  EXPECT_TRUE(pc.CloseFile(handle));
  EXPECT_FALSE(pc.CloseFile(handle));
  EXPECT_TRUE(pc.FileExists("Setup.Ini"));
  EXPECT_EQ(pc.CreateNew("SETUP.INI"), -1) << "an existing file in another case is not replaced";
  EXPECT_EQ(dir.Read("setup.ini"), "SETUPINI");
  EXPECT_TRUE(pc.DeleteFile("SETUP.ini"));
  EXPECT_FALSE(dir.Exists("setup.ini"));
}

}  // namespace
}  // namespace vellumor
