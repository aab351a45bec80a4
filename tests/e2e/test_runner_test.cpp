// vellumor-tool test on what it is given: only a regular file that holds a test is a test file,
// and a /regex/ check ends however its pattern is built.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// One place whose LOOK answers with a line of text.
struct HallGame {
  TempDir dir;
  HallGame() {
    static constexpr uint8_t kKey[4] = {0x10, 0x20, 0x30, 0x40};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
    dir.Write("GAME.TXT",
              testing::SealGameText("TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n[HALL]\r\n"
                                    "M (A bare hall.)\r\nLOOK: M (You look around the hall.)\r\n",
                                    kKey));
  }
  RunResult Test(const std::string& file) const {
    return RunProgram("vellumor-tool", {"test", dir.path(), file}, dir.path(), "");
  }
};

constexpr const char* kGoodTest = "* looks\n> look\nYou look around\n";

TEST(TestRunner, ReadsOnlyARegularFileThatHoldsATest) {
  HallGame game;
  const std::string dir = game.dir.path() + "/";
  game.dir.Write("good", kGoodTest);
  game.dir.Write("empty", "");
  game.dir.Write("comments", "# no test here\n\n   \n# nor here\n");
  std::filesystem::create_directory(dir + "folder");
  ASSERT_EQ(mkfifo((dir + "fifo").c_str(), 0600), 0);
  // A good test that comments make larger than the most a test file may hold.
  std::string big = kGoodTest;
  const std::string padding = "# " + std::string(1000, '-') + "\n";
  while (big.size() <= (16u << 20)) big += padding;
  game.dir.Write("big", big);

  const auto good = game.Test(dir + "good");
  ASSERT_EQ(good.exit_code, 0) << good.out << good.err;
  EXPECT_NE(good.out.find("1 passed, 0 failed"), std::string::npos) << good.out;

  struct BadFile {
    std::string path;
    std::string words;  // what the message says of it
  };
  const std::vector<BadFile> cases = {
      {dir + "folder", "a folder, not a test file"},
      {dir + "empty", "holds no test"},
      {dir + "comments", "holds no test"},
      {dir + "fifo", "a named pipe, not a test file"},
      {"/dev/zero", "a device, not a test file"},
      {dir + "big", "larger than 16 MiB, the most a test file may hold"},
  };
  for (const BadFile& c : cases) {
    const auto run = game.Test(c.path);
    EXPECT_EQ(run.exit_code, 2) << c.path << "\n" << run.out << run.err;
    EXPECT_EQ(run.out, "") << c.path;
    EXPECT_NE(run.err.find("vellumor-tool: " + c.path + ": " + c.words), std::string::npos)
        << c.path << ": " << run.err;
  }
  // The list of commands that --record plays is read the same way.
  const auto record =
      RunProgram("vellumor-tool", {"test", "--record", game.dir.path(), dir + "fifo"}, dir, "");
  EXPECT_EQ(record.exit_code, 2) << record.out << record.err;
  EXPECT_NE(record.err.find(dir + "fifo: a named pipe, not a list of commands"), std::string::npos)
      << record.err;
}

TEST(TestRunner, APatternIsRe2sAndItsCheckEnds) {
  HallGame game;
  struct PatternCase {
    std::string pattern;
    int exit_code;
    std::string said;  // on standard output (exit code 0 or 1) or standard error (2)
  };
  const std::vector<PatternCase> cases = {
      // Nested repetition, exponential for a backtracking matcher, ends at once either way.
      {"(.*)*(.*)*(.*)*ZZZ", 1,
       "F:3: expected a match of /(.*)*(.*)*(.*)*ZZZ/ after \"> look\"; the text was:"},
      {"(.*)*(.*)*(.*)*hall", 0, "1 passed, 0 failed"},
      // What test files wrote for the earlier matcher keeps its meaning.
      {"^You [a-z]+ around", 0, "1 passed, 0 failed"},
      {"\\bhall\\.\\s*$", 0, "1 passed, 0 failed"},
      {"(?:look|see) [[:alpha:]]+ the \\w{4}", 0, "1 passed, 0 failed"},
      {"^around", 1, "F:3: expected a match of /^around/"},
      // RE2 has no backreferences and no lookaround: such a pattern is refused where it stands.
      {"(o)\\1", 2,
       "vellumor-tool: F:3: not a regular expression that the runner takes (invalid escape "
       "sequence: \\1): patterns are RE2's, without backreferences and lookaround"},
      {"You(?= look)", 2,
       "vellumor-tool: F:3: not a regular expression that the runner takes (invalid perl "
       "operator: (?=)"},
  };
  for (const PatternCase& c : cases) {
    game.dir.Write("F", "* looks\n> look\n/" + c.pattern + "/\n");
    const auto run = game.Test("F");
    EXPECT_EQ(run.exit_code, c.exit_code) << c.pattern << "\n" << run.out << run.err;
    const std::string& said = c.exit_code == 2 ? run.err : run.out;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.pattern << ":\n" << run.out << run.err;
  }
}

// An unsealed game of two places: its start shows the integrity code and waits for a key.
struct PorchGame {
  TempDir dir;
  explicit PorchGame(const std::string& exit_text = "Bye.") {
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
    dir.Write("GAME.TXT", "TEXTFILEFFFFFFFF\r\n[INFO]\r\nSTARTPOSITION=PORCH\r\nEXIT=(" +
                              exit_text +
                              ")\r\n[PORCH]\r\n{ M (A porch.) }\r\nIN: GO HALL\r\n"
                              "KNOCK: M (Nobody opens.)\r\n[HALL]\r\n{ M (A hall.) }\r\n");
  }
  RunResult Tool(const std::vector<std::string>& args) const {
    return RunProgram("vellumor-tool", args, dir.path(), "");
  }
};

TEST(TestRunner, ARecordedTestChecksTheGamesOwnTextAndItsPausesAndSurvivesAnEditElsewhere) {
  PorchGame game;
  game.dir.Write("commands", "knock\nin\n");
  const auto record = game.Tool({"test", "--record", game.dir.path(), "commands"});
  ASSERT_EQ(record.exit_code, 0) << record.err;
  EXPECT_EQ(record.out.substr(record.out.find("* recorded")),
            "* recorded\nA porch.\n> knock\nNobody opens.\n[pause]\nA porch.\n> in\nA hall.\n");
  // Another message of the game changes, and with it the integrity code: the test still holds.
  PorchGame edited("Good night, and thank you for playing.");
  edited.dir.Write("recorded.test", record.out);
  const auto run = edited.Tool({"test", edited.dir.path(), "recorded.test"});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("1 passed, 0 failed"), std::string::npos) << run.out;
}

TEST(TestRunner, APauseLineChecksThatTheGameWaitedThere) {
  PorchGame game;
  game.dir.Write("pauses.test",
                 "* knocking waits, then the porch again\n> knock\nNobody opens.\n[pause]\n"
                 "A porch.\n!Nobody opens.\n"
                 "* going in does not wait\n> in\n[pause]\n");
  const auto run = game.Tool({"test", game.dir.path(), "pauses.test"});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_NE(run.out.find("pauses.test:9: expected a wait for a key (pause 1) after \"> in\"; 0 "
                         "came, the text was:"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 passed, 1 failed"), std::string::npos) << run.out;
}

TEST(TestRunner, RunsAndListsTheTestsWhoseNamesMatchAndNamesAnUnknownOption) {
  PorchGame game;
  game.dir.Write("t.test",
                 "* porch knock\n> knock\nNobody opens.\n* porch in\n> in\nA hall.\n"
                 "* broken\n> in\nA cellar.\n");
  const auto list = game.Tool({"test", game.dir.path(), "t.test", "--list", "-k", "^porch"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  EXPECT_EQ(list.out, "t.test:1: porch knock\nt.test:4: porch in\n");
  const auto some = game.Tool({"test", "-k", "in$", game.dir.path(), "t.test"});
  EXPECT_EQ(some.exit_code, 0) << some.out;
  EXPECT_EQ(some.out, "1 passed, 0 failed\n");
  const auto all = game.Tool({"test", game.dir.path(), "t.test"});
  EXPECT_EQ(all.exit_code, 1) << all.out;
  EXPECT_NE(all.out.find("2 passed, 1 failed"), std::string::npos) << all.out;

  const auto unknown = game.Tool({"test", game.dir.path(), "t.test", "--lsit"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err.rfind("vellumor-tool: test: unknown option --lsit\n\nUsage: vellumor-tool "
                              "test GAME_DIR FILE...",
                              0),
            0u)
      << unknown.err;
}

// Coverage of a game whose tests reach two of its three places, three of its five pattern lines
// and one branch of each of its two conditions.
TEST(TestRunner, CoverageCountsWhatTheTestsReachAsAnLcovTracefile) {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("GAME.TXT",
            "TEXTFILEFFFFFFFF\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n"  // 1 to 3
            "[VARIABLES]\r\nLIT=0\r\n"                              // 4, 5
            "[HALL]\r\n{ M (A hall\\?(LIT)(, bright).) }\r\n"       // 6, 7
            "OPEN: I (LIT) M (Open.) E M (Too dark.)\r\n"           // 8
            "NORTH: G YARD\r\n"                                     // 9
            "LIGHT: { L LIT = 1 M (Lit.) }\r\n"                     // 10
            "[YARD]\r\n{ M (A yard.) }\r\nSOUTH: G HALL\r\n"        // 11 to 13
            "[ATTIC]\r\n{ M (Dust.) }\r\n");                        // 14, 15
  dir.Write("t.test", "* dark\n> open\nToo dark.\n* out\n> north\nA yard.\n");
  const auto run = RunProgram(
      "vellumor-tool", {"test", "--coverage", "cov.info", dir.path(), "t.test"}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out,
            "coverage: places 2 of 3, pattern lines 2 of 4, branches 2 of 4\n"
            "GAME.TXT:10: the pattern line LIGHT: never runs\n"
            "GAME.TXT:13: the pattern line SOUTH: never runs\n"
            "GAME.TXT:14: the place [ATTIC] is never described\n"
            "2 passed, 0 failed\n");
  // HALL is described three times (at both starts, and again after OPEN), YARD once; the
  // condition of the description fails three times, that of OPEN once.
  EXPECT_EQ(dir.Read("cov.info"),
            "TN:\nSF:" + dir.path() +
                "/GAME.TXT\n"
                "FN:6,HALL\nFNDA:3,HALL\nFN:11,YARD\nFNDA:1,YARD\nFN:14,ATTIC\nFNDA:0,ATTIC\n"
                "FNF:3\nFNH:2\n"
                "BRDA:7,0,0,0\nBRDA:7,0,1,3\nBRDA:8,0,0,0\nBRDA:8,0,1,1\nBRF:4\nBRH:2\n"
                "DA:7,3\nDA:8,1\nDA:9,1\nDA:10,0\nDA:12,1\nDA:13,0\nDA:15,0\nLF:7\nLH:4\n"
                "end_of_record\n");
}

}  // namespace
}  // namespace vellumor
