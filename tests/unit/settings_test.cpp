#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::FakePc;
using testing::TempDir;

std::string Report(const char* where, const char* what) {
  return std::string("\n") + where + ":\n" + what +
         "\nProgram can continue.\nSelect Continue to go on.\n\nAbort, Continue?c\n";
}

struct SettingsTest : ::testing::Test {
  TempDir dir;
  FakePc fake;
  Engine e{fake.pc};

  std::string Load(const std::string& setup_ini, const std::string& keys = "cccccccc") {
    dir.Write("setup.ini", setup_ini);  // found whatever its letter case
    fake.front_end.keys = keys;
    e.settings.InitSetupIni();
    return fake.TakeOutput();
  }
};

TEST_F(SettingsTest, EverySettingWithItsEcho) {
  struct Case {
    std::string lines;  // behind the first line, each ended by CR LF unless it says otherwise
    std::string output;
  } cases[] = {
      {"file=game.txt\r\n", "  text file GAME.TXT\n"},
      {"FILE=A.TXT\r\nFILE=B.TXT\r\n", "  text file A.TXT\n  text file B.TXT\n"},
      {"sound=on\r\n", "  sound on\n"},
      {"SOUND=ON  \t\r\n", "  sound on\n"},
      {"SOUND= ON\r\n",
       Report("void SetupLine(char*)", "Bad sound specification.") + "  sound off\n"},
      {"SOUND=OFF\r\n", "  sound off\n"},
      {"debug=on\r\n", "  debug on\n"},
      {"DEBUG=MAYBE\r\n",
       Report("void SetupLine(char*)", "Bad debug specification.") + "  debug off\n"},
      {"CODEPAGE=852\r\n", "  code page 852\n"},
      {"CODEPAGE=850\r\n",
       Report("void SetupLine(char*)", "Bad code page specification.") + "  code page 437\n"},
      {"CODEPAGE=DETECT\r\n", "  code page 867 detected\n"},
      {"VIDEOMODE=03\r\n", "  video mode 03, columns 80, rows 25\n"},
      {"VIDEOMODE=01\r\n", "  video mode 01, columns 40, rows 25\n"},
      {"VIDEOMODE=12xyz\r\n", "  video mode 12, columns 80, rows 30\n"},
      {"VIDEOMODE=3\r\n", Report("dword GetHex(char*,byte)", "Bad hex number.") +
                              "  video mode 00, columns 40, rows 25\n"},
      {"VIDEOMODE=93\r\n", Report("void SetupLine(char*)", "Bad videomode specification.") +
                               "  video mode 03, columns 80, rows 25\n"},
      {"VIDEOMODE=01\r\nVIDEOMODE=DEFAULT\r\n",
       "  video mode 01, columns 40, rows 25\n  video mode 03, columns 80, rows 25\n"},
      {"# a comment\r\n\r\n   \r\n", ""},
      {" FILE=GAME.TXT\r\n", Report("void SetupLine(char*)", "Bad line.")},
      {"COLOUR=RED\r\n", Report("void SetupLine(char*)", "Bad line.")},
      {"FILE=LAST.TXT", "  text file LAST.TXT\n"},  // a last line without CR LF ends at the end
      {"FILE=LF.TXT\nSOUND=ON\r\n", "  text file LF.TXT\n  sound on\n"},
      // A byte 26 inside a line is part of its value; at the start of a line it ends the file.
      {"SOUND=ON\x1a\r\n",
       Report("void SetupLine(char*)", "Bad sound specification.") + "  sound off\n"},
      {"\x1a\r\nSOUND=ON\r\n", ""},
      {"SOUND=ON\r\n\x1a", "  sound on\n"},  // the end mark of a DOS editor
  };
  for (const auto& c : cases) {
    Engine fresh{fake.pc};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=X\r\n" + c.lines);
    fake.front_end.keys = "cccccccc";
    fake.pc.SetActiveCodePage(867);
    fake.pc.SetVideoMode(3);
    fake.TakeOutput();
    fresh.settings.InitSetupIni();
    EXPECT_EQ(fake.TakeOutput(), "  text file X\n" + c.output) << c.lines;
  }
}

TEST_F(SettingsTest, TheSettingsTakeTheirValues) {
  fake.pc.SetActiveCodePage(852);
  Load("SETUPINI\r\nFILE=GAME.TXT\r\nCODEPAGE=DETECT\r\nSOUND=ON\r\nDEBUG=ON\r\nVIDEOMODE=01\r\n");
  EXPECT_STREQ(reinterpret_cast<const char*>(e.settings.TextFileName.data()), "GAME.TXT");
  EXPECT_EQ(e.settings.CodePage, 852);
  EXPECT_EQ(e.settings.DetectCodePage, 1);
  EXPECT_EQ(e.settings.SoundOn, 1);
  EXPECT_EQ(e.settings.DebugOn, 1);
  EXPECT_EQ(e.services.VideoMode, 1);
  EXPECT_EQ(e.services.StartVideoMode, 3);
}

TEST_F(SettingsTest, NamingTheCurrentVideoModeLeavesTheScreenAlone) {
  EXPECT_EQ(Load("SETUPINI\r\nFILE=G\r\nVIDEOMODE=03\r\n"),
            "  text file G\n  video mode 03, columns 80, rows 25\n");
  EXPECT_EQ(fake.pc.Screen().RowText(0), "  text file G");
}

TEST_F(SettingsTest, ABadCodePageTurnsDetectionOff) {
  Load("SETUPINI\r\nFILE=G\r\nCODEPAGE=DETECT\r\nCODEPAGE=850\r\n");
  EXPECT_EQ(e.settings.DetectCodePage, 0);
}

TEST_F(SettingsTest, TheFirstLineMustBeginWithSetupini) {
  EXPECT_EQ(Load("SETUPINI whatever follows\r\nFILE=G\r\n"), "  text file G\n");
  EXPECT_EQ(Load("FILE=G\r\nFILE=H\r\n"),
            Report("void InitSetupIni()", "Bad SETUP.INI (no initial line).") + "  text file H\n");
}

TEST_F(SettingsTest, OnlyTheFirstLineMeansNoFile) {
  EXPECT_EQ(Load("SETUPINI\r\n"),
            "\nvoid InitSetupIni():\nNo file specification in SETUP.INI.\nProgram can't run.\n"
            "Select Abort to terminate it.\n\nAbort, Continue?c\n");
}

TEST_F(SettingsTest, ATooLongFileLineIsFatalAndNeverOverflowsTheName) {
  const std::string name(70, 'N');
  const std::string out = Load("SETUPINI\r\nFILE=" + name + "\r\n", "cy");
  EXPECT_NE(out.find("void SetupLine():\nBad file specification.\nFatal error."),
            std::string::npos);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.settings.TextFileName.data())),
            name.substr(0, 63));
}

TEST_F(SettingsTest, InitSetupIniClearsTheHistory) {
  e.editor.History[15].fill('x');
  Load("SETUPINI\r\nFILE=G\r\n");
  EXPECT_EQ(e.editor.History[15][0], 0);
}

}  // namespace
}  // namespace vellumor
