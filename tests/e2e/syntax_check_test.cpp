/*
 * Tests the syntax check of game texts from two sides: the engine, run with DEBUG=ON and judged by
 * its console output, and vellumor-tool check, which lists the reports as lines. Both are held to
 * one table, kFaultReports, which belongs to the text kFaults; kSound is the counterpart that must
 * give no report. WriteGame puts a setup file and the sealed text into a temporary directory, and
 * ShownByTheCheck cuts the check's part out of the engine's output. Further tests cover games that
 * cannot be loaded, a modified game, the limit on reports and saved games that grow too long.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::SealGameText;
using testing::TempDir;

constexpr uint8_t kKey[4] = {0x3C, 0xA5, 0x17, 0xE2};

const std::string kFaults =
    "TEXTFILE00000000\n"    // 1
    "[INFO]\n"              // 2
    "NAME=(Faults)\n"       // 3
    "STARTPOSITION=HALL\n"  // 4
    "[VARIABLES]\n"         // 5
    "A=0\n"                 // 6
    "[HALL]\n"              // 7
    "M (A hall.)\n"         // 8
    "TAKE?: M (x)\n"        // 9
    "OPEN: I (A) M (x)\n"   // 10
    "SET: L NOPE = 1\n"     // 11
    "[YARD]\n"              // 12
    "M (A yard.)\n"         // 13
    "[FIRSTDO]\n"           // 14: the yard is reached, A is set (no warnings of the tool)
    "YARD: G YARD\n"        // 15
    "SET A: L A = 1\n";     // 16

const std::string kSound =
    "TEXTFILE00000000\n[INFO]\nSTARTPOSITION=HALL\n[VARIABLES]\nA=0\n"
    "[HALL]\nM (A hall.)\nOPEN: I (A) M (x) E G YARD\n[YARD]\nM (A yard.)\nSET: L A = 1\n";

struct Fault {
  int line;
  std::string message, place;
  std::string listed;  // the message as vellumor-tool check lists it, with its name
};
// In the order of the text lines, because both the engine's output and the tool's list are
// compared in sequence.
const std::vector<Fault> kFaultReports = {
    {9, "Bad syntax.", "void CheckSyntax()", "Bad character '?' in a pattern"},
    {10, "WARNING: Missing else.", "void IfWarn()", "WARNING: Missing else."},
    {11, "Variable not found.", "byte GetVarPos()", "Variable not found: NOPE"},
};

void WriteGame(const TempDir& dir, const std::string& plain, bool debug) {
  // The setup file says game.txt while the file is written as GAME.TXT, so on a file system that
  // tells case apart these tests also need the lookup to ignore it.
  dir.Write("SETUP.INI",
            std::string("SETUPINI\r\nFILE=game.txt\r\nDEBUG=") + (debug ? "ON" : "OFF") + "\r\n");
  dir.Write("GAME.TXT", SealGameText(plain, kKey));
}

std::string Escaped(const std::string& text) {
  // In the replacement, $& stands for the matched character and the backslash before it is
  // literal: "GetVarPos()" becomes "GetVarPos\(\)".
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// What the engine shows with "DEBUG=ON" between the step "CheckSyntax()" and "PlayGame()".
std::string ShownByTheCheck(const std::string& plain, const std::string& keys,
                            const std::map<std::string, std::string>& env = {}) {
  TempDir dir;
  WriteGame(dir, plain, true);
  const auto run = RunProgram("vellumor", {}, dir.path(), keys, env);
  const std::string step = "\nResetGame()\nCheckSyntax()\n";
  const size_t at = run.out.find(step);
  const size_t end = run.out.find("PlayGame()\n");
  EXPECT_NE(at, std::string::npos) << run.out;
  EXPECT_NE(end, std::string::npos) << run.out;
  // The expectations above do not end the function. Without this return, a missing or misplaced
  // marker would make the unsigned length below wrap round or the start pass the end of the
  // output.
  if (at == std::string::npos || end == std::string::npos || end < at) return "";
  return run.out.substr(at + step.size(), end - at - step.size());
}

// The bar, broken by every report, and a full bar after the last one.
TEST(SyntaxCheck, TheEngineShowsTheBarAndTheReportsWithTheirTextLines) {
  std::string pattern = R"(\.+)";
  for (const Fault& f : kFaultReports) {
    pattern +=
        Escaped("\n" + f.place + ":\n" + f.message + "\nText line " + std::to_string(f.line) +
                ".\nProgram can continue.\nSelect Continue to go on.\n\nAbort, Continue?c\n") +
        R"(\.*)";
  }
  // Takes off the three characters of the last \.* again. Left in, it would swallow surplus dots,
  // and a final bar of more than 80 would still match.
  pattern.resize(pattern.size() - 3);
  // Exactly 80 dots, then either the end or a character that is no dot. [^] matches line breaks
  // too, which a plain dot in this regex grammar does not.
  pattern += R"(\.{80}([^.][^]*)?)";
  // One c for each of the three reports; the pattern expects its echo after "Continue?".
  const std::string shown = ShownByTheCheck(kFaults, "ccc");
  EXPECT_TRUE(std::regex_match(shown, std::regex(pattern))) << shown;
}

TEST(SyntaxCheck, ASoundGameShowsOneFullBarAndNoReport) {
  const std::string shown = ShownByTheCheck(kSound, "");
  EXPECT_EQ(shown.substr(0, 80), std::string(80, '.'));
  // Exactly 80 dots: a longer bar gives a higher position, and output that ends with the bar gives
  // npos, which fails too.
  EXPECT_EQ(shown.find_first_not_of('.'), 80u) << shown;
  EXPECT_EQ(shown.find("Abort, Continue?"), std::string::npos);
}

TEST(SyntaxCheck, WithoutTheDebugSettingThereIsNoCheck) {
  TempDir dir;
  WriteGame(dir, kFaults, false);
  const auto run = RunProgram("vellumor", {}, dir.path(), "");
  // Shows that the engine got as far as the step before the check, so the missing "CheckSyntax()"
  // is not merely an early end.
  EXPECT_NE(run.out.find("ResetGame()\n"), std::string::npos);
  EXPECT_EQ(run.out.find("CheckSyntax()"), std::string::npos);
  EXPECT_EQ(run.out.find("Abort, Continue?"), std::string::npos);
}

TEST(SyntaxCheck, HoldingShiftStopsItBeforeAnyDot) {
  const std::string shown = ShownByTheCheck(kFaults, "", {{"VELLUMOR_SHIFT", "1"}});
  EXPECT_EQ(shown.find('.'), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Abort, Continue?"), std::string::npos);
}

TEST(SyntaxCheck, TheToolListsTheSameReportsAsLines) {
  TempDir dir;
  WriteGame(dir, kFaults, false);  // the tool checks whatever the debug setting says
  const auto run = RunProgram("vellumor-tool", {"check", dir.path(), "--verbose"}, "/", "");
  std::string expected;
  for (const Fault& f : kFaultReports) {
    expected += "GAME.TXT:" + std::to_string(f.line) + ": " + f.listed + " (" + f.place + ")\n";
  }
  // Eight hexadecimal digits and the terminating zero; %08X fills up with zeros, so 0x1A2B is
  // printed as 00001A2B.
  char code[9];
  std::snprintf(code, sizeof code, "%08X", testing::ComputedCodeOf(kFaults));
  expected += std::string("integrity code ") + code + "\n3 reports\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.exit_code, 1);
  // The game text file named directly: no SETUP.INI, the same reports.
  const auto file =
      RunProgram("vellumor-tool", {"check", "--verbose", dir.path() + "/GAME.TXT"}, "/", "");
  EXPECT_EQ(file.out, expected);
  EXPECT_EQ(file.exit_code, 1);

  WriteGame(dir, kSound, true);
  const auto sound = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  std::snprintf(code, sizeof code, "%08X", testing::ComputedCodeOf(kSound));
  EXPECT_EQ(sound.out, std::string("integrity code ") + code + "\n0 reports\n");
  EXPECT_EQ(sound.exit_code, 0);
}

TEST(SyntaxCheck, TheToolOnAGameThatCannotBeLoaded) {
  TempDir dir;
  const auto no_setup = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  EXPECT_EQ(no_setup.exit_code, 2);
  EXPECT_EQ(no_setup.out, "SETUP.INI: Error opening SETUP.INI.\n");

  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=MISSING.TXT\r\n");
  const auto no_game = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  EXPECT_EQ(no_game.exit_code, 2);
  EXPECT_EQ(no_game.out.substr(0, 13), "MISSING.TXT: ") << no_game.out;

  // A modified game: reported through the code line, and checked all the same.
  std::string modified = kSound;
  // Overwrites the eight digits after the eight letters of TEXTFILE. The length stays the same,
  // and the output must name this stated code beside the computed one.
  modified.replace(8, 8, "12345678");
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("GAME.TXT", testing::Encipher(modified, kKey));
  const auto changed = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  EXPECT_EQ(changed.exit_code, 0);
  EXPECT_NE(changed.out.find("integrity code 12345678 (computed "), std::string::npos)
      << changed.out;
}

// A batch job answers every report itself: past ten thousand it stops rather than run on.
TEST(SyntaxCheck, TheToolStopsAfterTenThousandReports) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  // The 12000 control characters in a single text are enough to pass the limit of 10000 reports.
  dir.Write("GAME.TXT", SealGameText("TEXTFILEFFFFFFFF\r\n[INFO]\r\nSTARTPOSITION=A\r\n[A]\r\nM (" +
                                         std::string(12000, '\x01') + ")\r\n",
                                     kKey));
  const auto run = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 1);
  // The stop message must be the last line, so neither an integrity code nor a count of reports
  // may follow it.
  EXPECT_TRUE(run.out.ends_with("stopped after 10000 reports\n"))
      << run.out.substr(run.out.size() - 200);
}

// A game whose saved games pass the string buffer is sound for the check, with a warning.
TEST(SyntaxCheck, TheToolWarnsAboutSavesThatDoNotFit) {
  const auto game = [](int variables, int name_length) {
    std::string text = "TEXTFILE00000000\n[INFO]\nSTARTPOSITION=HALL\n[VARIABLES]\n";
    for (int i = 0; i < variables; ++i) {
      // Starting at 1000 keeps the number at four digits, so the names stay distinct after the
      // filling with X and are all `name_length` long.
      std::string name = "V" + std::to_string(1000 + i);
      name.resize(static_cast<size_t>(name_length), 'X');
      text += name + "=0\n";
    }
    return text +
           "[HALL]\nM (A hall.)\nDOWN: G CELLAR_OF_THE_OLD_TOWER\n"
           "[CELLAR_OF_THE_OLD_TOWER]\nM (A cellar.)\n";
  };
  // A variable takes its name and four bytes for "=0" and CR LF. The header, an empty name line
  // and the longest place line add 48. So 190 * 84 + 48 = 16008, which leaves room even for the
  // 249 characters of name that 16593 allows for; 194 variables leave 16367 - 16344 = 23
  // characters; and 200 * 83 + 48 = 16648 is too much before the name has a character.
  const struct Case {
    int variables, name_length;
    std::string warning;
  } cases[] = {
      {190, 80, ""},
      // 194 lines of 84 bytes, the header and the place line of the longest place: 16344 bytes.
      {194, 80,
       "GAME.TXT: warning: a saved game takes up to 16593 bytes, more than the 16367 that SAVE "
       "can write: SAVE fails for a save name of more than 23 characters\n"},
      {200, 79,
       "GAME.TXT: warning: a saved game takes at least 16649 bytes, more than the 16367 that SAVE "
       "can write: every SAVE fails\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string plain = game(c.variables, c.name_length);
    WriteGame(dir, plain, false);
    const auto run = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
    char code[9];
    std::snprintf(code, sizeof code, "%08X", testing::ComputedCodeOf(plain));
    EXPECT_EQ(run.out, c.warning + "integrity code " + code + "\n0 reports" +
                           (c.warning.empty() ? "" : ", 1 warning") + "\n")
        << c.variables;
    // A warning is counted apart from the reports and leaves the exit code at 0, even where every
    // SAVE fails.
    EXPECT_EQ(run.exit_code, 0) << c.variables;
  }
}

}  // namespace
}  // namespace vellumor
