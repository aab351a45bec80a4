#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"

namespace vellumor {
namespace {

using testing::Encipher;
using testing::FakePc;
using testing::RecordedReports;
using testing::TempDir;
using Reports = std::vector<std::string>;

struct LoaderTest : ::testing::Test {
  // Writes GAME.TXT and runs InitText on it; the ProgramEnd of a stop is caught and kept.
  void Load(const std::string& stored) {
    dir.Write("GAME.TXT", stored);
    std::strcpy(reinterpret_cast<char*>(e.settings.TextFileName.data()), "game.txt");
    try {
      e.loader.InitText();
    } catch (const ProgramEnd& end) {
      exit_code = end.exit_code;
    }
  }
  std::string ExtExe() const { return reinterpret_cast<const char*>(e.loader.ExtExe.data()); }

  TempDir dir;
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
  int exit_code = -1;  // none: no stop
};

const std::string kRule(80, '=');

TEST_F(LoaderTest, LoadsAnEncipheredGame) {
  const uint8_t key[4] = {0xA5, 0x01, 0x7F, 0xC3};
  const std::string plain =
      "TEXTFILE00000000\r\n[INFO]\r\nNAME=( The  Game )\r\nEXTEXE=fx.exe\r\n"
      "[VARIABLES]\r\nA=1\r\n[FIRSTDO]\r\n[LASTDO]\r\n[EQUALWORDS]\r\n[FKEYS]\r\n[HALL]\r\n";
  Load(Encipher(plain, key));
  EXPECT_EQ(reports.messages, Reports{});
  EXPECT_EQ(e.reader.Key, (std::array<uint8_t, 4>{0xA5, 0x01, 0x7F, 0xC3}));
  EXPECT_EQ(e.reader.TextLength, plain.size());
  const auto behind = [&](const std::string& header) {
    return static_cast<int32_t>(plain.find(header) + header.size());
  };
  EXPECT_EQ(e.layout.InfoPos, behind("[INFO]"));
  EXPECT_EQ(e.layout.VariablesPos, behind("[VARIABLES]"));
  EXPECT_EQ(e.layout.FirstDoPos, behind("[FIRSTDO]"));
  EXPECT_EQ(e.layout.LastDoPos, behind("[LASTDO]"));
  EXPECT_EQ(e.layout.EqualWordsPos, behind("[EQUALWORDS]"));
  EXPECT_EQ(e.layout.FKeysPos, behind("[FKEYS]"));
  EXPECT_EQ(ExtExe(), "FX.EXE");
  EXPECT_EQ(fake.Output(), kRule + "The Game \n" + kRule);
}

TEST_F(LoaderTest, MissingSectionsAreZeroAndAMissingNamePrintsNoRules) {
  Load("TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n[HALL]\r\n");
  EXPECT_EQ(reports.messages, Reports{});
  EXPECT_EQ(e.layout.VariablesPos, 0);
  EXPECT_EQ(e.layout.FKeysPos, 0);
  EXPECT_EQ(ExtExe(), "");
  EXPECT_EQ(fake.Output(), "");
}

TEST_F(LoaderTest, AnEmptyFileIsTooShortAndThenStops) {
  fake.front_end.keys = "x";
  Load("");
  EXPECT_EQ(reports.messages, Reports{"Bad text file (too short)."});
  EXPECT_EQ(reports.places, Reports{"void InitText()"});
  EXPECT_EQ(exit_code, 3);
  EXPECT_NE(fake.Output().find("\nGood-bye, bastard.\nDon't change this game.\n"),
            std::string::npos);
}

TEST_F(LoaderTest, AMissingFileReportsEveryStepAndStops) {
  fake.front_end.keys = "x";
  std::strcpy(reinterpret_cast<char*>(e.settings.TextFileName.data()), "none.txt");
  try {
    e.loader.InitText();
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  EXPECT_EQ(reports.messages,
            (Reports{"Error opening text file. Possibly bad file specification in SETUP.INI.",
                     "Error reading length of text file.", "Error setting position in text file.",
                     "Error reading text file.", "Bad text file (too short).",
                     "Error closing text file."}));
  EXPECT_EQ(exit_code, 3);
}

TEST_F(LoaderTest, OneLetterInTheWrongCaseIsABadHeaderOnce) {
  Load("TEXTFILe00000000\r\n[INFO]\r\n");
  EXPECT_EQ(reports.messages, Reports{"Bad header."});
  EXPECT_NE(e.layout.InfoPos, 0);
}

TEST_F(LoaderTest, NoInfoPart) {
  Load("TEXTFILE00000000\r\n[HALL]\r\n");
  EXPECT_EQ(reports.messages, Reports{"No info part."});
  EXPECT_EQ(e.layout.InfoPos, 0);
}

TEST_F(LoaderTest, ExternalProgramNames) {
  struct Case {
    std::string info;
    std::string ext_exe;
    Reports reports;
  } cases[] = {
      {"EXTEXE=effects.exe\r\n", "EFFECTS.EXE", {}},
      {"EXTEXE=Fx-1.Com more", "FX-1.COM", {}},
      {"EXTEXE= fx\r\n", "", {}},  // a blank right behind the "="
      {"EXTEXE=\r\nfx\r\n", "", {}},
      {"[X]\r\nEXTEXE=fx\r\n", "", {}},  // behind a "[": not in [INFO]
      {"EXTEXE=abcdefghijklmnop\r\n", "ABCDEFGHIJKLMNOP", {"Too long external exe."}},
      {"EXTEXE=abcdefghijklmnopqrst\r\n", "ABCDEFGHIJKLMNOP", {"Too long external exe."}},
      {"EXTEXE=abcdefghijklmno\r\n", "ABCDEFGHIJKLMNO", {}},
      {"EXTEXE=abc",
       "ABC\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a",
       {"Too long external exe."}},  // the end of the file is no blank
  };
  for (const Case& c : cases) {
    TempDir case_dir;
    FakePc case_fake;
    RecordedReports case_reports;
    Engine engine{case_fake.pc, &case_reports};
    case_dir.Write("GAME.TXT", "TEXTFILE00000000\r\n[INFO]\r\n" + c.info);
    std::strcpy(reinterpret_cast<char*>(engine.settings.TextFileName.data()), "GAME.TXT");
    engine.loader.InitText();
    EXPECT_EQ(reinterpret_cast<const char*>(engine.loader.ExtExe.data()), c.ext_exe) << c.info;
    EXPECT_EQ(engine.loader.ExtExe[16], 0) << c.info;
    EXPECT_EQ(case_reports.messages, c.reports) << c.info;
  }
}

TEST_F(LoaderTest, ShowInfoPrintsAKeysTextAndKeepsTextPos) {
  Load("TEXTFILE00000000\r\n[INFO]\r\nDIR=(Saved games:)\r\n[HALL]\r\n");
  fake.TakeOutput();
  e.reader.SetTextPos(5);
  e.loader.ShowInfo("DELOK=");
  EXPECT_EQ(fake.TakeOutput(), "");
  EXPECT_EQ(e.reader.GetTextPos(), 5);
  e.loader.ShowInfo("dir=");
  EXPECT_EQ(fake.TakeOutput(), "Saved games: \n");
  EXPECT_EQ(e.reader.GetTextPos(), 5);
  e.interpreter.DryRun = 1;
  e.loader.ShowInfo("DIR=");
  EXPECT_EQ(fake.TakeOutput(), "");
}

}  // namespace
}  // namespace vellumor
