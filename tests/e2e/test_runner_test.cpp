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

}  // namespace
}  // namespace vellumor
