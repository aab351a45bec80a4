// vellumor-tool check on a table of small broken games: the name each report is about, one
// line for a mistake's cascade of reports, --all and --verbose, and the warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

constexpr uint8_t kKey[4] = {0x5A, 0x0F, 0xC3, 0x81};

// Lines 1 to 7 and the yard behind the hall's lines, which begin on line 8. Every place is
// reached and A is set and tested, so that the warnings about those stay out of the way.
std::string Game(const std::string& hall, const std::string& value = "0") {
  return "TEXTFILE00000000\r\n[INFO]\r\nNAME=(Broken)\r\nSTARTPOSITION=HALL\r\n[VARIABLES]\r\nA=" +
         value + "\r\n[HALL]\r\n" + hall +
         "[YARD]\r\nM (A yard.)\r\nGO: I (A) G HALL E G HALL\r\nSET: L A = 1\r\n"
         "[FIRSTDO]\r\nYARD: G YARD\r\n";
}

RunResult Check(const std::string& plain, const std::vector<std::string>& options = {},
                const std::string& setup = "SETUPINI\r\nFILE=GAME.TXT\r\n") {
  TempDir dir;
  dir.Write("SETUP.INI", setup);
  dir.Write("GAME.TXT", testing::SealGameText(plain, kKey));
  std::vector<std::string> args = {"check"};
  args.insert(args.end(), options.begin(), options.end());
  return RunProgram("vellumor-tool", args, dir.path(), "");
}

// The report lines: everything before the integrity code line.
std::string Reports(const RunResult& run) {
  return run.out.substr(0, run.out.find("integrity code"));
}
std::string CountLine(const RunResult& run) {
  const size_t end = run.out.find_last_of('\n', run.out.size() - 2);
  return run.out.substr(end + 1, run.out.size() - end - 2);
}

TEST(Check, EachMistakeGivesOneLineWithTheNameItIsAbout) {
  struct Case {
    const char* mistake;
    std::string game;
    std::string listed;  // the lines listed by default
    std::string count;   // the last line
  } cases[] = {
      {"an undeclared variable", Game("M (A hall.)\r\nOPEN: I (B) M (x) E M (y)\r\n"),
       "GAME.TXT:9: Variable not found: B\n", "1 report"},
      {"two undeclared variables", Game("M (A hall.)\r\nOPEN: I (B && C) M (x) E M (y)\r\n"),
       "GAME.TXT:9: Variable not found: B\nGAME.TXT:9: Variable not found: C\n", "2 reports"},
      {"a place that is not there", Game("M (A hall.)\r\nN: G NOWHERE\r\n"),
       "GAME.TXT:9: Position not found: NOWHERE\n", "1 report"},
      {"a value that is no 0 or 1", Game("M (A hall.)\r\n", "2"), "GAME.TXT:6: Bad value: A\n",
       "1 report"},
      {"a text that does not close", Game("M (A hall.\r\nLOOK: M (x)\r\n"),
       "GAME.TXT:9: Bad character: '('\n", "1 report"},
      {"an unknown control", Game("M (A \\q hall.)\r\n"),
       "GAME.TXT:8: Bad control character: 'q'\n", "1 report"},
      {"an if without else", Game("M (A hall.)\r\nOPEN: I (A) M (x)\r\n"),
       "GAME.TXT:9: WARNING: Missing else.\n", "1 report"},
      // The cascades: the walk reads on out of step with the file.
      {"a mistyped command", Game("M (A hall.)\r\nLOOK: X (x)\r\n"),
       "GAME.TXT:9: Bad command. (6 more reports follow from it)\n",
       "7 reports (1 shown; --all shows every one)"},
      {"a pattern without its colon", Game("M (A hall.)\r\nLOOK M (x)\r\nOPEN: M (y)\r\n"),
       "GAME.TXT:9: Bad character '(' in a pattern (1 more report follows from it)\n",
       "2 reports (1 shown; --all shows every one)"},
      // The block runs on through the sections behind it; the warning names where it opened.
      {"a block that does not close", Game("M (A hall.)\r\nOPEN: { M (x) \r\nLOOK: M (y)\r\n"),
       "GAME.TXT:10: Variable not found: no name before ':' (15 more reports follow from it)\n"
       "GAME.TXT:9: warning: block opened at line 9 is not closed: the reports behind it follow "
       "from the missing '}'\n",
       "16 reports (1 shown; --all shows every one), 1 warning"},
      {"a place without a description", Game("LOOK: M (x)\r\n"),
       "GAME.TXT:8: Variable not found: no name before ':' (8 more reports follow from it)\n",
       "9 reports (1 shown; --all shows every one)"},
      // One cascade ends where the next pattern's script begins.
      {"two mistakes in a row", Game("M (A hall.)\r\nOPEN: X\r\nSHUT: G NOWHERE\r\n"),
       "GAME.TXT:9: Bad command.\nGAME.TXT:10: Position not found: NOWHERE\n", "2 reports"},
  };
  for (const Case& c : cases) {
    const auto run = Check(c.game);
    EXPECT_EQ(Reports(run), c.listed) << c.mistake;
    EXPECT_EQ(CountLine(run), c.count) << c.mistake;
    EXPECT_EQ(run.exit_code, 1) << c.mistake;
    // --all lists the cascade too, in the engine's order, and counts the same.
    const auto all = Check(c.game, {"--all"});
    const std::string first_line = c.listed.substr(0, c.listed.find(" ("));
    EXPECT_TRUE(Reports(all).starts_with(first_line.substr(0, first_line.find('\n'))))
        << c.mistake << "\n"
        << all.out;
    EXPECT_EQ(Reports(all).find("more report"), std::string::npos) << c.mistake;
    std::string all_count = c.count;  // without "(1 shown; ...)"
    if (const size_t open = all_count.find(" ("); open != std::string::npos) {
      all_count.erase(open, all_count.find(')', open) - open + 1);
    }
    EXPECT_EQ(CountLine(all), all_count) << c.mistake;
    EXPECT_EQ(all.exit_code, 1);
  }
}

TEST(Check, AllAndVerboseListTheCascadeWithItsRoutines) {
  const auto run = Check(Game("M (A hall.)\r\nLOOK: X (x)\r\n"), {"--all", "--verbose"});
  EXPECT_EQ(Reports(run),
            "GAME.TXT:9: Bad command. (void CommandInterpreter())\n"
            "GAME.TXT:9: Bad character '(' in a pattern (void CheckSyntax())\n"
            "GAME.TXT:9: Bad character ')' in a pattern (void CheckSyntax())\n"
            "GAME.TXT:10: Bad character '[' in a pattern (void CheckSyntax())\n"
            "GAME.TXT:10: Bad character ']' in a pattern (void CheckSyntax())\n"
            "GAME.TXT:11: Bad character '(' in a pattern (void CheckSyntax())\n"
            "GAME.TXT:11: Bad character ')' in a pattern (void CheckSyntax())\n");
  const auto verbose = Check(Game("M (A hall.)\r\nN: G NOWHERE\r\n"), {"--verbose"});
  EXPECT_EQ(Reports(verbose), "GAME.TXT:9: Position not found: NOWHERE (void GoTo())\n");
}

TEST(Check, SetupIniReportsNameTheirLine) {
  const auto run = Check(Game("M (A hall.)\r\n"), {},
                         "SETUPINI\r\nFILE=GAME.TXT\r\nSOUND = ON\r\n# fine\r\nVIDEOMODE=3\r\n");
  EXPECT_EQ(Reports(run), "SETUP.INI:3: Bad line.\nSETUP.INI:5: Bad hex number.\n");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(Check, WarningsTellWhatTheCheckDoesNotReadAndCountOnlyWhenStrict) {
  const std::string game =
      "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\nEXIT=(Bye\r\n"  // 4
      "HELP=(A \\L paren and (nested) words.)\r\n"                         // 5
      "[EQUALWORDS]\r\nNORTH=N=GO NORTH\r\nTAKE=GET;\r\n"                  // 6 to 8
      "LAMP=LANTERN;LOOK=\r\nL\r\n"                                        // 9, 10
      "[HALL]\r\nM (A hall.)\r\n";
  const auto run = Check(game);
  EXPECT_EQ(Reports(run),
            "GAME.TXT:4: warning: the [INFO] text of EXIT= does not close its parentheses: when "
            "it is shown, it runs on into what follows\n"
            "GAME.TXT:7: warning: this [EQUALWORDS] entry does not end with ';', so the next "
            "line joins it\n"
            "GAME.TXT:10: warning: the last [EQUALWORDS] entry does not end with ';': the engine "
            "reports the end of the part at every command\n");
  EXPECT_EQ(CountLine(run), "0 reports, 3 warnings");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Check(game, {"--strict"}).exit_code, 1);
  // Reports and warnings both: the reports decide.
  EXPECT_EQ(Check(game + "OPEN: G NOWHERE\r\n").exit_code, 1);
}

TEST(Check, AGamesOwnUndoOrRedoPatternIsAWarning) {
  const auto run =
      Check(Game("M (A hall.)\r\nLOOK,Undo : M (No going back.)\r\n"
                 "REDO.: M (A prefix.)\r\nU: M (undo, redo: words in a text)\r\n"));
  EXPECT_EQ(Reports(run),
            "GAME.TXT:9: warning: the pattern UNDO answers UNDO here, so the engine's built-in "
            "UNDO (taking moves back and forth) is not used\n");
  EXPECT_EQ(Reports(Check(Game("M (A hall.)\r\nUNDO .: M (A prefix.)\r\n"))), "");
}

// The surprises of play that the outline of a game shows, each on a game that has it alone.
TEST(Check, WarnsOfWhatPlayWouldShowTooLate) {
  const std::string head = "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n";  // 1 to 3
  struct Case {
    const char* surprise;
    std::string rest;  // from line 4 on
    std::string warning;
  } cases[] = {
      {"a place that no move reaches",
       "[HALL]\r\nM (A hall.)\r\nN: G YARD\r\n[YARD]\r\nM (A yard.)\r\nS: G HALL\r\n"
       "[ATTIC]\r\nM (Dust.)\r\nDOWN: G HALL\r\n",
       "GAME.TXT:10: warning: no GO from the start place leads to the place [ATTIC]\n"},
      {"an exact pattern behind a prefix that covers it",
       "[HALL]\r\nM (A hall.)\r\nTAKE .: M (No.)\r\nTAKE LAMP: M (Taken.)\r\n",
       "GAME.TXT:7: warning: the pattern \"TAKE LAMP\" never matches: \"TAKE .\" of line 6 takes "
       "every command it would match first\n"},
      {"a variable set but never tested",
       "[VARIABLES]\r\nLIT=0\r\n[HALL]\r\nM (A hall.)\r\nLIGHT: { L LIT = 1 M (Lit.) }\r\n",
       "GAME.TXT:8: warning: the variable LIT is set here but never tested\n"},
      {"a variable tested but never set",
       "[VARIABLES]\r\nLIT=0\r\n[HALL]\r\nM (A hall\\?(LIT)(, bright).)\r\n",
       "GAME.TXT:7: warning: the variable LIT is tested here but never set: it keeps its start "
       "value 0\n"},
      {"a function key text over 30 characters",
       "[FKEYS]\r\nF1=HELP!\r\nF2=TAKE THE BRASS LANTERN FROM THE HOOK!\r\n[HALL]\r\nM (A "
       "hall.)\r\n",
       "GAME.TXT:6: warning: the text of F2 has 36 characters, more than the 30 a function key "
       "takes: pressing it reports \"Too long text.\"\n"},
  };
  for (const Case& c : cases) {
    const auto run = Check(head + c.rest);
    EXPECT_EQ(Reports(run), c.warning) << c.surprise;
    EXPECT_EQ(CountLine(run), "0 reports, 1 warning") << c.surprise;
    EXPECT_EQ(run.exit_code, 0) << c.surprise;
    EXPECT_EQ(Check(head + c.rest, {"--strict"}).exit_code, 1) << c.surprise;
  }
  // A stray character in a pattern is named.
  const auto stray = Check(head + "[HALL]\r\nM (A hall.)\r\nLOOK~: M (x)\r\n");
  EXPECT_EQ(Reports(stray), "GAME.TXT:6: Bad character '~' in a pattern\n");
}

// The program that EXTEXE= names is looked for where the engine looks for it.
TEST(Check, WarnsAboutAnEffectsProgramThatIsNotThere) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("GAME.TXT", testing::SealGameText("TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL"
                                              "\r\nEXTEXE=INTRO.EXE\r\n[HALL]\r\nM (A hall.)\r\n",
                                              kKey));
  const auto missing = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  EXPECT_EQ(Reports(missing),
            "GAME.TXT:4: warning: EXTEXE=INTRO.EXE names a program that is not there: INTRO.EXE "
            "was looked for in the game folder " +
                dir.path() + ", beside this program in " + testing::BinDir() +
                " and along PATH, and is in none of them; the engine shows \"Error executing "
                "INTRO.EXE.\" in place of the title and the finale\n");
  EXPECT_EQ(CountLine(missing), "0 reports, 1 warning");
  dir.Write("intro", "#!/bin/sh\n");
  const auto not_runnable = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  EXPECT_NE(
      Reports(not_runnable).find("INTRO.EXE is there (intro) but is no program that may be run"),
      std::string::npos)
      << not_runnable.out;
  std::filesystem::permissions(dir.path() + "/intro", std::filesystem::perms::owner_all);
  const auto there = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
  EXPECT_EQ(CountLine(there), "0 reports");
}

// A game text file checked by its name: the check reads no SETUP.INI, so the one beside it gets
// warnings instead.
TEST(Check, AFileNamedDirectlyGetsWarningsForTheSetupIniBesideIt) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=OTHER.TXT\r\nDEBUG=YES\r\n");
  dir.Write("GAME.TXT", testing::SealGameText(Game("M (A hall.)\r\n"), kKey));
  const auto run = RunProgram("vellumor-tool", {"check", "GAME.TXT"}, dir.path(), "");
  EXPECT_EQ(Reports(run),
            "SETUP.INI:3: warning: the engine reports \"Bad debug specification.\" for this line\n"
            "SETUP.INI: warning: FILE=OTHER.TXT names a file that is not there\n");
  EXPECT_EQ(run.exit_code, 0);
}

// A game's SETUP.INI named on the command line stands for its folder, in any letter case, as it
// does for the engine: its settings are read and reported, not taken for a game text.
TEST(Check, ASetupIniNamedDirectlyChecksItsFolder) {
  TempDir dir;
  for (const char* argument : {"upper/SETUP.INI", "lower/setup.ini"}) {
    const std::string path = argument;
    std::filesystem::create_directories(dir.path() + "/" + path.substr(0, path.find('/')));
    dir.Write(path, "SETUPINI\r\nFILE=GAME.TXT\r\nSOUND = ON\r\n");
    dir.Write(path.substr(0, path.find('/')) + "/GAME.TXT",
              testing::SealGameText(Game("M (A hall.)\r\nN: G NOWHERE\r\n"), kKey));
    const auto run = RunProgram("vellumor-tool", {"check", argument}, dir.path(), "");
    EXPECT_EQ(Reports(run), "SETUP.INI:3: Bad line.\nGAME.TXT:9: Position not found: NOWHERE\n")
        << argument;
    EXPECT_EQ(run.exit_code, 1) << argument;
  }
}

TEST(Check, BadOptionsAreRefused) {
  TempDir dir;
  const auto run = RunProgram("vellumor-tool", {"check", "--bogus"}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, "vellumor-tool: check: unknown option --bogus (try vellumor-tool --help)\n");
}

}  // namespace
}  // namespace vellumor
