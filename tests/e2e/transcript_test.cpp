// Transcripts that cannot be written, through the built engine: a file that is no regular file
// or terminal stops the start, and a file that stops growing is said to the player while the
// game goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::BinDir;
using testing::RunProgram;
using testing::TempDir;

constexpr const char* kClock = "2026-12-22T10:20:30.00";

struct Game {
  TempDir dir;
  Game() {
    static constexpr uint8_t kKey[4] = {0x21, 0x7F, 0x03, 0xC4};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=game.txt\r\n");
    dir.Write("game.txt", testing::SealGameText(testing::GameFixture("little_cave.txt"), kKey));
  }
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct NotAFileCase {
  const char* name;
  std::string path;  // empty: a named pipe in the game's folder, with no reader
  const char* reason;
};

TEST(Transcript, NotARegularFileOrATerminalStopsTheStart) {
  const NotAFileCase cases[] = {
      {"a named pipe with no reader", "", "it is a named pipe (FIFO)"},
      {"a device that takes no byte", "/dev/full", "it is a character device"},
      {"a device that drops every byte", "/dev/null", "it is a character device"},
  };
  for (const auto& c : cases) {
    Game game;
    std::string path = c.path;
    if (path.empty()) {
      path = game.dir.path() + "/pipe";
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    const auto run = RunProgram("vellumor", {"--transcript", path}, game.dir.path(), "exit\r");
    EXPECT_EQ(run.exit_code, 2) << c.name;
    EXPECT_EQ(run.err, "vellumor: cannot write the transcript " + path + ": " + c.reason +
                           ", not a regular file or a terminal\n")
        << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

struct LimitCase {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  bool note_on_screen;  // reader mode shows the note among its lines; else the standard error
};

// The transcript reaches the file-size limit in its first line; the game's own output, far
// below the limit, is not touched by it.
TEST(Transcript, AFileSizeLimitIsSaidAndTheGameGoesOn) {
  constexpr size_t kLimit = 1 << 20;
  const LimitCase cases[] = {
      {"plain console", {"--no-effects"}, "take lamp\r exit\r", false},
      {"reader mode", {"--lines", "--no-effects"}, "take lamp\n\nexit\n", true},
  };
  for (const auto& c : cases) {
    Game game;
    const std::string earlier = std::string(kLimit - 40, 'x') + "\n";
    game.dir.Write("t.log", earlier);
    const std::string path = game.dir.path() + "/t.log";
    std::vector<std::string> args = {"--fsize=" + std::to_string(kLimit), "--",
                                     BinDir() + "/vellumor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--transcript", "t.log"});
    const auto run =
        RunProgram("/usr/bin/prlimit", args, game.dir.path(), c.keys, {{"VELLUMOR_CLOCK", kClock}});
    // Not ended by SIGXFSZ.
    EXPECT_EQ(run.exit_code, 0) << c.name << run.err;
    const std::string told = "he transcript " + path + " cannot be written (File too large)";
    // Said last: every line of this game is missing, the end included.
    const std::string incomplete = "vellumor: the transcript " + path + " is incomplete: ";
    const size_t end = run.err.rfind(incomplete);
    ASSERT_NE(end, std::string::npos) << c.name << run.err;
    EXPECT_TRUE(std::regex_match(run.err.substr(end + incomplete.size()),
                                 std::regex("[1-9][0-9]* lines could not be written to it "
                                            "\\(File too large\\)\n")))
        << c.name << run.err;
    if (c.note_on_screen) {
      EXPECT_EQ(Count(run.out, "\n[T" + told + ": "), 1) << c.name << run.out;
      EXPECT_EQ(Count(run.err, "vellumor: "), 1) << c.name << run.err;
    } else {
      // The plain console's output stays byte for byte what it is without a transcript.
      const auto without =
          RunProgram("vellumor", c.args, game.dir.path(), c.keys, {{"VELLUMOR_CLOCK", kClock}});
      EXPECT_EQ(run.out, without.out) << c.name;
      EXPECT_EQ(run.err.rfind("vellumor: t" + told +
                                  ": the lines it misses are marked in it once it can be "
                                  "written again\nvellumor: the transcript ",
                              0),
                0u)
          << c.name << run.err;
      EXPECT_EQ(Count(run.err, "vellumor: "), 2) << c.name << run.err;
    }
    const std::string transcript = game.dir.Read("t.log");
    EXPECT_EQ(transcript.size(), kLimit) << c.name;
    EXPECT_EQ(transcript.substr(0, earlier.size() + 16), earlier + "== Transcript of") << c.name;
  }
}

}  // namespace
}  // namespace vellumor
