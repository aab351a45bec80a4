// What a player sees, against the goldens in tests/golden/: the demo's screen at checkpoints of
// its walkthrough, and chosen frames of the effects program's title and finale on the headless
// VGA. To accept a change on purpose: VELLUMOR_UPDATE_GOLDEN=1 ctest -R Golden, then review the
// changed files like code.
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/key_script.h"
#include "tests/support/run_program.h"
#include "tests/support/teletype.h"

namespace vellumor {
namespace {

using testing::MatchesGoldenFrame;
using testing::MatchesGoldenText;
using testing::RunProgram;
using testing::TempDir;

constexpr uint16_t kDemoCodePage = 852;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every row of the screen in UTF-8 without its trailing blanks, then the cursor.
std::string ScreenInUtf8(const testing::Teletype& screen, uint16_t code_page) {
  std::string text;
  for (const std::string& row : screen.RowsInUtf8(code_page)) text += row + "\n";
  text += "cursor at column " + std::to_string(screen.CursorColumn()) + ", row " +
          std::to_string(screen.CursorRow()) + "\n";
  return text;
}

TEST(Golden, DemoScreensAtTheWalkthroughsCheckpoints) {
  const auto script =
      testing::ReadKeyScript(VELLUMOR_SOURCE_DIR "/tests/e2e/keys/demo_walkthrough.keys", 852);
  ASSERT_GE(script.checkpoints.size(), 4u);
  for (const auto& checkpoint : script.checkpoints) {
    TempDir dir;
    dir.Write("SETUP.INI", ReadFile(VELLUMOR_DEMO_DIR "/SETUP.INI"));
    dir.Write("DEMO.TXT", ReadFile(VELLUMOR_DEMO_DIR "/DEMO.TXT"));
    // The keys run out at the checkpoint: the program ends there as after Ctrl-C, with the
    // screen as the player sees it while the editor waits.
    const auto run =
        RunProgram("vellumor", {}, dir.path(), script.keys.substr(0, checkpoint.keys_before),
                   {{"VELLUMOR_CLOCK", "2026-12-22T23:59:01.00"}});
    EXPECT_EQ(run.exit_code, 130) << checkpoint.name;
    testing::Teletype screen;
    screen.Write(run.out);
    EXPECT_TRUE(MatchesGoldenText("demo/" + checkpoint.name + ".screen",
                                  ScreenInUtf8(screen, kDemoCodePage)));
  }
}

struct EffectsRun {
  const char* name;      // the folder under tests/golden/effects/
  const char* argument;  // of the effects program
  const char* keys;      // VELLUMOR_VGA_KEYS: frame:scan code of port 60h
  const char* frames;    // VELLUMOR_VGA_FRAMES: the frames written
  std::vector<std::string> files;
};

TEST(Golden, EffectsFramesOnTheHeadlessVga) {
  const std::vector<EffectsRun> runs = {
      {"title",
       "I",
       "0:1e,0:9e,400:1c,401:9c",
       "1,60,200,400",
       {"frame-00001.png", "frame-00060.png", "frame-00200.png", "frame-00400.png",
        "before-fade.png"}},
      {"finale",
       "W",
       "300:01,301:81",
       "1,100,300",
       {"frame-00001.png", "frame-00100.png", "frame-00300.png", "before-fade.png"}},
  };
  for (const auto& r : runs) {
    TempDir dir;
    const std::string out = dir.path() + "/frames";
    const auto run = RunProgram("vellumor-effects", {r.argument}, dir.path(), "",
                                {{"VELLUMOR_VGA", "dump:" + out},
                                 {"VELLUMOR_VGA_KEYS", r.keys},
                                 {"VELLUMOR_VGA_FRAMES", r.frames}});
    ASSERT_EQ(run.exit_code, 0) << r.name << run.err;
    const std::string folder = std::string("effects/") + r.name + "/";
    EXPECT_TRUE(MatchesGoldenText(folder + "log.txt", ReadFile(out + "/log.txt")));
    for (const auto& file : r.files) {
      EXPECT_TRUE(MatchesGoldenFrame(folder + file, out + "/" + file));
    }
    // Every frame written is one of the goldens, so none goes unchecked.
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
      written += entry.path().extension() == ".png";
    }
    EXPECT_EQ(written, r.files.size()) << r.name;
  }
}

}  // namespace
}  // namespace vellumor
