// DOS names on the host's file system: the 8.3 form, wildcards, and the case-insensitive look-up.
#include "platform/pc/dos_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::TempDir;

struct ShortNameCase {
  const char* host;
  std::optional<std::string> dos;
};

TEST(DosNames, ShortNameIsTheUpperCase83FormOrNothing) {
  const std::vector<ShortNameCase> cases = {
      {"setup.ini", "SETUP.INI"},       {"Game.Txt", "GAME.TXT"}, {"README", "README"},
      {"12345678.123", "12345678.123"}, {"ab~1.txt", "AB~1.TXT"}, {"x_y-z!.$$$", "X_Y-Z!.$$$"},
      {"123456789", std::nullopt},    // base of nine
      {"file.html", std::nullopt},    // extension of four
      {"a.b.c", std::nullopt},        // two dots
      {".hidden", std::nullopt},      // no base
      {"name.", std::nullopt},        // a dot without an extension
      {"my file.txt", std::nullopt},  // a blank
      {"x+y.txt", std::nullopt},      // a character DOS does not allow
      {"a*.txt", std::nullopt},       // a wildcard is no name
  };
  for (const auto& c : cases) EXPECT_EQ(DosShortName(c.host), c.dos) << c.host;
}

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosNames, WildcardsMatchAsDosMatchesThem) {
  const std::vector<PatternCase> cases = {
      {"*", "GAME.TXT", true},
      {"*", "README", true},
      {"*.*", "GAME.TXT", true},
      {"*.*", "README", true},
      {"*.TSG", "SAVE1.TSG", true},
      {"*.tsg", "SAVE1.TSG", true},  // the pattern's case does not matter
      {"*.TSG", "SAVE1.TXT", false},
      {"*.TSG", "SAVE1", false},
      {"*.", "README", true},  // "*." is the names without an extension
      {"*.", "GAME.TXT", false},
      {"G*", "GAME", true},  // a part without a dot means no extension
      {"G*", "GAME.TXT", false},
      {"G*.*", "GAME.TXT", true},
      {"G*.*", "XGAME.TXT", false},
      {"SAVE?.TSG", "SAVE1.TSG", true},
      {"SAVE?.TSG", "SAVE.TSG", true},  // "?" at the end of a part may stand for nothing
      {"SAVE?.TSG", "SAVE12.TSG", false},
      {"?AME.TXT", "GAME.TXT", true},
      {"?AME.TXT", "AME.TXT", false},  // but within a part it stands for one character
      {"GAME.T?T", "GAME.TXT", true},
      {"GAME.TXT", "GAME.TXT", true},
      {"game.txt", "GAME.TXT", true},
      {"GAME.TXT", "GAME.TX", false},
      {"GAME", "GAME.TXT", false},
      {"GA*E.TXT", "GAME.TXT", true},  // everything after "*" in a part is ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosNames, LookUpIgnoresLetterCaseInEveryFolder) {
  TempDir dir;
  std::filesystem::create_directories("Games/Demo");
  dir.Write("Games/Demo/Demo.Txt", "x");
  dir.Write("setup.ini", "x");
  EXPECT_EQ(FindHostPath("SETUP.INI"), "setup.ini");
  EXPECT_EQ(FindHostPath("games\\DEMO\\demo.txt"), "Games/Demo/Demo.Txt");
  EXPECT_EQ(FindHostPath("GAMES/demo/DEMO.TXT"), "Games/Demo/Demo.Txt");
  EXPECT_EQ(FindHostPath("C:SETUP.INI"), "setup.ini");  // every drive is this file system
  EXPECT_EQ(FindHostPath("GAMES"), "Games");
  EXPECT_EQ(FindHostPath("MISSING.TXT"), std::nullopt);
  EXPECT_EQ(FindHostPath("NOFOLDER\\SETUP.INI"), std::nullopt);
  EXPECT_EQ(FindHostPath(""), std::nullopt);
}

TEST(DosNames, AnExactMatchWinsOverAnotherCase) {
  TempDir dir;
  dir.Write("a.txt", "lower");
  dir.Write("A.TXT", "upper");
  EXPECT_EQ(FindHostPath("a.txt"), "a.txt");
  EXPECT_EQ(FindHostPath("A.TXT"), "A.TXT");
}

TEST(DosNames, ANewFileGoesIntoTheFolderFoundAndKeepsItsName) {
  TempDir dir;
  std::filesystem::create_directories("Saves");
  EXPECT_EQ(HostPathForNewFile("NEW.TSG"), "NEW.TSG");
  EXPECT_EQ(HostPathForNewFile("saves\\NEW.TSG"), "Saves/NEW.TSG");
  EXPECT_EQ(HostPathForNewFile("NOFOLDER\\NEW.TSG"), std::nullopt);
}

}  // namespace
}  // namespace vellumor
