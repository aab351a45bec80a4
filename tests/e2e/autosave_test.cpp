// The autosave through the built engine on the plain console, where --autosave asks for it: the
// next start resumes, a damaged autosave is set aside, --fresh keeps a backup, the finale ends
// it, and two engines on one game never leave it damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/key_script.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

constexpr const char* kResumed = "Resumed where you left off. Type RESTART to begin again.";

// The demo in a folder of its own, and a state folder beside it.
struct Demo {
  TempDir game;
  TempDir state;
  Demo() {
    game.Write("SETUP.INI", testing::ReadAll(VELLUMOR_DEMO_DIR "/SETUP.INI"));
    game.Write("DEMO.TXT", testing::ReadAll(VELLUMOR_DEMO_DIR "/DEMO.TXT"));
  }
  std::string Play(const std::string& keys, std::vector<std::string> args = {"--autosave"}) const {
    return RunProgram("vellumor", args, game.path(), keys, {{"XDG_STATE_HOME", state.path()}}).out;
  }
  // The files of the state folder, by name.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    const std::string folder = state.path() + "/vellumor";
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Autosave() const {
    for (const std::string& name : Files()) {
      if (name.ends_with(".autosave")) return state.path() + "/vellumor/" + name;
    }
    return "";
  }
};

TEST(Autosave, TheNextStartResumesWithItsUndoSteps) {
  Demo demo;
  demo.Play("w\r\rtake lantern\r\rexit\r");
  const std::vector<std::string> files = demo.Files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].starts_with("DEMO.TXT-") && files[0].ends_with(".autosave")) << files[0];

  const std::string out = demo.Play("undo\r\rexit\r");
  const size_t resumed = out.find(kResumed);
  ASSERT_NE(resumed, std::string::npos) << out;
  // The place as the last command left it, below the line; then UNDO of the step before.
  const size_t inn = out.find("THE GOLDEN COMET", resumed);
  const size_t undone = out.find("Undone: take lantern.", resumed);
  ASSERT_NE(inn, std::string::npos);
  ASSERT_NE(undone, std::string::npos);
  EXPECT_EQ(out.substr(inn, undone - inn).find("lantern hangs"), std::string::npos);
  EXPECT_NE(out.find("lantern hangs", undone), std::string::npos);
  // EXIT keeps the autosave, now taken back one step.
  EXPECT_NE(demo.Play("exit\r").find("lantern hangs"), std::string::npos);
}

TEST(Autosave, ThePlainConsoleKeepsNoneUnlessAskedFor) {
  Demo demo;
  demo.Play("w\r\rtake lantern\r\rexit\r", {});
  EXPECT_TRUE(demo.Files().empty());
  demo.Play("w\r\rexit\r");
  EXPECT_EQ(demo.Play("exit\r", {}).find(kResumed), std::string::npos);
}

TEST(Autosave, ADamagedOneIsSetAsideAndTheGameBeginsAtItsStart) {
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> damage;
  } cases[] = {
      {"cut short", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 3); }},
      {"a byte changed",
       [](const std::string& bytes) {
         std::string changed = bytes;
         changed[changed.size() / 2] ^= 0x40;
         return changed;
       }},
      {"no autosave at all", [](const std::string&) { return std::string("hello\n"); }},
  };
  for (const auto& c : cases) {
    Demo demo;
    demo.Play("w\r\rexit\r");
    const std::string file = demo.Autosave();
    ASSERT_FALSE(file.empty());
    const std::string damaged = c.damage(testing::ReadAll(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    const std::string name = std::filesystem::path(file).filename().string();
    const std::string out = demo.Play("exit\r");
    EXPECT_NE(out.find("The autosave could not be read and is kept as " + name +
                       ".damaged; the game begins at its start.\n"),
              std::string::npos)
        << c.what << out;
    EXPECT_NE(out.find("THE MARKET SQUARE"), std::string::npos) << c.what;
    EXPECT_EQ(demo.Files(), std::vector<std::string>{name + ".damaged"}) << c.what;
    EXPECT_EQ(testing::ReadAll(file + ".damaged"), damaged) << c.what;
  }
}

TEST(Autosave, FreshKeepsTheOldOneAsTheBackupAndTheFinaleEndsIt) {
  Demo demo;
  demo.Play("w\r\rexit\r");
  const std::string file = demo.Autosave();
  const std::string kept = testing::ReadAll(file);
  const std::string out = demo.Play("exit\r", {"--autosave", "--fresh"});
  EXPECT_EQ(out.find(kResumed), std::string::npos);
  EXPECT_NE(out.find("THE MARKET SQUARE"), std::string::npos);
  EXPECT_EQ(testing::ReadAll(file + ".backup"), kept);
  EXPECT_FALSE(std::filesystem::exists(file));

  // The whole walkthrough, won: the next start begins at the start again.
  const std::string keys =
      testing::ReadKeyScript(VELLUMOR_SOURCE_DIR "/tests/e2e/keys/demo_walkthrough.keys", 852).keys;
  ASSERT_NE(demo.Play(keys).find("Thank you for playing"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(file + ".backup"));
  EXPECT_EQ(demo.Play("exit\r").find(kResumed), std::string::npos);
}

TEST(Autosave, TheTranscriptMarksUndoRedoAndAResume) {
  Demo demo;
  const std::string log = demo.state.path() + "/t.log";
  demo.Play("w\r\rtake lantern\r\rundo\r\rredo\r\rn\r\rundo 2\r\rexit\r",
            {"--autosave", "--transcript", log});
  demo.Play("exit\r", {"--autosave", "--transcript", log});
  const std::string transcript = testing::ReadAll(log);
  size_t at = 0;
  for (const std::string line :
       {"[UNDO: a command taken back, to before take lantern.]",
        "[REDO: a command taken again, up to take lantern.]",
        "[UNDO: 2 commands taken back, to before take lantern.]", "[Resumed from the autosave "}) {
    at = transcript.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << transcript;
  }
}

TEST(Autosave, AStateFolderThatCannotBeWrittenIsSaidOnceAndTheGameGoesOn) {
  Demo demo;
  demo.state.Write("vellumor", "a file where the folder should be");
  const auto run =
      RunProgram("vellumor", {"--autosave"}, demo.game.path(), "w\r\rtake lantern\r\rexit\r",
                 {{"XDG_STATE_HOME", demo.state.path()}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "vellumor: the autosave cannot be written in " + demo.state.path() +
                         "/vellumor: the game goes on without it\n");
  EXPECT_NE(run.out.find("You take the lantern from its hook."), std::string::npos);
  EXPECT_EQ(run.out.find("could not be read"), std::string::npos);
}

TEST(Autosave, TwoEnginesOnOneGameLeaveAWholeAutosave) {
  Demo demo;
  std::string walk;
  for (int i = 0; i < 40; ++i) walk += "w\r\re\r\r";
  walk += "exit\r";
  std::thread other([&] { demo.Play(walk); });
  demo.Play(walk);
  other.join();
  const std::string out = demo.Play("exit\r");
  EXPECT_NE(out.find(kResumed), std::string::npos) << out;
  EXPECT_EQ(out.find("could not be read"), std::string::npos);
  // No scratch file is left behind.
  EXPECT_EQ(demo.Files().size(), 1u);
}

}  // namespace
}  // namespace vellumor
