#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"

namespace vellumor {
namespace {

using testing::Encipher;
using testing::FakePc;
using testing::RecordedReports;
using testing::TempDir;
using testing::UseGameText;
using Reports = std::vector<std::string>;

struct ReaderTest : ::testing::Test {
  void Use(const std::string& stored) { UseGameText(e, stored); }

  TempDir dir;
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
  Reader& r = e.reader;
};

// A plain text of `length` bytes in which the byte at p is a letter that tells p apart.
std::string Numbered(size_t length) {
  std::string text = "TEXTFILE";
  while (text.size() < length) text.push_back(static_cast<char>('A' + text.size() % 23));
  return text.substr(0, length);
}

TEST_F(ReaderTest, PastTheEndEveryReadGives26AndAdvances) {
  Use("TEXTAB");
  r.SetTextPos(6);
  EXPECT_EQ(r.GetAbsChar(), kEndOfText);
  EXPECT_EQ(r.GetTextPos(), 7);
  EXPECT_EQ(r.GetAbsChar(), kEndOfText);
  EXPECT_EQ(r.GetTextPos(), 8);
  r.SetTextPos(-1);
  EXPECT_EQ(r.GetAbsChar(), kEndOfText);
  EXPECT_EQ(r.GetTextPos(), 0);
  EXPECT_EQ(r.GetAbsChar(), 'T');
}

TEST_F(ReaderTest, LineEndsAndTabsAreBlanksAndRunsFold) {
  Use("TEXTA\r\n  B\tC");
  r.SetTextPos(4);
  EXPECT_EQ(r.GetChar(), 'A');
  EXPECT_EQ(r.GetChar(), ' ');
  EXPECT_EQ(r.GetChar(), 'B');
  EXPECT_EQ(r.GetChar(), ' ');
  EXPECT_EQ(r.GetChar(), 'C');
  EXPECT_EQ(r.GetChar(), kEndOfText);
  r.SetTextPos(4);
  r.GetChar();
  EXPECT_EQ(r.GetNonBlank(), 'B');
  EXPECT_TRUE(reports.messages.empty());
}

TEST_F(ReaderTest, TheLastCharacterSurvivesAJump) {
  Use("TEXT A B");
  r.SetTextPos(6);  // the blank behind A
  EXPECT_EQ(r.GetChar(), ' ');
  r.SetTextPos(4);  // another blank: skipped, since a blank was produced last
  EXPECT_EQ(r.GetChar(), 'A');
}

TEST_F(ReaderTest, ControlCharactersAreReportedAndReturned) {
  Use(std::string("TEXT\x07\xC8\x7F", 7) + static_cast<char>(kEndOfText));
  r.SetTextPos(4);
  EXPECT_EQ(r.GetChar(), 7);
  EXPECT_EQ(reports.messages, Reports{"Invalid character in text file."});
  EXPECT_EQ(reports.places, Reports{"char GetChar()"});
  EXPECT_EQ(r.GetChar(), 200);
  EXPECT_EQ(r.GetChar(), 127);
  EXPECT_EQ(r.GetChar(), kEndOfText);  // an inner end mark passes unreported
  EXPECT_EQ(reports.messages.size(), 1u);
}

TEST_F(ReaderTest, StepBack) {
  struct Case {
    std::string text;
    int reads;   // GetChar calls before StepBack, from position 4
    int32_t at;  // TextPos afterwards
  } cases[] = {
      {"TEXTAB", 2, 5},         // back onto the second letter
      {"TEXTA   B", 2, 5},      // behind the first blank of a run: onto it
      {"TEXTA   B", 3, 8},      // behind B
      {"TEXTA \r\n\tB", 2, 5},  // line ends and tabs count as blanks
      {"TEXT", 1, 4},           // the end mark past the end
  };
  for (const Case& c : cases) {
    Use(c.text);
    r.SetTextPos(4);
    for (int i = 0; i < c.reads; ++i) r.GetChar();
    r.StepBack();
    EXPECT_EQ(r.GetTextPos(), c.at) << c.text << " " << c.reads;
  }
  // After three blanks of a run, read one at a time, StepBack goes to the first of them.
  Use("TEXTA   B");
  r.SetTextPos(8);
  r.StepBack();
  EXPECT_EQ(r.GetTextPos(), 5);
}

TEST_F(ReaderTest, BlocksBeginWhereTheReadMissed) {
  const uint8_t key[4] = {0x11, 0x22, 0x33, 0x44};
  const std::string plain = Numbered(30000);
  Use(Encipher(plain, key));
  r.SetTextPos(5000);
  EXPECT_EQ(r.GetAbsChar(), static_cast<uint8_t>(plain[5000]));
  EXPECT_EQ(r.CacheLast, 3);
  EXPECT_EQ(r.CacheStart[3], 5000);
  r.SetTextPos(4999);
  EXPECT_EQ(r.GetAbsChar(), static_cast<uint8_t>(plain[4999]));
  EXPECT_EQ(r.CacheLast, 2);
  EXPECT_EQ(r.CacheStart[2], 4999);
  // A hit in another block leaves CacheLast as it is.
  r.SetTextPos(9095);
  EXPECT_EQ(r.GetAbsChar(), static_cast<uint8_t>(plain[9095]));
  EXPECT_EQ(r.CacheLast, 2);
  EXPECT_EQ(r.CacheStart[1], -4096);
  // Every byte of a block is deciphered with the key of its own position.
  for (int32_t p = 4999; p < 4999 + 4096; p += 7) {
    r.SetTextPos(p);
    ASSERT_EQ(r.GetAbsChar(), static_cast<uint8_t>(plain[p])) << p;
  }
  EXPECT_EQ(r.CacheLast, 2);
}

TEST_F(ReaderTest, AMissReplacesTheLeastRecentlyFilledBlock) {
  Use(Numbered(30000));
  for (int32_t p : {0, 5000, 10000, 15000}) {
    r.SetTextPos(p);
    r.GetAbsChar();
  }
  EXPECT_EQ(r.CacheStart, (std::array<int32_t, 4>{15000, 10000, 5000, 0}));
  r.SetTextPos(20000);
  EXPECT_EQ(r.GetAbsChar(), 'A' + 20000 % 23);
  EXPECT_EQ(r.CacheStart, (std::array<int32_t, 4>{15000, 10000, 5000, 20000}));
  EXPECT_EQ(r.CacheLast, 3);
  r.SetTextPos(100);  // no longer cached
  EXPECT_EQ(r.GetAbsChar(), 'A' + 100 % 23);
  EXPECT_EQ(r.CacheStart[2], 100);
}

TEST_F(ReaderTest, AShortBlockAtTheEndIsNoError) {
  Use(Numbered(4100));
  r.SetTextPos(4098);
  EXPECT_EQ(r.GetAbsChar(), 'A' + 4098 % 23);
  EXPECT_EQ(r.GetAbsChar(), 'A' + 4099 % 23);
  EXPECT_EQ(r.GetAbsChar(), kEndOfText);
  EXPECT_TRUE(reports.messages.empty());
}

TEST_F(ReaderTest, AFileBeginningWithTextIsPlain) {
  Use("TEXTFILE");
  EXPECT_EQ(r.Key, (std::array<uint8_t, 4>{0, 0, 0, 0}));
  r.SetTextPos(4);
  EXPECT_EQ(r.GetAbsChar(), 'F');
}

TEST_F(ReaderTest, NoTextEndsTheProgramWithGoodBye) {
  Use("");
  fake.front_end.keys = "x";
  try {
    r.GetAbsChar();
    FAIL() << "no stop";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 3);
  }
  EXPECT_EQ(fake.Output(), "\nGood-bye, bastard.\nDon't change this game.\n.\bx\b \b");
  EXPECT_EQ(r.TextFile, -1);  // closed by Done
}

TEST_F(ReaderTest, ModifiedStopEndsTheTextAtTheNextNonBlank) {
  Use("TEXT A B");
  r.ModifiedStop = 1;
  r.SetTextPos(4);
  EXPECT_EQ(r.GetNonBlank(), 'A');  // this one still comes through
  EXPECT_EQ(r.TextLength, 0u);
  fake.front_end.keys = "x";
  EXPECT_THROW(r.GetChar(), ProgramEnd);
  EXPECT_NE(fake.Output().find("Good-bye, bastard."), std::string::npos);
}

TEST_F(ReaderTest, GetTextLengthStopsWithoutText) {
  Use("TEXT");
  EXPECT_EQ(r.GetTextLength(), 4);
  r.TextLength = 0;
  fake.front_end.keys = "x";
  EXPECT_THROW(r.GetTextLength(), ProgramEnd);
}

}  // namespace
}  // namespace vellumor
