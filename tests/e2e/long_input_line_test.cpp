// Long input lines through the built engine: the JSON protocol and reader mode read a line whole
// up to the bound that docs/protocol.md states (1,048,576 bytes), never cut it and act on the
// part; a longer line is refused with a message naming the bound, nothing of it is used, and the
// line behind it is read as usual. Reader mode's refusal of a longer line: lines_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"
#include "tests/support/text_lines.h"

namespace vellumor {
namespace {

using testing::LinesOf;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

constexpr size_t kBound = 1048576;

struct SmallGame {
  TempDir dir;
  SmallGame() {
    static constexpr uint8_t kKey[4] = {0x3C, 0x71, 0x0E, 0xA2};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
    dir.Write("GAME.TXT", testing::SealGameText(
                              "TEXTFILE00000000[INFO]\r\nSTARTPOSITION=HALL\r\n"
                              "EXIT=(Bye.)\r\n[HALL]\r\nM (A hall.)\r\nLOOK: M (Nothing here.)\r\n",
                              kKey));
  }
  RunResult Play(const std::vector<std::string>& args, const std::string& input) const {
    return RunProgram("vellumor", args, dir.path(), input);
  }
};

// The messages of the protocol's "error" objects, in order.
std::vector<std::string> Errors(const std::string& out) {
  const std::string head = "{\"version\":1,\"event\":\"error\",\"message\":\"";
  std::vector<std::string> messages;
  for (const std::string& line : LinesOf(out)) {
    if (line.rfind(head, 0) == 0)
      messages.push_back(line.substr(head.size(), line.size() - head.size() - 2));
  }
  return messages;
}

// A JSON object of exactly `length` bytes that EXITs: {"line":"exit","pad":"xx...x"}.
std::string PaddedExit(size_t length) {
  const std::string head = "{\"line\":\"exit\",\"pad\":\"";
  return head + std::string(length - head.size() - 2, 'x') + "\"}";
}

TEST(LongInputLine, TheJsonProtocolParsesALineWholeUpToTheBound) {
  const std::string refused =
      "the line is longer than 1048576 bytes, the most a line may "
      "have; nothing of it was used";
  struct Case {
    const char* what;
    std::string line;
    int exit_code;      // 0: the line was acted on (EXIT); 130: the input ran out after LOOK
    const char* error;  // the error object's message, or nullptr for none
  };
  const Case cases[] = {
      {"a valid line of 5,000 bytes", PaddedExit(5000), 0, nullptr},
      {"a valid line of the bound", PaddedExit(kBound), 0, nullptr},
      {"an object, then 5,000 blanks and text",
       "{\"line\":\"exit\"}" + std::string(5000, ' ') + "garbage", 130, "text follows the object"},
      {"a valid line one byte over the bound", PaddedExit(kBound + 1), 130, refused.c_str()},
      {"an object, then blanks and text to twice the bound",
       "{\"line\":\"exit\"}" + std::string(2 * kBound, ' ') + "garbage", 130, refused.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallGame game;
    // A line that is refused leaves the game at its command wait: LOOK is read next.
    const RunResult run =
        game.Play({"--json=1"}, c.line + "\n{\"line\":\"look\"}\n{\"line\":\"\"}\n");
    EXPECT_EQ(run.exit_code, c.exit_code);
    const auto errors = Errors(run.out);
    if (c.error == nullptr) {
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
    EXPECT_EQ(run.out.find("Bye.") != std::string::npos, c.exit_code == 0);
    EXPECT_EQ(run.out.find("Nothing here.") != std::string::npos, c.exit_code == 130);
  }
}

TEST(LongInputLine, ReaderModeTypesALineWholeUpToTheBound) {
  // Blanks fill the command line; the {Enter} and EXIT behind them lie beyond the first 4 KB.
  SmallGame game;
  const RunResult run = game.Play({"--lines"}, std::string(5000, ' ') + "{Enter}exit\n");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("> exit\n\nBye."), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vellumor
