// Reader mode as a listener meets it, through pipes: each response once and each room once, a
// quiet start, a restart said, and no typed line lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"
#include "tests/support/text_lines.h"

namespace vellumor {
namespace {

using testing::CountLines;
using testing::LinesInOrder;
using testing::LinesOf;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

constexpr const char* kClock = "2026-12-22T10:20:30.00";

const char* const kGame =
    "TEXTFILE00000000\r\n[INFO]\r\nNAME=(Two Rooms)\r\nSTARTPOSITION=HALL\r\n"
    "EXIT=(Bye.)\r\nEXITWIN=(Well played.)\r\n[FKEYS]\r\nF2=take lamp!\r\n"
    "[VARIABLES]\r\nLAMP=0\r\n"
    "[HALL]\r\n"
    "M (HALL\\0\\0A long hall with a high roof. \\? (LAMP) (A lamp shines here.)"
    "\\0\\0The garden is north.)\r\n"
    "LOOK: ;\r\n"
    "LOOK AROUND: M (You look around.)\r\n"
    "TAKE LAMP: { L LAMP = 1 M (Taken.) }\r\n"
    "NORTH,N: G GARDEN\r\n"
    "JUMP: { M (You fall.) D }\r\n"
    "WIN: { M (You win.) W }\r\n"
    "[GARDEN]\r\n"
    "M (GARDEN\\0\\0Roses everywhere.)\r\n"
    "SOUTH,S: G HALL\r\n";

struct TwoRooms {
  TempDir dir;
  TwoRooms() {
    static constexpr uint8_t kKey[4] = {0x21, 0x43, 0x65, 0x07};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\nCODEPAGE=437\r\n");
    dir.Write("GAME.TXT", testing::SealGameText(kGame, kKey));
  }
  RunResult Play(const std::string& input, std::vector<std::string> args = {"--lines"},
                 std::map<std::string, std::string> env = {}) const {
    env.emplace("VELLUMOR_CLOCK", kClock);
    return RunProgram("vellumor", args, dir.path(), input, env);
  }
};

// Words as a speech synthesizer reads them: the markers in brackets, the echoed commands and the
// prompt left out.
int Words(const std::string& text) {
  int n = 0;
  for (const auto& line : LinesOf(text)) {
    if (line.empty() || line == ">" || line.rfind("> ", 0) == 0) continue;
    if (line.front() == '[' && line.back() == ']') continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) ++n;
  }
  return n;
}

// The built demo's game files, in `dir`.
void CopyDemo(const TempDir& dir) {
  for (const char* name : {"SETUP.INI", "DEMO.TXT"}) {
    std::ifstream in(std::string(VELLUMOR_DEMO_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    dir.Write(name, bytes.str());
  }
}

TEST(ReaderMode, ARoomIsSaidAgainOnlyByWhatChangedAfterAMessage) {
  TwoRooms game;
  // No empty lines: each command typed at a pause answers it and is the next command.
  const std::string input = "look around\ntake lamp\nlook\nn\ns\nexit\n";
  const RunResult reader = game.Play(input);
  const RunResult full = game.Play(input, {"--lines=full"});
  EXPECT_EQ(reader.exit_code, 0) << reader.out;
  EXPECT_EQ(full.exit_code, 0) << full.out;
  EXPECT_TRUE(LinesInOrder(
      reader.out,
      {"HALL", "[Type a command.]", "> look around", "You look around.", "[Press Enter to go on.]",
       "> take lamp", "Taken.", "[Press Enter to go on.]", "> look", "A lamp shines here.", "HALL",
       "A long hall with a high roof. A lamp shines here.", "> n", "GARDEN", "> s", "HALL",
       "> exit", "Bye."}));
  // The hall at the start, after LOOK and after the way back; never after a message.
  EXPECT_EQ(CountLines(reader.out, "HALL"), 3);
  EXPECT_EQ(CountLines(reader.out, "The garden is north."), 3);
  // Everything as the screen shows it: the hall after each message too.
  EXPECT_EQ(CountLines(full.out, "HALL"), 5);
  // Each command written once, where it was typed.
  EXPECT_EQ(CountLines(reader.out, "> take lamp"), 1);
  EXPECT_EQ(CountLines(reader.out, "[Press Enter to go on.]"), 2);
}

TEST(ReaderMode, AQuietStartUnlessTheTraceOrEverythingIsAskedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool trace;
  } const cases[] = {
      {"reader mode", {"--lines"}, {}, false},
      {"--trace", {"--lines", "--trace"}, {}, true},
      {"VELLUMOR_TRACE=1", {"--lines"}, {{"VELLUMOR_TRACE", "1"}}, true},
      {"--lines=full", {"--lines=full"}, {}, true},
      {"VELLUMOR_LINES=full",
       {},
       {{"VELLUMOR_CONSOLE", "lines"}, {"VELLUMOR_LINES", "full"}},
       true},
  };
  for (const Case& c : cases) {
    TwoRooms game;
    const RunResult run = game.Play("exit\n", c.args, c.env);
    EXPECT_EQ(run.exit_code, 0) << c.name;
    for (const std::string& line :
         {std::string("InitSetupIni()"), std::string("  text file GAME.TXT"),
          std::string("CheckIntegrity()"), std::string(80, '='), std::string("PlayGame()")}) {
      EXPECT_EQ(CountLines(run.out, line), c.trace ? 1 + (line[0] == '=') : 0)
          << c.name << ": " << line;
    }
    EXPECT_TRUE(LinesInOrder(run.out, {"Vellumor v1.2", "Two Rooms", "HALL", "[Type a command.]"}))
        << c.name;
  }
  TwoRooms game;
  // An error report among the trace's lines is said whole.
  game.dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\nSOUND=LOUD\r\n");
  const RunResult report = game.Play("c\nexit\n");
  EXPECT_EQ(report.exit_code, 0);
  EXPECT_TRUE(LinesInOrder(
      report.out, {"void SetupLine(char*):", "Bad sound specification.", "Program can continue.",
                   "Abort, Continue?", "[Type the letter of your answer.]", "Two Rooms", "HALL"}))
      << report.out;
  EXPECT_EQ(report.out.find("sound off"), std::string::npos);
  game.dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  const RunResult quiet = game.Play("exit\n");
  EXPECT_EQ(Words(quiet.out.substr(0, quiet.out.find("[Type a command.]"))), 28) << quiet.out;
}

TEST(ReaderMode, ARestartIsSaidAndTheStartPlaceDescribedWhole) {
  TwoRooms game;
  const RunResult run = game.Play("take lamp\nrestart\njump\n\nexit\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(LinesInOrder(
      run.out, {"> restart", "[The game starts again.]", "HALL", "The garden is north.", "> jump",
                "You fall.", "[Press Enter to go on.]", "[The game starts again.]", "HALL",
                "The garden is north.", "[Type a command.]", "> exit"}));
  EXPECT_EQ(CountLines(run.out, "[The game starts again.]"), 2);
  // The whole screen's text has no such line.
  EXPECT_EQ(game.Play("restart\nexit\n", {"--lines=full"}).out.find("starts again"),
            std::string::npos);
}

TEST(ReaderMode, ALineTypedAheadIsUsedOrSaidToBeUnused) {
  TwoRooms game;
  // "north" answers the pause after "You win."; the game ends before another command.
  const RunResult won = game.Play("win\nnorth\n");
  EXPECT_EQ(won.exit_code, 0);
  EXPECT_TRUE(LinesInOrder(won.out, {"> win", "You win.", "[Press Enter to go on.]", "> north",
                                     "Well played.", "[That line was not used: north]"}));
  // A line of several commands: each goes in at the next command prompt, pauses between them
  // answered.
  const RunResult two = game.Play("take lamp{Enter}n\nexit\n");
  EXPECT_EQ(two.exit_code, 0);
  EXPECT_TRUE(LinesInOrder(two.out, {"Taken.", "A lamp shines here.", "> n", "GARDEN", "> exit"}));
  EXPECT_EQ(two.out.find("not used"), std::string::npos);
  // A function key that enters its text: the line's own Enter is not pressed after it.
  const RunResult key = game.Play("{F2}\nexit\n");
  EXPECT_EQ(key.exit_code, 0);
  EXPECT_TRUE(
      LinesInOrder(key.out, {"> take lamp", "Taken.", "[Press Enter to go on.]", "> exit"}));
  EXPECT_EQ(CountLines(key.out, ">"), 0) << "no empty command";
}

// The demo from its first place to the finale with the commands of its walkthrough only, each
// typed where the last left off: every response once, each room once.
TEST(ReaderMode, TheDemoWalkthroughSaysFewerWordsAndNothingNewIsLost) {
  TempDir dir;
  CopyDemo(dir);
  std::ifstream walkthrough(std::string(VELLUMOR_SOURCE_DIR) + "/games/demo/walkthrough.test");
  std::string input;
  for (std::string line; std::getline(walkthrough, line);) {
    if (line.rfind("> ", 0) == 0) input += line.substr(2) + "\n";
  }
  input += "\n";  // the pause after the last message
  std::map<std::string, RunResult> runs;
  for (const char* lines : {"--lines", "--lines=full"}) {
    runs[lines] = RunProgram("vellumor", {lines}, dir.path(), input, {{"VELLUMOR_CLOCK", kClock}});
    EXPECT_EQ(runs[lines].exit_code, 0) << lines;
    EXPECT_NE(runs[lines].out.find("THE COMET OVER HVĚZDOV"), std::string::npos) << "won";
    // The second run saves afresh.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().extension() == ".TSG") std::filesystem::remove(entry.path());
    }
  }
  const std::string& reader = runs["--lines"].out;
  const std::string& full = runs["--lines=full"].out;
  EXPECT_LE(Words(reader) * 4, Words(full) * 3) << Words(reader) << " of " << Words(full);
  // What changed in a room is said; the screens that go on by themselves do not ask for keys.
  EXPECT_TRUE(LinesInOrder(reader, {"You unwrap the velvet and lower the lens into the mount. It "
                                    "clicks into place,",
                                    "The spare lens sits snugly in its mount."}));
  EXPECT_EQ(CountLines(full, "                           Hit any key."), 1);
  EXPECT_EQ(reader.find("Hit any key."), std::string::npos);
  EXPECT_EQ(reader.find("Only Esc"), std::string::npos);
  EXPECT_LT(CountLines(reader, "THE MARKET SQUARE"), CountLines(full, "THE MARKET SQUARE"));
}

TEST(ReaderMode, ATranscriptFollowsTheRulesBesideThePlainConsole) {
  for (const bool full : {false, true}) {
    TwoRooms game;
    std::map<std::string, std::string> env = {{"VELLUMOR_TRANSCRIPT", "t.log"}};
    if (full) env["VELLUMOR_LINES"] = "full";
    const RunResult run = game.Play("take lamp\r restart\rexit\r", {}, env);
    EXPECT_EQ(run.exit_code, 0);
    const std::string transcript = game.dir.Read("t.log");
    const std::string changed =
        full ? "A long hall with a high roof. A lamp shines here." : "A lamp shines here.";
    EXPECT_TRUE(LinesInOrder(transcript, {"HALL", "> take lamp", "Taken.", changed, "> restart",
                                          "HALL", "> exit", "Bye."}))
        << full;
    EXPECT_EQ(CountLines(transcript, "HALL"), full ? 3 : 2) << transcript;
    EXPECT_EQ(CountLines(transcript, "[The game starts again.]"), full ? 0 : 1) << transcript;
    EXPECT_EQ(CountLines(transcript, "InitText()"), full ? 1 : 0) << transcript;
  }
}

TEST(ReaderMode, ATranscriptHoldsTheWordsOfTheEffectsScreens) {
  TempDir dir;
  CopyDemo(dir);
  for (const char* lines : {"--lines", "--lines=full"}) {
    const RunResult run =
        RunProgram("vellumor", {lines, "--transcript", "t.log"}, dir.path(), "exit\n");
    EXPECT_EQ(run.exit_code, 0);
    const std::string transcript = dir.Read("t.log");
    EXPECT_TRUE(LinesInOrder(transcript,
                             {"The Comet over Hvězdov", "         THE COMET OVER HVEZDOV",
                              "THE MARKET SQUARE", "> exit", "[The game ended with exit code 0.]"}))
        << lines << transcript;
    EXPECT_EQ(transcript.find("Hit any key.") != std::string::npos, std::string(lines) != "--lines")
        << lines;
    std::filesystem::remove(dir.path() + "/t.log");
  }
}

}  // namespace
}  // namespace vellumor
