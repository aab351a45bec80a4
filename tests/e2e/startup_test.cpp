/*
 * Runs the engine in a temporary directory, feeds it keys and compares its output up to the
 * reading of the settings. At an error prompt c goes on and a ends the run with exit code 1, while
 * another key brings the question again and input that runs out gives 130. Where a run goes on
 * past the part under test, only a piece of its output is compared.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::ExtendedKey;
using testing::RunProgram;
using testing::TempDir;

// The opening output without the hidden word, up to the step that reads SETUP.INI.
const std::string kBanner =
    "\n\nVellumor v1.2\nA text adventure engine for the PC, remade by the Vellumor team\n\n"
    "InitSetupIni()\n";

// Without SETUP.INI every read fails, and each failure is reported in turn until Abort or until
// the input ends.
TEST(Startup, MissingSetupIniReportsEveryFailedReadUntilAbort) {
  TempDir dir;
  const std::string opening =
      "\nvoid InitSetupIni():\nError opening SETUP.INI.\nProgram can't run.\n"
      "Select Abort to terminate it.\n\nAbort, Continue?c\n";
  const std::string reading =
      "\nchar* GetIniLine():\nError reading SETUP.INI.\nProgram can't run.\n"
      "Select Abort to terminate it.\n\nAbort, Continue?";
  // The first c answers the opening error and the second the first failed read. The x is echoed
  // and brings back only the question, not the whole report, before a ends the run.
  const auto aborted = RunProgram("vellumor", {}, dir.path(), "ccxa");
  EXPECT_EQ(aborted.exit_code, 1);
  EXPECT_EQ(aborted.out, kBanner + opening + reading + "c\n" + reading + "x\nAbort, Continue?a");
  // Three answers cover the opening error and two failed reads, so the input ends while the third
  // read error waits at its question.
  const auto ended = RunProgram("vellumor", {}, dir.path(), "ccc");
  EXPECT_EQ(ended.exit_code, 130);
  EXPECT_EQ(ended.out, kBanner + opening + reading + "c\n" + reading + "c\n" + reading);
}

TEST(Startup, ABadSettingIsReportedAndTheAnswerDecides) {
  TempDir dir;
  // BLUE, without an equals sign, is the bad line, and SOUND=OFF after it shows whether reading
  // went on. The file name is in lower case and must be found all the same.
  dir.Write("setup.ini", "SETUPINI\r\nFILE=GAME.TXT\r\nBLUE\r\nSOUND=OFF\r\n");
  const std::string report =
      "InitSetupIni()\n  text file GAME.TXT\n\nvoid SetupLine(char*):\nBad line.\n"
      "Program can continue.\nSelect Continue to go on.\n\nAbort, Continue?";
  const auto go_on = RunProgram("vellumor", {}, dir.path(), ExtendedKey(dos_keys::kUp) + "c");
  // Up is no answer: its echo is followed by backspace and blank, then the question comes again.
  // After c the SOUND line is still taken.
  EXPECT_NE(
      go_on.out.find(report + ExtendedKey(dos_keys::kUp) + "\b \nAbort, Continue?c\n  sound off\n"),
      std::string::npos);
  const auto abort = RunProgram("vellumor", {}, dir.path(), "a");
  EXPECT_EQ(abort.exit_code, 1);
  // Nothing may follow the answer, so the SOUND line has no effect after Abort.
  EXPECT_TRUE(abort.out.ends_with(report + "a")) << abort.out;
}

// The hidden word stands over the last letter of the attribution line, only inside the date
// window and only when the hidden entry is absent.
TEST(Startup, TheHiddenWordInsideTheDateWindow) {
  const std::string attribution = "A text adventure engine for the PC, remade by the Vellumor team";
  struct Case {
    const char* clock;
    bool entry_present;
    bool word_shown;
  } cases[] = {
      {"1998-09-30T12:00:00.00", false, false}, {"1998-10-01T00:00:00.00", false, true},
      {"1999-12-31T23:59:59.99", false, true},  {"2000-01-01T00:00:00.00", false, false},
      {"1999-06-15T08:00:00.00", true, false},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps the entry made for one from hiding the word in another.
    TempDir dir;
    // A directory serves as the entry, so its presence is enough and no contents are needed.
    if (c.entry_present) std::filesystem::create_directory(dir.path() + "/vellumor.ok");
    const auto run = RunProgram("vellumor", {}, dir.path(), "a", {{"VELLUMOR_CLOCK", c.clock}});
    // The backspace makes "team" read "teaBRAVO" on the screen.
    const std::string expected = "\n\nVellumor v1.2\n" + attribution +
                                 (c.word_shown ? "\bBRAVO" : "") + "\n\nInitSetupIni()\n";
    EXPECT_EQ(run.out.substr(0, expected.size()), expected) << c.clock;
  }
}

TEST(Startup, CommandLine) {
  // The directory has no SETUP.INI during the first three runs, so their answers can't depend on a
  // game being there.
  TempDir dir;
  const auto help = RunProgram("vellumor", {"--help"}, dir.path(), "");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: vellumor [DIR]"), std::string::npos);
  const auto version = RunProgram("vellumor", {"--version"}, dir.path(), "");
  EXPECT_EQ(version.out, "vellumor 1.2.0\n");
  const auto missing = RunProgram("vellumor", {"no-such-dir"}, dir.path(), "");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("no-such-dir"), std::string::npos);
  // A game directory on the command line is where SETUP.INI is read.
  std::filesystem::create_directory(dir.path() + "/game");
  dir.Write("game/SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  // GAME.TXT is not written, so only the settings step is looked for and the exit code is left
  // open.
  const auto in_dir = RunProgram("vellumor", {"game"}, dir.path(), "c");
  EXPECT_NE(in_dir.out.find("InitSetupIni()\n  text file GAME.TXT\n"), std::string::npos);
}

}  // namespace
}  // namespace vellumor
