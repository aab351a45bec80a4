#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/open_game.h"

namespace vellumor {
namespace {

using testing::FakePc;
using testing::GameText;
using testing::OpenGameText;
using testing::TempDir;

const char* kGame =
    "[INFO]\n"
    "STARTPOSITION=Start\n"
    "EXIT=(bye) EXITWIN=(won)\n"
    "[FIRSTDO]\n"
    "LOOK: { M (first) C }\n"
    "[Start]\n"
    "M (start)\n"
    "LOOK: M (place)\n"
    "PIT: G Pit\n"
    "BOTH: { W D M (both) }\n"
    "GLORY: G Glory\n"
    "[Pit]\n"
    "{ M (You fall.) D }\n"
    "[Glory]\n"
    "{ W D }\n"
    "[LASTDO]\n"
    ".: M (last)\n";

struct PlayLoopTest : ::testing::Test {
  TempDir dir;
  FakePc fake;
  Engine e{fake.pc};

  void SetUp() override {
    OpenGameText(e, GameText(kGame));
    e.places.ResetGame();
  }
  // Plays with `keys`; returns the messages printed, in order.
  std::vector<std::string> Play(const std::string& keys) {
    fake.front_end.keys = keys;
    e.play.PlayGame();
    EXPECT_EQ(fake.front_end.keys, "");
    std::vector<std::string> words;
    const std::string out = fake.TakeOutput();
    // The messages stand each on a line of its own, ended by " \n".
    size_t at = 0;
    while ((at = out.find(" \n", at)) != std::string::npos) {
      const size_t begin = out.rfind('\n', at - 1) + 1;
      const std::string line = out.substr(begin, at - begin);
      if (!line.empty() && line.find_first_of("\r\b") == std::string::npos) words.push_back(line);
      at += 2;
    }
    return words;
  }
};

TEST_F(PlayLoopTest, WonWinsAfterADescriptionAndDeadAfterACommand) {
  // A place whose description kills restarts at once, after the pause for its message; W and D
  // in one command restart; a description with both wins.
  EXPECT_EQ(Play("pit\r both\r glory\r"),
            (std::vector<std::string>{"start", "You fall.", "start", "both", "start", "won"}));
}

TEST_F(PlayLoopTest, FirstDoThenThePlaceThenLastDo) {
  // FIRSTDO goes on to the place (its script ends with C); the place handles it, so LASTDO is
  // not tried; what neither knows goes to LASTDO.
  EXPECT_EQ(Play("look\r xyzzy\r exit\r"),
            (std::vector<std::string>{"start", "first", "place", "start", "last", "start", "bye"}));
}

TEST_F(PlayLoopTest, ExitAndTheFinaleRestoreTheStartVideoMode) {
  for (const char* keys : {"exit\r", "glory\r"}) {
    e.services.SetVideoMode(0x01);
    ASSERT_EQ(e.services.Columns, 40);
    Play(keys);
    EXPECT_EQ(fake.pc.GetVideoMode(), 0x03) << keys;
    EXPECT_EQ(e.services.Columns, 80) << keys;
  }
}

// The built-in commands are known by their first characters and CmdLength, after the synonyms:
// a word too many or a command word with nothing behind its blank leaves the command to the game.
const char* kBuiltIns =
    "[INFO]\n"
    "STARTPOSITION=Start\n"
    "EXIT=(bye) DIRNO=(dirno) SAVEOK=(saved) LOADMISS=(loadmiss) DELMISS=(delmiss)\n"
    "QSMISS=(qsmiss)\n"
    "[EQUALWORDS]\n"
    "=THE;\nSAVE=SV;\nLOAD=LD;\nDEL=DL;\n"
    "[Start]\n"
    "M (start)\n"
    "[LASTDO]\n"
    ".: M (game)\n";

struct BuiltInsTest : PlayLoopTest {
  void SetUp() override {
    OpenGameText(e, GameText(kBuiltIns));
    e.places.ResetGame();
  }
};

TEST_F(BuiltInsTest, RecognisedByTheirWordsAndCmdLength) {
  using Words = std::vector<std::string>;
  const Words game = {"start", "game", "start", "bye"};
  struct Case {
    const char* typed;
    Words messages;
  } cases[] = {
      {"dir", {"start", "dirno", "bye"}},  // the list is not followed by a description
      {"dir x", game},
      {"dire", game},
      {"quicksave", {"start", "qsmiss", "start", "bye"}},
      {"quicksave x", game},
      {"exit now", game},
      {"exits", game},
      {"restart now", game},
      {"restart", {"start", "start", "bye"}},
      {"dos x", game},
      {"sv the", game},  // "SAVE " and the end mark
      {"ld the", game},
      {"dl the", game},  // "DEL " and the end mark
      {"dl x", {"start", "delmiss", "start", "bye"}},
      {"ld x", {"start", "loadmiss", "start", "bye"}},
      {"sv x", {"start", "saved", "start", "bye"}},
  };
  // Should DOS ever be taken for the built-in here, no shell of the host may start.
  const char* comspec = std::getenv("COMSPEC");
  const std::string kept = comspec ? comspec : "";
  setenv("COMSPEC", "/nonexistent/shell", 1);
  for (const auto& c : cases) {
    // A space answers the pause after a message; where there is none it stands before "exit".
    EXPECT_EQ(Play(std::string(c.typed) + "\r exit\r"), c.messages) << c.typed;
  }
  if (comspec) {
    setenv("COMSPEC", kept.c_str(), 1);
  } else {
    unsetenv("COMSPEC");
  }
}

}  // namespace
}  // namespace vellumor
