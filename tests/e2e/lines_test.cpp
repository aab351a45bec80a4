// Reader mode, the JSON protocol, transcripts and the authors' test runner, through the built
// programs: the text as UTF-8 lines that read as the screen does, every wait said in words.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"
#include "tests/support/teletype.h"
#include "tests/support/text_lines.h"

namespace vellumor {
namespace {

using testing::LinesInOrder;
using testing::LinesOf;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

constexpr const char* kClock = "2026-12-22T10:20:30.00";

std::string LongText() {
  std::string text;
  for (int i = 1; i <= 30; ++i)
    text += (i > 1 ? "\\0" : "") + std::string("page line ") + std::to_string(i);
  return text;
}

std::string Game() {
  return "TEXTFILE00000000\r\n[INFO]\r\nNAME=(Reader)\r\nSTARTPOSITION=HALL\r\n"
         "EXIT=(Bye.)\r\nSAVEOK=(Saved.)\r\nLOADOK=(Loaded.)\r\nLOADMISS=(No such game.)\r\n"
         "[FKEYS]\r\nF1=look;\r\nF2=take lamp!\r\n[VARIABLES]\r\nLAMP=0\r\n"
         "[HALL]\r\n"
         "M (Z~lut~ouc~ky` ku~n~ u`pe~l d~a`belske` o`dy.\\? (LAMP) (\\0A lamp shines.))\r\n"
         "LOOK: M (You look around.)\r\n"
         "TAKE LAMP: { L LAMP = 1 M (Taken.) }\r\n"
         "READ: M (" +
         LongText() +
         ")\r\n"
         "WAIT: ;\r\n";
}

struct Game852 {
  TempDir dir;
  explicit Game852(const std::string& code_page = "852") {
    static constexpr uint8_t kKey[4] = {0x10, 0x20, 0x30, 0x40};
    dir.Write("SETUP.INI",
              "SETUPINI\r\nFILE=GAME.TXT\r\nCODEPAGE=" + code_page + "\r\nSOUND=ON\r\n");
    dir.Write("GAME.TXT", testing::SealGameText(Game(), kKey));
  }
  RunResult Lines(const std::string& input, std::map<std::string, std::string> env = {},
                  std::vector<std::string> args = {"--lines"}) const {
    env.emplace("VELLUMOR_CLOCK", kClock);
    return RunProgram("vellumor", args, dir.path(), input, env);
  }
};

// Valid UTF-8 with no control byte but the line feed; says what is wrong where.
::testing::AssertionResult CleanUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '\n' || (byte >= 0x20 && byte < 0x7F)) {
      ++i;
      continue;
    }
    size_t length = byte >= 0xF0 && byte < 0xF5 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
    if (byte >= 0x80 && byte < 0xC2) length = 0;
    if (length == 0 || i + length > text.size()) {
      return ::testing::AssertionFailure() << "byte " << int(byte) << " at " << i;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) {
        return ::testing::AssertionFailure() << "broken sequence at " << i;
      }
    }
    i += length;
  }
  return ::testing::AssertionSuccess();
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string kPlace = "Žluťoučký kůň úpěl ďábelské ódy.";

TEST(Lines, TheAccentsOfCodePages852And867AsUtf8) {
  for (const char* code_page : {"852", "867"}) {
    Game852 game(code_page);
    const auto run = game.Lines("exit\n", {}, {"--lines=full"});
    EXPECT_EQ(run.exit_code, 0) << code_page;
    EXPECT_TRUE(CleanUtf8(run.out)) << code_page;
    EXPECT_TRUE(
        LinesInOrder(run.out, {"PlayGame()", kPlace, "[Type a command.]", "> exit", "Bye."}))
        << code_page;
  }
}

TEST(Lines, EveryWaitIsSaidInWordsOnALineOfItsOwn) {
  Game852 game;
  const auto run = game.Lines("look\n\nread\n\n\nexit\n", {}, {"--lines=full"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(CleanUtf8(run.out));
  std::vector<std::string> expected = {
      "[Type a command.]", "> look", "You look around.", "[Press Enter to go on.]", kPlace,
      "[Type a command.]", "> read"};
  for (int i = 1; i <= 30; ++i) {
    expected.push_back("page line " + std::to_string(i));
    // The 25th line printed since the command stops the screen.
    if (i == 24) expected.push_back("[More follows: press Enter.]");
  }
  for (const std::string& line :
       {std::string("[Press Enter to go on.]"), kPlace, std::string("[Type a command.]"),
        std::string("> exit"), std::string("Bye.")}) {
    expected.push_back(line);
  }
  EXPECT_TRUE(LinesInOrder(run.out, expected));
  // Each line of the page once; no mark of a wait, no echo of a key.
  for (int i = 1; i <= 30; ++i)
    EXPECT_EQ(Count(run.out, "page line " + std::to_string(i) + "\n"), 1);
  EXPECT_EQ(Count(run.out, "\n.\n"), 0);
  EXPECT_EQ(Count(run.out, "\n>\n"), 0);
}

TEST(Lines, AClearedScreenIsOneEmptyLineAnd80ColumnsStayARow) {
  Game852 game;
  const auto run = game.Lines("look\n\nexit\n", {}, {"--lines=full"});
  EXPECT_EQ(Count(run.out, "\n\n\n"), 0) << "two empty lines in a row";
  // The frame around the game's name is exactly 80 columns: the next row is a line of its own.
  EXPECT_TRUE(LinesInOrder(run.out, {std::string(80, '='), "Reader", std::string(80, '=')}));
  EXPECT_TRUE(LinesInOrder(run.out, {"[Press Enter to go on.]", "", kPlace}));
}

TEST(Lines, ItReadsAsTheScreenDoes) {
  // The plain console's last screen, row by row, is what reader mode wrote last.
  Game852 game("437");
  const std::string commands[] = {"take lamp", "look"};
  std::string plain_keys;
  std::string line_keys;
  for (const auto& command : commands) {
    plain_keys += command + "\r ";
    line_keys += command + "\n\n";
  }
  const auto plain =
      RunProgram("vellumor", {}, game.dir.path(), plain_keys, {{"VELLUMOR_CLOCK", kClock}});
  const auto lines = game.Lines(line_keys, {}, {"--lines=full"});
  EXPECT_EQ(plain.exit_code, 130);
  EXPECT_EQ(lines.exit_code, 130);
  testing::Teletype screen;
  screen.Write(plain.out);
  std::vector<std::string> rows;
  for (const auto& row : screen.RowsInUtf8(437)) {
    if (!row.empty() && row != ">") rows.push_back(row);
  }
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(LinesInOrder(lines.out, rows));
  EXPECT_TRUE(LinesInOrder(lines.out, {"Taken.", "[Press Enter to go on.]",
                                       "Zlutoucky kun úpel dábelské ódy.", "", "A lamp shines."}));
}

TEST(Lines, NamedKeysUnknownNamesAndTheEndOfInput) {
  Game852 game;
  const auto run = game.Lines("{F13}\n{F1}\n\n{F2}\n");
  EXPECT_EQ(run.exit_code, 130);
  EXPECT_TRUE(
      LinesInOrder(run.out, {"[Type a command.]", "[unknown key name {F13}: type the line again.]",
                             "> look", "You look around.", "> take lamp", "Taken."}));
  EXPECT_TRUE(CleanUtf8(run.out));
}

TEST(Lines, AnOverlongLineIsRefusedAndThePlayGoesOn) {
  Game852 game;
  // Longer than the 1,048,576 bytes a line may have: none of it is typed, not even its EXIT.
  const auto run = game.Lines("exit" + std::string(1048576, ' ') + "x\nlook\n\nexit\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(LinesInOrder(
      run.out,
      {"[Type a command.]", "[the line is longer than 1048576 bytes: type the line again.]",
       "> look", "You look around.", "> exit", "Bye."}));
}

TEST(Lines, CtrlCIsABreak) {
  Game852 game;
  const auto run = game.Lines("lo\x03ok\nexit\n");
  EXPECT_EQ(run.exit_code, 130);
  EXPECT_EQ(run.out.find("Bye."), std::string::npos);
  EXPECT_TRUE(CleanUtf8(run.out));
}

TEST(Lines, TheErrorPromptAsksForALetter) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=MISSING.TXT\r\n");
  const auto run = RunProgram("vellumor", {"--lines"}, dir.path(), "a\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(
      LinesInOrder(run.out, {"Abort, Continue?", "[Type the letter of your answer.]", "> a"}));
  EXPECT_TRUE(CleanUtf8(run.out));
}

TEST(Lines, ChosenByTheEnvironmentToo) {
  Game852 game;
  const auto run = game.Lines("exit\n", {{"VELLUMOR_CONSOLE", "lines"}}, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(LinesInOrder(run.out, {kPlace, "[Type a command.]", "> exit", "Bye."}));
}

// The demo from its first screen to the finale: the effects program's screens in words, and no
// wait without its words.
TEST(Lines, TheDemoIsWonInReaderMode) {
  TempDir dir;
  for (const char* name : {"SETUP.INI", "DEMO.TXT"}) {
    std::ifstream in(std::string(VELLUMOR_DEMO_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    dir.Write(name, bytes.str());
  }
  std::ifstream walkthrough(std::string(VELLUMOR_SOURCE_DIR) + "/games/demo/walkthrough.test");
  std::string input;
  for (std::string line; std::getline(walkthrough, line);) {
    // Every command is followed by an empty line: the key for the pause after a message, or an
    // empty command where there was none.
    if (line.rfind("> ", 0) == 0) input += line.substr(2) + "\n\n";
  }
  const auto run =
      RunProgram("vellumor", {"--lines=full"}, dir.path(), input, {{"VELLUMOR_CLOCK", kClock}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(CleanUtf8(run.out));
  EXPECT_TRUE(LinesInOrder(
      run.out, {"The Comet over Hvězdov", "         THE COMET OVER HVEZDOV", "THE MARKET SQUARE",
                "> jump", "*** You have died. ***", "> light beacon",
                "        === Congratulations ===", "    Only Esc ends the festival...",
                "THE COMET OVER HVĚZDOV"}));
  EXPECT_EQ(run.out.find("Abort, Continue?"), std::string::npos);
  // Every wait is said: as many wait lines as lines of input were read.
  const int waits = Count(run.out, "\n[Type a command.]\n") +
                    Count(run.out, "\n[Press Enter to go on.]\n") +
                    Count(run.out, "\n[More follows: press Enter.]\n");
  EXPECT_EQ(waits, Count(input, "\n"));
}

// ---- The JSON protocol -------------------------------------------------------------------

TEST(Json, AnObjectALineAtEveryWaitAndTheEnd) {
  Game852 game;
  const auto run = game.Lines(
      "{\"line\":\"look\"}\n\n{\"keys\":\"x\"}\nnot json\n{\"hold\":\"shift\"}\n"
      "{\"release\":\"shift\"}\n{\"keys\":\"{F2}\"}\n{\"line\":\"\"}\n{\"line\":\"exit\"}\n",
      {}, {"--json=1"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(CleanUtf8(run.out));
  const auto lines = LinesOf(run.out);
  ASSERT_GE(lines.size(), 5u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.rfind("{\"version\":1,\"event\":\"", 0), 0u) << line;
    EXPECT_EQ(line.back(), '}') << line;
  }
  EXPECT_EQ(lines[0].rfind("{\"version\":1,\"event\":\"wait\",\"wait\":\"command\",\"text\":\"", 0),
            0u);
  EXPECT_NE(lines[0].find("\"" + kPlace + "\""), std::string::npos) << "a screen row";
  EXPECT_NE(lines[0].find("\"video_mode\":3,\"code_page\":852"), std::string::npos);
  EXPECT_NE(lines[1].find("\"wait\":\"pause\",\"text\":\"You look around.\\n\""), std::string::npos)
      << lines[1];
  EXPECT_NE(lines[1].find("\"tones\":[[500,1],"), std::string::npos) << "the clicks of the keys";
  EXPECT_EQ(lines[3].rfind("{\"version\":1,\"event\":\"error\",\"message\":", 0), 0u) << lines[3];
  EXPECT_NE(run.out.find("Taken.\\n"), std::string::npos);
  EXPECT_EQ(lines.back().rfind("{\"version\":1,\"event\":\"end\",\"exit_code\":0,\"text\":\"", 0),
            0u)
      << lines.back();
  EXPECT_NE(lines.back().find("Bye."), std::string::npos);
}

TEST(Json, TheEffectsProgramsWordsArriveInTheText) {
  TempDir dir;
  for (const char* name : {"SETUP.INI", "DEMO.TXT"}) {
    std::ifstream in(std::string(VELLUMOR_DEMO_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    dir.Write(name, bytes.str());
  }
  const auto run = RunProgram("vellumor", {"--json"}, dir.path(), "{\"line\":\"exit\"}\n");
  EXPECT_EQ(run.exit_code, 0);
  const auto lines = LinesOf(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_NE(lines[0].find("THE COMET OVER HVEZDOV\\n"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"code_page\":852"), std::string::npos);
  EXPECT_NE(lines[1].find("\"event\":\"end\",\"exit_code\":0"), std::string::npos);
}

TEST(Json, TheEndOfInputEndsAsABreak) {
  Game852 game;
  const auto run = game.Lines("", {}, {"--json"});
  EXPECT_EQ(run.exit_code, 130);
  EXPECT_NE(LinesOf(run.out).back().find("\"event\":\"end\",\"exit_code\":130"), std::string::npos);
}

// ---- Transcripts -------------------------------------------------------------------------

TEST(Transcript, BesideThePlainConsoleWhichStaysByteForByte) {
  Game852 game;
  const std::string keys = "take lamp\r restart\rlook\r exit\r";
  const auto without =
      RunProgram("vellumor", {}, game.dir.path(), keys, {{"VELLUMOR_CLOCK", kClock}});
  const std::string path = game.dir.path() + "/play.log";
  const auto with = RunProgram("vellumor", {}, game.dir.path(), keys,
                               {{"VELLUMOR_CLOCK", kClock}, {"VELLUMOR_TRANSCRIPT", path}});
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.exit_code, 0);
  const std::string transcript = game.dir.Read("play.log");
  EXPECT_TRUE(CleanUtf8(transcript));
  EXPECT_TRUE(std::regex_search(
      transcript,
      std::regex("^== Transcript of GAME.TXT, integrity code [0-9A-F]{8} in /[^\n]*, "
                 "20[0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\n")))
      << transcript;
  EXPECT_TRUE(LinesInOrder(
      transcript, {kPlace, "> take lamp", "Taken.", "> restart", kPlace, "> look",
                   "You look around.", "> exit", "Bye.", "[The game ended with exit code 0.]"}));
  // A second game is appended.
  RunProgram("vellumor", {}, game.dir.path(), "exit\r", {{"VELLUMOR_TRANSCRIPT", path}});
  EXPECT_EQ(Count(game.dir.Read("play.log"), "== Transcript of"), 2);
}

TEST(Transcript, WrittenThroughBeforeEveryCommand) {
  // The input ends in the middle of the game: what was played is in the file all the same.
  Game852 game;
  const auto run = game.Lines("take lamp\n\n", {}, {"--lines", "--transcript", "t.log"});
  EXPECT_EQ(run.exit_code, 130);
  const std::string transcript = game.dir.Read("t.log");
  EXPECT_TRUE(LinesInOrder(transcript, {"> take lamp", "Taken.", "A lamp shines.",
                                        "[The game ended with exit code 130.]"}));
  const auto missing = RunProgram("vellumor", {"--transcript"}, game.dir.path(), "");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("--transcript needs FILE"), std::string::npos);
  const auto unwritable =
      RunProgram("vellumor", {"--transcript", "/nonexistent/t.log"}, game.dir.path(), "");
  EXPECT_EQ(unwritable.exit_code, 2);
  EXPECT_NE(unwritable.err.find("cannot write the transcript /nonexistent/t.log"),
            std::string::npos);
}

// ---- The authors' test runner ------------------------------------------------------------

struct RunnerCase {
  const char* name;
  std::string file;
  int exit_code;
  std::vector<std::string> out;  // lines of the output, in order
};

TEST(TestRunner, PassesFailsAndCannotRead) {
  Game852 game;
  const RunnerCase cases[] = {
      {"all pass",
       "# a comment\n* start\n" + kPlace +
           "\n/integrity code [0-9A-F]{8}/\n> look\nYou look\n"
           "!Taken.\n> take lamp\nTaken.\n\n* again\n> take lamp\nTaken.\nA lamp shines.\n",
       0,
       {"2 passed, 0 failed"}},
      {"a fragment that is missing",
       "* one\n> look\nYou jump.\n",
       1,
       {"F:3: expected \"You jump.\" after \"> look\"; the text was:", "    | You look around.",
        "F:1: test \"one\" failed", "0 passed, 1 failed"}},
      {"a fragment that must not appear",
       "* one\n> look\n!around\n",
       1,
       {"F:3: did not expect \"around\" after \"> look\"; the text was:", "0 passed, 1 failed"}},
      {"a pattern",
       "* one\n> look\n/^You [a-z]+ nowhere/\n* two\n> look\n/^You [a-z]+ around/\n",
       1,
       {"F:3: expected a match of /^You [a-z]+ nowhere/ after \"> look\"; the text was:",
        "1 passed, 1 failed"}},
      {"the game ends before a command",
       "* one\n> exit\nBye.\n> look\n",
       1,
       {"F:4: the game ended (exit code 0) before the command \"look\"", "0 passed, 1 failed"}},
      {"a check at the start",
       "* one\nNot there\n",
       1,
       {"F:2: expected \"Not there\" at the start; the text was:"}},
      {"a line before the first test", "look\n* one\n", 2, {}},
      {"a bad pattern", "* one\n/[/\n", 2, {}},
      {"an unknown key name", "* one\n> {F13}\n", 2, {}},
  };
  for (const RunnerCase& c : cases) {
    game.dir.Write("F", c.file);
    const auto run =
        RunProgram("vellumor-tool", {"test", game.dir.path(), "F"}, game.dir.path(), "");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name << "\n" << run.out << run.err;
    EXPECT_TRUE(LinesInOrder(run.out, c.out)) << c.name;
    if (c.exit_code == 2) {
      EXPECT_NE(run.err.find("vellumor-tool: F:"), std::string::npos) << c.name << run.err;
    }
  }
  const auto no_game =
      RunProgram("vellumor-tool", {"test", game.dir.path() + "/none", "F"}, game.dir.path(), "");
  EXPECT_EQ(no_game.exit_code, 2);
  EXPECT_NE(no_game.err.find("not a game directory"), std::string::npos);
  const auto no_file =
      RunProgram("vellumor-tool", {"test", game.dir.path(), "missing.test"}, game.dir.path(), "");
  EXPECT_EQ(no_file.exit_code, 2);
  EXPECT_NE(no_file.err.find("missing.test: cannot be read"), std::string::npos);
}

TEST(TestRunner, ABrokenGameCannotBeRead) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=MISSING.TXT\r\n");
  dir.Write("F", "* one\n> look\n");
  const auto run = RunProgram("vellumor-tool", {"test", dir.path(), "F"}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("the game cannot be started"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("vellumor-tool check " + dir.path() + " lists what to mend"),
            std::string::npos)
      << run.err;
}

TEST(TestRunner, ARecordedFilePassesAndTheGameDirectoryStaysAsItWas) {
  Game852 game;
  game.dir.Write("commands", "take lamp\nsave first\nlook\n");
  const auto record = RunProgram("vellumor-tool", {"test", "--record", game.dir.path(), "commands"},
                                 game.dir.path(), "");
  EXPECT_EQ(record.exit_code, 0) << record.err;
  EXPECT_TRUE(LinesInOrder(record.out, {"* recorded", kPlace, "> take lamp", "Taken.",
                                        "> save first", "Saved.", "> look", "You look around."}));
  game.dir.Write("recorded.test", record.out);
  const auto run =
      RunProgram("vellumor-tool", {"test", "--verbose", game.dir.path(), "recorded.test"},
                 game.dir.path(), "");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(LinesInOrder(run.out, {"* recorded", "> take lamp", "Taken.", "1 passed, 0 failed"}));
  EXPECT_FALSE(game.dir.Exists("FIRST.TSG")) << "a test's save stays in its scratch copy";
}

TEST(TestRunner, ATestFromASavedGame) {
  Game852 game;
  game.dir.Write("FIRST.TSG", "SAVEGAME\r\nName=FIRST\r\nPlace=HALL\r\nLAMP=1\r\n");
  game.dir.Write("F",
                 "* lit from FIRST\nLoaded.\nA lamp shines.\n> look\nYou look around.\n"
                 "* dark\n!A lamp shines.\n");
  const auto run = RunProgram("vellumor-tool", {"test", game.dir.path(), "F"}, game.dir.path(), "");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(LinesInOrder(run.out, {"2 passed, 0 failed"}));

  // A save name that no saved game holds fails the test rather than play it from the start.
  game.dir.Write("F", "* lit from SECOND\n!Nothing\n* from a name of two words from FI  RST\n");
  const auto missing =
      RunProgram("vellumor-tool", {"test", game.dir.path(), "F"}, game.dir.path(), "");
  EXPECT_EQ(missing.exit_code, 1) << missing.out;
  EXPECT_TRUE(LinesInOrder(
      missing.out,
      {"F:1: no saved game of the name \"SECOND\" in " + game.dir.path(),
       "F:1: test \"lit\" failed",
       "F:3: no saved game of the name \"FI  RST\" in " + game.dir.path(), "0 passed, 2 failed"}));
}

// A game that never comes back to its command line (its start place kills the player with a
// message as it is described) fails its test in a moment instead of running for ever.
TEST(TestRunner, AGameThatNeverWaitsForACommandFailsTheTest) {
  TempDir dir;
  static constexpr uint8_t kKey[4] = {0x10, 0x20, 0x30, 0x40};
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write(
      "GAME.TXT",
      testing::SealGameText(
          "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=PIT\r\n[PIT]\r\n{ M (You fall.) D }\r\n",
          kKey));
  dir.Write("F", "* falls\n> look\n");
  const auto run = RunProgram("vellumor-tool", {"test", dir.path(), "F"}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_TRUE(LinesInOrder(run.out, {"F:1: test \"falls\" failed", "0 passed, 1 failed"}));
  EXPECT_NE(run.out.find("F:1: the game ran on after the start without waiting for a command"),
            std::string::npos)
      << run.out;
  dir.Write("commands", "look\n");
  const auto record =
      RunProgram("vellumor-tool", {"test", "--record", dir.path(), "commands"}, dir.path(), "");
  EXPECT_EQ(record.exit_code, 1);
  EXPECT_NE(record.err.find("the game ran on without waiting for a command after 0 of the 1"),
            std::string::npos)
      << record.err;
}

}  // namespace
}  // namespace vellumor
