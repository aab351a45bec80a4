/*
 * Runs vellumor-tool save show as a separate process on files in a temporary directory and
 * compares its exit code, standard output and standard error. The exit code tells three outcomes
 * apart: 0 for a saved game shown whole, 1 for one longer than the engine will load, and 2 for a
 * path that is missing or holds no saved game. Each test makes its own directory, so no test
 * depends on what another has written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

TEST(SaveShow, PrintsTheDecipheredSavedGame) {
  TempDir dir;
  const std::string text = "SAVEGAME\r\nName=MY GAME\r\nPlace=Hall\r\nLAMP=1\r\nOPEN=0\r\n";
  static constexpr uint8_t kKey[4] = {23, 59, 58, 99};
  dir.Write("MY_GAME.TSG", testing::Encipher(text, kKey));
  dir.Write("PLAIN.TSG", text);
  dir.Write("NOTES.TSG", "my notes");
  // The 52 bytes of `text` and 16368 blanks make 16420 bytes, so the length alone brings exit code
  // 1: the beginning is the same saved game that passes as PLAIN.TSG.
  dir.Write("HUGE.TSG", text + std::string(16368, ' '));
  // Both files are held to the same `text`, so the enciphered one must come out deciphered and the
  // plain one unchanged, each with its CR LF line ends.
  for (const char* file : {"MY_GAME.TSG", "PLAIN.TSG"}) {
    const auto run = RunProgram("vellumor-tool", {"save", "show", file}, dir.path(), "");
    EXPECT_EQ(run.exit_code, 0) << file << run.err;
    EXPECT_EQ(run.out, text) << file;
  }
  const auto foreign = RunProgram("vellumor-tool", {"save", "show", "NOTES.TSG"}, dir.path(), "");
  EXPECT_EQ(foreign.exit_code, 2);
  EXPECT_EQ(foreign.out, "");
  EXPECT_NE(foreign.err.find("NOTES.TSG: not a saved game"), std::string::npos) << foreign.err;
  const auto huge = RunProgram("vellumor-tool", {"save", "show", "HUGE.TSG"}, dir.path(), "");
  EXPECT_EQ(huge.exit_code, 1);
  EXPECT_NE(huge.err.find("the engine will not load it"), std::string::npos) << huge.err;
  const auto missing = RunProgram("vellumor-tool", {"save", "show", "GONE.TSG"}, dir.path(), "");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "vellumor-tool: GONE.TSG: no such file\n");
  const auto help = RunProgram("vellumor-tool", {"--help"}, dir.path(), "");
  EXPECT_NE(help.out.find("save show FILE"), std::string::npos);
}

TEST(SaveShow, ReadsNoMoreThanTheEngineWould) {
  TempDir dir;
  const std::string text = "SAVEGAME\r\nName=LONG\r\nPlace=Hall\r\nLAMP=1\r\n";
  dir.Write("LONG.TSG", text + std::string(4 << 20, 'x'));
  const auto run = RunProgram("vellumor-tool", {"save", "show", "LONG.TSG"}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 1);
  // The cut falls at byte 16368: the 41 bytes of `text` and 16327 of the four million x's.
  EXPECT_EQ(run.out, (text + std::string(4 << 20, 'x')).substr(0, 16368));
  EXPECT_NE(run.err.find("LONG.TSG: too long (16368 bytes or more; shown up to there)"),
            std::string::npos)
      << run.err;
  // A device without end is read as far as the engine would read it, and is no saved game.
  const auto zero = RunProgram("vellumor-tool", {"save", "show", "/dev/zero"}, dir.path(), "");
  EXPECT_EQ(zero.exit_code, 2);
  EXPECT_NE(zero.err.find("/dev/zero: not a saved game"), std::string::npos) << zero.err;
}

// A named pipe without a writer would hold the reading up for ever, and a device may never end:
// only a regular file is read.
TEST(SaveShow, ReadsOnlyARegularFile) {
  TempDir dir;
  // An assertion, since without the pipe the first case would only test a missing file.
  ASSERT_EQ(mkfifo((dir.path() + "/PIPE.TSG").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() + "/FOLDER.TSG");
  struct NoFile {
    std::string path;
    std::string message;
  };
  const std::vector<NoFile> cases = {
      {"PIPE.TSG", "PIPE.TSG: not a saved game (a named pipe, and only a regular file is read)"},
      {"FOLDER.TSG", "FOLDER.TSG: a folder, not a saved game"},
      {"/dev/null", "/dev/null: not a saved game (a device, and only a regular file is read)"},
  };
  for (const NoFile& c : cases) {
    const auto run = RunProgram("vellumor-tool", {"save", "show", c.path}, dir.path(), "");
    EXPECT_EQ(run.exit_code, 2) << c.path;
    EXPECT_EQ(run.out, "") << c.path;
    // The whole of standard error is compared, so an additional line fails the test as well as a
    // wrong reason.
    EXPECT_EQ(run.err, "vellumor-tool: " + c.message + "\n") << c.path;
  }
}

}  // namespace
}  // namespace vellumor
