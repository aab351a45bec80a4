// vellumor-tool new: the starter game checks clean, plays through to its win, and holds what an
// author starts from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

TEST(NewGame, ChecksCleanAndPlaysToItsWin) {
  TempDir dir;
  const auto made =
      RunProgram("vellumor-tool", {"new", "house", "--title", "The Old House"}, dir.path(), "");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(made.out, "house/SETUP.INI and house/GAME.TXT written: play it with vellumor house\n");

  const auto check = RunProgram("vellumor-tool", {"check", "house"}, dir.path(), "");
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_TRUE(check.out.ends_with("\n0 reports\n")) << check.out;

  // The code is shown and waits for a key; then help, a look at the inventory, the key from the
  // shed and the door.
  static constexpr char kKeys[] =
      "x"
      "\x00\x3B"
      "\r"
      "\x00\x3D"
      "\r"
      "n\r\r"
      "e\r"
      "take the key\r\r"
      "w\r"
      "open door\r\r"
      "n\r\r";
  const auto play =
      RunProgram("vellumor", {"house"}, dir.path(), std::string(kKeys, sizeof kKeys - 1));
  EXPECT_EQ(play.exit_code, 0) << play.out;
  for (const char* shown : {"The Old House", "F1 shows this help", "You carry nothing.",
                            "The door is shut.", "THE SHED", "Taken.", "the door swings open.",
                            "THE HOUSE", "You have won The Old House. Thank you for playing."}) {
    EXPECT_NE(play.out.find(shown), std::string::npos) << shown;
  }
  EXPECT_EQ(play.out.find("Abort, Continue?"), std::string::npos);
}

TEST(NewGame, HoldsWhatAnAuthorStartsFrom) {
  TempDir dir;
  ASSERT_EQ(RunProgram("vellumor-tool", {"new", "g"}, dir.path(), "").exit_code, 0);
  EXPECT_EQ(dir.Read("g/SETUP.INI"), "SETUPINI\r\nFILE=GAME.TXT\r\n");
  const std::string text = dir.Read("g/GAME.TXT");
  EXPECT_TRUE(text.starts_with("TEXTFILEFFFFFFFF\r\n"));
  // CR LF throughout.
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    ASSERT_EQ(text[at - 1], '\r') << at;
  }
  for (const char* key : {"NAME=(My Adventure)",
                          "STARTPOSITION=",
                          "DIR=",
                          "DIRNO=",
                          "DELOK=",
                          "DELMISS=",
                          "DELBAD=",
                          "SAVEOK=",
                          "SAVENENC=",
                          "SAVEBAD=",
                          "LOADOK=",
                          "LOADMISS=",
                          "LOADBAD=",
                          "QSMISS=",
                          "DOSMSG=",
                          "DOSBAD=",
                          "UNDOOK=",
                          "UNDOMISS=",
                          "REDOOK=",
                          "REDOMISS=",
                          "RESUMED=",
                          "\nEXIT=",
                          "EXITWIN=",
                          "[EQUALWORDS]",
                          "[FKEYS]",
                          "F1=HELP!",
                          "F3=INVENTORY!"}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
}

TEST(NewGame, WritesOverNothingAndRefusesBadTitles) {
  TempDir dir;
  ASSERT_EQ(RunProgram("vellumor-tool", {"new", "g"}, dir.path(), "").exit_code, 0);
  dir.Write("g/GAME.TXT", "mine");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"new", "g"}, "g: holds a game already (SETUP.INI or GAME.TXT); nothing written"},
      {{"new", "h", "--title", "A (bad) title"},
       "new: the title may not hold the character '(', which texts use for their markup"},
      {{"new", "h", "--title"}, "new: --title needs a text"},
      {{"new"}, "new takes DIR (try vellumor-tool --help)"},
  };
  for (const Case& c : cases) {
    const auto run = RunProgram("vellumor-tool", c.args, dir.path(), "");
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_EQ(run.err, "vellumor-tool: " + c.message + "\n");
  }
  EXPECT_EQ(dir.Read("g/GAME.TXT"), "mine");
  EXPECT_FALSE(dir.Exists("h"));
}

}  // namespace
}  // namespace vellumor
