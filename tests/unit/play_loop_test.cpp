#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

TEST_F(PlayLoopTest, ExitAndTheFinaleRestoreTheStartVideoModeBeforeTheirLastText) {
  const struct {
    const char* keys;
    const char* text;
  } cases[] = {{"exit\r", "bye"}, {"glory\r", "won"}};
  for (const auto& c : cases) {
    e.services.SetVideoMode(0x01);
    ASSERT_EQ(e.services.Columns, 40);
    Play(c.keys);
    EXPECT_EQ(fake.pc.GetVideoMode(), 0x03) << c.keys;
    EXPECT_EQ(e.services.Columns, 80) << c.keys;
    // Setting the mode clears the screen, so the text must come after it to stay readable.
    const TextScreen& screen = fake.pc.Screen();
    EXPECT_EQ(screen.RowText(screen.CursorRow() - 1), c.text) << c.keys;
  }
}

// Lines count against a page from the description on and from the command on: neither what was
// printed before the description (start-up, the last turn) nor the description itself make a
// command's answer stop for paging.
TEST(PlayLoop, TheDescriptionAndTheCommandEachStartAPage) {
  // Words too long to share a line: each text takes as many lines as it has words.
  const auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += std::string(60, static_cast<char>('a' + i)) + " ";
    return text;
  };
  TempDir dir;
  FakePc fake;
  Engine e{fake.pc};
  OpenGameText(e, GameText("[INFO]\nSTARTPOSITION=Start\nEXIT=(bye)\n[Start]\nM (" + lines(20) +
                           ")\nLOOK: M (" + lines(8) + ")\n"));
  e.places.ResetGame();
  e.services.LinesLeft = 0;
  fake.front_end.keys = "look\r exit\r";
  e.play.PlayGame();
  EXPECT_EQ(fake.front_end.keys, "");
  const std::string out = fake.TakeOutput();
  EXPECT_EQ(out.find('\x19'), std::string::npos);
  EXPECT_TRUE(out.ends_with("bye \n"));
}

// After a child program, or where there is none, the engine takes over the code page (when the
// settings ask DOS for it) and the video mode the child left, on a cleared screen.
TEST(PlayLoop, RunExternalTakesOverWhatTheChildLeft) {
  const struct Case {
    const char* ext_exe;
    uint16_t detect;
    uint16_t code_page;  // CodePage afterwards
    const char* log;     // what the child recorded
    const char* printed;
  } cases[] = {
      {"", 1, 852, nullptr, ""},
      {"FX.SH", 0, 437, "I\n", ""},
      {"FX.SH", 1, 852, "I\n", ""},
      {"GONE.EXE", 1, 852, nullptr, "Error executing GONE.EXE.\n.\b \b \b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext_exe);
    TempDir dir;
    dir.Write("fx.sh", "#!/bin/sh\necho \"$@\" >> fx.log\n");
    chmod((dir.path() + "/fx.sh").c_str(), 0755);
    FakePc fake;
    Engine e{fake.pc};
    e.settings.DetectCodePage = c.detect;
    std::copy_n(c.ext_exe, std::strlen(c.ext_exe), e.loader.ExtExe.begin());
    // What the child does to the machine.
    fake.pc.SetActiveCodePage(852);
    fake.pc.SetVideoMode(0x01);
    fake.front_end.keys = " ";
    e.play.RunExternal('I');
    EXPECT_EQ(e.settings.CodePage, c.code_page);
    EXPECT_EQ(e.services.Columns, 40);
    EXPECT_EQ(e.services.VideoMode, 0x01);
    EXPECT_EQ(fake.TakeOutput(), c.printed + std::string(26, '\n'));
    if (c.log != nullptr) {
      EXPECT_EQ(dir.Read("fx.log"), c.log);
    } else {
      EXPECT_FALSE(dir.Exists("fx.log"));
    }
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
