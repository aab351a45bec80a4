// Loading the game text file and its integrity code, as the player sees them at start-up.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::ComputedCodeOf;
using testing::RunProgram;
using testing::ScreenAfter;
using testing::SealGameText;
using testing::TempDir;

const uint8_t kKey[4] = {0x5A, 0xC3, 0x17, 0x80};
const std::string kRule(80, '=');
const std::string kGoodBye = "\nGood-bye, bastard.\nDon't change this game.\n";

// The modification warning on a screen of `columns`, answered with "x".
std::string Warning(size_t columns) {
  const std::string rule(columns, '=');
  return rule +
         "WARNING: This game has been modified.\nYou can play modified games shorter than 20kB.\n" +
         rule + ".\bx\b \b";
}

std::string Game(const std::string& header = "TEXTFILE00000000", size_t length = 0) {
  std::string text = header +
                     "\r\n[INFO]\r\nNAME=(The Test of Loading)\r\nSTARTPOSITION=HALL\r\n"
                     "EXIT=(Bye.)\r\n[HALL]\r\nM (A hall.)\r\nLOOK: M (Nothing.)\r\n";
  if (text.size() < length) text.append(length - text.size(), ' ');
  return text;
}

void WriteGame(const TempDir& dir, const std::string& stored, const std::string& settings = "") {
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n" + settings);
  dir.Write("GAME.TXT", stored);
}

// The output from "InitText()" on.
std::string FromInitText(const std::string& out) {
  const size_t at = out.find("InitText()\n");
  return at == std::string::npos ? "" : out.substr(at);
}

TEST(TextFile, ASealedGameShowsItsNameAndCode) {
  TempDir dir;
  dir.Write("PLAIN.TXT", Game());
  const auto seal = RunProgram(
      "vellumor-tool", {"seal", "PLAIN.TXT", "GAME.TXT", "--key", "0badf00d"}, dir.path(), "");
  ASSERT_EQ(seal.exit_code, 0) << seal.err;
  const std::string code = seal.out.substr(0, 8);
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  const auto run = RunProgram("vellumor", {}, dir.path(), "");
  const std::string expected = "InitText()\n" + kRule + "The Test of Loading \n" + kRule +
                               "CheckIntegrity()\n  integrity code " + code + "\nResetGame()\n";
  EXPECT_EQ(FromInitText(run.out).substr(0, expected.size()), expected);
  EXPECT_EQ(run.out.find("WARNING"), std::string::npos);
  // On the screen the name stands between two full rows of "=" (the play loop clears it later).
  const std::string screen = ScreenAfter(run.out.substr(0, run.out.find("ResetGame()") + 11));
  EXPECT_NE(screen.find("InitText()\n" + kRule + "\nThe Test of Loading\n" + kRule +
                        "\nCheckIntegrity()\n  integrity code " + code + "\n"),
            std::string::npos)
      << screen;
}

TEST(TextFile, ALargeSealedGameShowsItsCodeAndIsPlayed) {
  // A text of many chunks for the integrity code.
  TempDir dir;
  dir.Write("PLAIN.TXT", Game("TEXTFILE00000000", 300000));
  const auto seal = RunProgram(
      "vellumor-tool", {"seal", "PLAIN.TXT", "GAME.TXT", "--key", "0badf00d"}, dir.path(), "");
  ASSERT_EQ(seal.exit_code, 0) << seal.err;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  const auto run = RunProgram("vellumor", {}, dir.path(), "look\r");
  EXPECT_NE(run.out.find("CheckIntegrity()\n  integrity code " + seal.out.substr(0, 8) +
                         "\nResetGame()\n"),
            std::string::npos);
  EXPECT_EQ(run.out.find("WARNING"), std::string::npos);
  EXPECT_NE(run.out.find("Nothing."), std::string::npos);
}

TEST(TextFile, TheShowCodeValueShowsTheComputedCode) {
  TempDir dir;
  WriteGame(dir, Game("TEXTFILEffffffff"));
  const auto run = RunProgram("vellumor", {}, dir.path(), "x");
  char code[9];
  std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(ComputedCodeOf(Game())));
  EXPECT_NE(run.out.find("CheckIntegrity()\n  integrity code " + std::string(code) +
                         "\n.\bx\b \bResetGame()"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("WARNING"), std::string::npos);
}

// A wrong code warns with rows as wide as the screen and waits for a key. A game of 20626 bytes or
// more then stops with Good-bye at the first non-blank read: in the syntax check with the debug
// setting, else after the title, when the play loop describes the start place; a shorter one is
// played.
TEST(TextFile, AWrongCodeWarnsAndStopsALargeGame) {
  const std::string clear(26, '\n');
  struct Case {
    size_t length;
    std::string settings;
    size_t columns;
    std::string stop_tail;  // how the output ends at the stop; empty: the game is played
  } cases[] = {
      {0, "", 80, ""},
      {20625, "DEBUG=ON\r\n", 80, ""},
      {20625, "VIDEOMODE=01\r\n", 40, ""},
      // The syntax check runs dry, so the Good-bye stop's Pause does not wait there.
      {20626, "DEBUG=ON\r\n", 80, "ResetGame()\nCheckSyntax()\n" + kGoodBye},
      {20626, "", 80,
       "ResetGame()\n" + clear + "PlayGame()\n" + clear + clear + kGoodBye + ".\by\b \b"},
      // A text of many chunks for the integrity code.
      {300000, "DEBUG=ON\r\n", 80, "ResetGame()\nCheckSyntax()\n" + kGoodBye},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string stored = SealGameText(Game("TEXTFILE00000000", c.length), kKey);
    stored[9] ^= 1;  // one digit of the code field
    WriteGame(dir, stored, c.settings);
    const auto run = RunProgram("vellumor", {}, dir.path(), "xy");
    const std::string out = FromInitText(run.out);
    const size_t line_end = out.find('\n', out.find("  integrity code "));
    EXPECT_EQ(out.substr(line_end + 1, Warning(c.columns).size() + 12),
              Warning(c.columns) + "ResetGame()\n")
        << c.length << " " << c.settings;
    if (c.stop_tail.empty()) {
      EXPECT_EQ(run.out.find("Good-bye"), std::string::npos);
      EXPECT_NE(run.out.find("A hall."), std::string::npos);
      EXPECT_EQ(run.exit_code, 130) << c.length << " " << c.settings;
    } else {
      EXPECT_TRUE(run.out.ends_with(c.stop_tail)) << run.out;
      EXPECT_EQ(run.out.find("A hall."), std::string::npos);
      EXPECT_EQ(run.err, "Abnormal program termination\r\n");
      EXPECT_EQ(run.exit_code, 3);
    }
  }
}

TEST(TextFile, OneLetterInTheWrongCaseIsABadHeaderOnce) {
  TempDir dir;
  WriteGame(dir, SealGameText(Game("TEXTFILe00000000"), kKey));
  const auto run = RunProgram("vellumor", {}, dir.path(), "c");
  const std::string report =
      "\nvoid InitText():\nBad header.\nText line 1.\nProgram can't run.\n"
      "Select Abort to terminate it.\n\nAbort, Continue?c\n";
  EXPECT_EQ(FromInitText(run.out).substr(0, 11 + report.size()), "InitText()\n" + report);
  size_t count = 0;
  for (size_t at = run.out.find("Bad header."); at != std::string::npos;
       at = run.out.find("Bad header.", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u);
  // Loading goes on: the name is shown and the code matches.
  EXPECT_NE(run.out.find("The Test of Loading"), std::string::npos);
  EXPECT_EQ(run.out.find("WARNING"), std::string::npos);
}

TEST(TextFile, AnEmptyGameIsTooShortAndEndsWithGoodBye) {
  TempDir dir;
  WriteGame(dir, "");
  const auto run = RunProgram("vellumor", {}, dir.path(), "cx");
  EXPECT_NE(run.out.find("\nvoid InitText():\nBad text file (too short)."), std::string::npos);
  EXPECT_TRUE(run.out.ends_with("\nGood-bye, bastard.\nDon't change this game.\n.\bx\b \b"))
      << run.out;
  EXPECT_EQ(run.err, "Abnormal program termination\r\n");
  EXPECT_EQ(run.exit_code, 3);
}

TEST(TextFile, AMissingGameFileCannotRun) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=NONE.TXT\r\n");
  const auto run = RunProgram("vellumor", {}, dir.path(), "a");
  EXPECT_TRUE(run.out.ends_with(
      "InitText()\n\nvoid InitText():\nError opening text file. Possibly bad file specification "
      "in SETUP.INI.\nProgram can't run.\nSelect Abort to terminate it.\n\nAbort, Continue?a"))
      << run.out;
  EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
}  // namespace vellumor
