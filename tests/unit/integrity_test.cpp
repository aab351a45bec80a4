#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::ComputedCodeOf;
using testing::Encipher;
using testing::FakePc;
using testing::RecordedReports;
using testing::SealGameText;
using testing::TempDir;
using testing::UseGameText;
using Reports = std::vector<std::string>;

const std::string kGame =
    "TEXTFILE00000000\r\n[INFO]\r\nNAME=(A small game)\r\nSTARTPOSITION=HALL\r\n"
    "[HALL]\r\nM (A hall.)\r\nLOOK: M (Nothing here.)\r\n";

// An engine on `stored`, after CheckIntegrity.
struct Checked {
  explicit Checked(const std::string& stored, const std::string& keys = "") {
    UseGameText(e, stored);
    fake.front_end.keys = keys;
    e.integrity.CheckIntegrity();
  }
  TempDir dir;
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
};

std::string WithField(std::string plain, const std::string& field) {
  return plain.replace(8, 8, field);
}

std::string Hex(uint32_t code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
  return text;
}

TEST(Integrity, TheCodeOfAFixedTextNeverChanges) {
  // Sealed games carry their code: the mixing constants are fixed for good.
  EXPECT_EQ(Hex(ComputedCodeOf(kGame)), "1F358E74");
}

TEST(Integrity, TheCodeIsOverThePlainTextBehindTheHeader) {
  const uint32_t code = ComputedCodeOf(kGame);
  const uint8_t key1[4] = {1, 2, 3, 4};
  const uint8_t key2[4] = {0xF0, 0x0D, 0xBE, 0xEF};
  const std::string sealed1 = SealGameText(kGame, key1);
  const std::string sealed2 = SealGameText(kGame, key2);
  EXPECT_NE(sealed1, sealed2);
  EXPECT_EQ(Checked(sealed1).e.integrity.ComputedCode, code);
  EXPECT_EQ(Checked(sealed2).e.integrity.ComputedCode, code);
  // The code field itself is not covered.
  EXPECT_EQ(ComputedCodeOf(WithField(kGame, "12345678")), code);
}

TEST(Integrity, WhatChangesTheCode) {
  const uint32_t code = ComputedCodeOf(kGame);
  const size_t blank = kGame.find("A hall") + 1;
  std::string tab = kGame;
  tab[blank] = '\t';
  EXPECT_NE(ComputedCodeOf(tab), code);
  std::string two_blanks = kGame;
  two_blanks.insert(blank, " ");
  EXPECT_NE(ComputedCodeOf(two_blanks), code);
  std::string swapped = kGame;
  std::swap(swapped[40], swapped[41]);
  EXPECT_NE(ComputedCodeOf(swapped), code);
  EXPECT_NE(ComputedCodeOf(kGame + " "), code);
}

TEST(Integrity, EveryByteCounts) {
  // Each position from 16 on, changed to any of a few values, gives a code of its own.
  const std::string text = kGame.substr(0, 60);
  std::set<uint32_t> codes{ComputedCodeOf(text)};
  size_t variants = 1;
  for (size_t p = 16; p < text.size(); ++p) {
    for (int delta : {1, 2, 32, 128}) {
      std::string changed = text;
      changed[p] = static_cast<char>(changed[p] ^ delta);
      if (changed[p] == kEndOfText) continue;
      codes.insert(ComputedCodeOf(changed));
      ++variants;
    }
  }
  EXPECT_EQ(codes.size(), variants);
}

TEST(Integrity, NothingBehindAnInnerEndMarkCounts) {
  const std::string head = kGame + "\x1a";
  EXPECT_EQ(ComputedCodeOf(head + "one tail"), ComputedCodeOf(head + "another tail"));
  EXPECT_EQ(ComputedCodeOf(head), ComputedCodeOf(head + "x"));
  // An end mark as the last byte reads as the one past the end of the file.
  EXPECT_EQ(ComputedCodeOf(head), ComputedCodeOf(kGame));
}

TEST(Integrity, ACorrectCodeIsShownWithoutPause) {
  const uint8_t key[4] = {9, 8, 7, 6};
  Checked c(SealGameText(kGame, key));
  EXPECT_EQ(c.e.integrity.StoredCode, c.e.integrity.ComputedCode);
  EXPECT_EQ(c.fake.Output(), "  integrity code " + Hex(c.e.integrity.ComputedCode) + "\n");
  EXPECT_EQ(c.e.reader.ModifiedStop, 0);
  EXPECT_EQ(c.fake.front_end.key_waits, 0);
}

TEST(Integrity, LowerCaseDigitsReadLikeUpperCase) {
  std::string field = Hex(ComputedCodeOf(kGame));
  for (char& ch : field) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  Checked c(WithField(kGame, field));
  EXPECT_EQ(c.e.integrity.StoredCode, c.e.integrity.ComputedCode);
}

TEST(Integrity, TheShowCodeValueShowsTheComputedCodeAndPauses) {
  for (const char* field : {"FFFFFFFF", "ffffffff"}) {
    Checked c(WithField(kGame, field), "x");
    const std::string code = Hex(ComputedCodeOf(kGame));
    EXPECT_EQ(c.fake.Output(), "  integrity code " + code + "\n.\bx\b \b");
    EXPECT_EQ(c.e.integrity.StoredCode, c.e.integrity.ComputedCode);
    EXPECT_EQ(c.e.reader.ModifiedStop, 0);
  }
}

TEST(Integrity, AWrongCodeStopsOnlyALargeGame) {
  struct Case {
    size_t length;
    uint16_t stop;
  } cases[] = {{20625, 0}, {20626, 1}, {30000, 1}};
  for (const Case& c : cases) {
    std::string plain = kGame;
    plain.resize(c.length, ' ');
    Checked checked(WithField(plain, "00000001"));
    EXPECT_EQ(checked.fake.Output(), "  integrity code 00000001\n");
    EXPECT_EQ(checked.e.reader.ModifiedStop, c.stop) << c.length;
  }
  // A correct code never stops, however long the game.
  std::string plain = kGame;
  plain.resize(30000, ' ');
  const uint8_t key[4] = {0, 0, 0, 0};
  EXPECT_EQ(Checked(SealGameText(plain, key)).e.reader.ModifiedStop, 0);
}

TEST(Integrity, AStoredCodeShowsAsEightUpperCaseDigits) {
  for (const char* field : {"0000ABCD", "deadbeef", "10000000", "FFFFFFFE", "0F0F0F0F"}) {
    std::string shown = field;
    for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Checked c(WithField(kGame, field));
    EXPECT_EQ(c.fake.Output(), "  integrity code " + shown + "\n") << field;
  }
}

TEST(Integrity, ABadCodeFieldCountsAsZero) {
  Checked c(WithField(kGame, "12G45678"));
  EXPECT_EQ(c.reports.messages, Reports{"Bad hex number."});
  EXPECT_EQ(c.e.integrity.StoredCode, 0u);
  EXPECT_EQ(c.fake.Output(), "  integrity code 00000000\n");
}

TEST(IntegrityInBulk, GivesTheCodeAndPositionOfTheReader) {
  std::mt19937 random(7);
  std::string big(70000, 'x');
  for (char& c : big) c = static_cast<char>(random() % 256);
  big[0] = 'x';
  const std::string texts[] = {
      "TEXTFILE",  // shorter than the header
      "TEXTFILE00000000",
      "TEXTFILE00000000A",
      "TEXTFILE00000000[INFO]\r\nNAME=(x)\r\n",
      "TEXTFILE00000000[INFO]\x1a behind an inner end mark",
      "TEXTFILE00000000[INFO]\x1a",
      "TEXTFILE00000000" + std::string(61440 - 16, 'a') + "\x1a" + "b",
      "TEXTFILE00000000" + std::string(61440, '\xff'),
      "TEXTFILE00000000" + big,
  };
  for (const std::string& plain : texts) {
    SCOPED_TRACE(plain.size());
    TempDir dir;
    FakePc fake;
    Engine e{fake.pc};
    static constexpr uint8_t kKey[4] = {0x3C, 0xA5, 0x0F, 0x96};
    UseGameText(e, Encipher(plain, kKey));
    e.integrity.ComputeCodeByteByByte();
    const uint32_t expected = e.integrity.ComputedCode;
    const int32_t expected_pos = e.reader.TextPos;
    e.integrity.ComputedCode = 0;
    e.reader.TextPos = 0;
    e.integrity.ComputeCode();
    EXPECT_EQ(e.integrity.ComputedCode, expected);
    EXPECT_EQ(e.reader.TextPos, expected_pos);
  }
}

TEST(IntegrityInBulk, ALargeGameHasTheCodeItCarries) {
  // A text of many chunks, loaded as a start loads it: the code is the one that the text
  // carries, with no warning.
  std::string plain =
      "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n[HALL]\r\nM (A hall.)\r\n";
  plain += "[FILLER]\r\nM (" + std::string(256 * 1024, 'f') + ")\r\n";
  static constexpr uint8_t kKey[4] = {0x11, 0x22, 0x33, 0x44};
  TempDir dir;
  dir.Write("GAME.TXT", SealGameText(plain, kKey));
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
  std::strcpy(reinterpret_cast<char*>(e.settings.TextFileName.data()), "game.txt");
  e.loader.InitText();
  e.integrity.CheckIntegrity();
  EXPECT_EQ(e.integrity.StoredCode, e.integrity.ComputedCode);
  const uint32_t computed = e.integrity.ComputedCode;
  const int32_t text_pos = e.reader.TextPos;
  e.integrity.ComputeCodeByteByByte();
  EXPECT_EQ(computed, e.integrity.ComputedCode);
  EXPECT_EQ(text_pos, e.reader.TextPos);
  EXPECT_TRUE(reports.messages.empty());
}

}  // namespace
}  // namespace vellumor
