// Game texts written in UTF-8 through vellumor-tool: seal, check, test, unseal --utf8 and new
// write and read the game's code page, so the game shows the letters the author typed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

// "Kůň" and "café" in UTF-8, in a game of code page 852.
const std::string kUtf8Game =
    "TEXTFILEFFFFFFFF\r\n[INFO]\r\nNAME=(K\xC5\xAF\xC5\x88)\r\nSTARTPOSITION=HALL\r\n[HALL]\r\n"
    "{ M (A caf\xC3\xA9.) }\r\nLOOK: M (Nothing.)\r\n";

testing::RunResult Tool(const TempDir& dir, const std::vector<std::string>& args) {
  return RunProgram("vellumor-tool", args, dir.path(), "");
}

TEST(Utf8Source, SealWritesTheCodePageAndUnsealGivesUtf8Back) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\nCODEPAGE=852\r\n");
  dir.Write("GAME.TXT", kUtf8Game);
  const auto seal = Tool(dir, {"seal", "GAME.TXT", "out/GAME.TXT", "--key", "00000000"});
  ASSERT_EQ(seal.exit_code, 0) << seal.err;
  const std::string sealed = dir.Read("out/GAME.TXT");
  // ů is 85h and ň E5h in code page 852; é is 82h.
  EXPECT_NE(sealed.find("NAME=(K\x85\xE5)"), std::string::npos);
  EXPECT_NE(sealed.find("(A caf\x82.)"), std::string::npos);
  dir.Write("out/SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\nCODEPAGE=852\r\n");
  const auto unseal = Tool(dir, {"unseal", "out/GAME.TXT", "back.txt", "--utf8"});
  ASSERT_EQ(unseal.exit_code, 0) << unseal.err;
  EXPECT_EQ(dir.Read("back.txt").substr(16), kUtf8Game.substr(16));
  // The check and the test runner read the UTF-8 source as the sealed game plays.
  const auto check = Tool(dir, {"check", "."});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  // Named directly, beside its SETUP.INI (which the check then reads on the side only).
  const auto file = Tool(dir, {"check", "GAME.TXT"});
  EXPECT_EQ(file.exit_code, 0) << file.out;
  EXPECT_EQ(file.out.find("warning"), std::string::npos) << file.out;
  dir.Write("t.test", "* shows the letters\nK\xC5\xAF\xC5\x88\nA caf\xC3\xA9.\n");
  const auto test = Tool(dir, {"test", ".", "t.test"});
  EXPECT_EQ(test.exit_code, 0) << test.out << test.err;
}

TEST(Utf8Source, ALetterTheCodePageLacksIsReportedWhereItStands) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");  // code page 437: no ů, no ň
  dir.Write("GAME.TXT", kUtf8Game);
  const auto check = Tool(dir, {"check", "."});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE(
      check.out.find("GAME.TXT:3:8: the letter '\xC5\xAF' (U+016F) is not in code page 437\n"
                     "GAME.TXT:3:9: the letter '\xC5\x88' (U+0148) is not in code page 437\n"),
      std::string::npos)
      << check.out;
  const auto seal = Tool(dir, {"seal", "GAME.TXT", "out/GAME.TXT"});
  EXPECT_EQ(seal.exit_code, 2);
  EXPECT_NE(seal.err.find("GAME.TXT:3:8: the letter"), std::string::npos) << seal.err;
  EXPECT_FALSE(dir.Exists("out/GAME.TXT"));
  // --code-page says the page where SETUP.INI does not.
  EXPECT_EQ(Tool(dir, {"seal", "GAME.TXT", "out/GAME.TXT", "--code-page", "867"}).exit_code, 0);
  // --encoding code-page takes the bytes as they are: the check then meets no letter problem.
  const auto as_bytes = Tool(dir, {"check", ".", "--encoding", "code-page"});
  EXPECT_EQ(as_bytes.exit_code, 0) << as_bytes.out;
}

TEST(Utf8Source, NewWritesATitleWithItsAccentMarksInACodePageThatHasThem) {
  TempDir dir;
  const auto made =
      Tool(dir, {"new", "game", "--title", "P\xC5\x99\xC3\xADli\xC5\xA1 k\xC5\xAF\xC5\x88"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_NE(dir.Read("game/SETUP.INI").find("CODEPAGE=852\r\n"), std::string::npos);
  EXPECT_NE(dir.Read("game/GAME.TXT").find("NAME=(Pr~i`lis~ ku~n~)"), std::string::npos);
  dir.Write("t.test", "* the title\nP\xC5\x99\xC3\xADli\xC5\xA1 k\xC5\xAF\xC5\x88\n");
  const auto test = Tool(dir, {"test", "game", "t.test"});
  EXPECT_EQ(test.exit_code, 0) << test.out << test.err;
}

}  // namespace
}  // namespace vellumor
