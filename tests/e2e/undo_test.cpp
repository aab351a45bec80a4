// The proof that a state is complete: along a whole walkthrough, taking a command back and
// taking it again (UNDO then REDO, or UNDO then the same command) leaves the game exactly where
// the plain walkthrough is, so that the next command shows the same screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"
#include "tests/support/key_script.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::ScreenAfter;
using testing::TempDir;

const std::string kUndo = "undo\r\r";
const std::string kRedo = "redo\r\r";

struct Walk {
  std::vector<std::pair<std::string, std::string>> files;  // the game folder
  std::vector<std::string> keys;    // each command's keys, its Enters included
  std::vector<std::string> labels;  // each command as UNDO names it
};

// The screen after `keys` in a fresh copy of the game, where the program waits for the next key
// (or has ended).
std::string Screen(const Walk& walk, const std::string& keys) {
  TempDir dir;
  for (const auto& [name, bytes] : walk.files) dir.Write(name, bytes);
  return ScreenAfter(RunProgram("vellumor", {}, dir.path(), keys).out);
}

std::string Output(const Walk& walk, const std::string& keys) {
  TempDir dir;
  for (const auto& [name, bytes] : walk.files) dir.Write(name, bytes);
  return RunProgram("vellumor", {}, dir.path(), keys).out;
}

// Checks both forks after every command but the last; returns how many commands UNDO took back
// by name (the others changed nothing, so UNDO took back an earlier one).
int ProveForks(const Walk& walk) {
  int undone_by_name = 0;
  std::string before;  // the keys of the commands before command i
  for (size_t i = 0; i + 1 < walk.keys.size(); ++i) {
    const std::string& command = walk.keys[i];
    const std::string& next = walk.keys[i + 1];
    const std::string plain = Screen(walk, before + command + next);
    EXPECT_EQ(Screen(walk, before + command + kUndo + kRedo + next), plain)
        << "UNDO, REDO after " << walk.labels[i];
    const std::string again = before + command + kUndo + command + next;
    const std::string out = Output(walk, again);
    const bool by_name = out.find("Undone: " + walk.labels[i] + ".\n",
                                  Output(walk, before + command).size()) != std::string::npos;
    if (by_name) {
      ++undone_by_name;
      EXPECT_EQ(ScreenAfter(out), plain) << "UNDO, " << walk.labels[i] << " again";
    }
    before += command;
  }
  return undone_by_name;
}

TEST(UndoForks, AlongTheDemosWalkthrough) {
  // The walkthrough's commands, each marked so that its keys can be told apart.
  const std::string source =
      testing::ReadAll(VELLUMOR_SOURCE_DIR "/tests/e2e/keys/demo_walkthrough.keys");
  std::istringstream lines(source);
  std::string marked;
  std::vector<std::string> labels;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#' || line[0] == '@') continue;
    marked += line + "\n@ c" + std::to_string(labels.size()) + "\n";
    labels.push_back(line);
  }
  TempDir scratch;
  scratch.Write("walk.keys", marked);
  const testing::KeyScript script = testing::ReadKeyScript(scratch.path() + "/walk.keys", 852);
  ASSERT_EQ(script.checkpoints.size(), labels.size());
  Walk walk;
  walk.files = {{"SETUP.INI", testing::ReadAll(VELLUMOR_DEMO_DIR "/SETUP.INI")},
                {"DEMO.TXT", testing::ReadAll(VELLUMOR_DEMO_DIR "/DEMO.TXT")}};
  size_t from = 0;
  for (const auto& checkpoint : script.checkpoints) {
    walk.keys.push_back(script.keys.substr(from, checkpoint.keys_before - from));
    from = checkpoint.keys_before;
  }
  walk.labels = labels;
  // The walkthrough wins in its last command, and dies and loads on the way.
  ASSERT_NE(Screen(walk, script.keys).find("Thank you for playing"), std::string::npos);
  EXPECT_GE(ProveForks(walk), 60);
}

// Twenty places in a ring, a lamp in the first and a door in the tenth that opens once the lamp
// is taken, and a pit behind the door.
std::string RingGame() {
  std::string text =
      "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=R0\r\nEXIT=(bye)\r\n"
      "[VARIABLES]\r\nLAMP=0 OPEN=0\r\n";
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    text += "[R" + n + "]\r\n{ M (Ring place " + n + ".) ";
    if (i == 0) text += "I (LAMP) M (An empty hook.) E M (A lamp hangs here.) ";
    if (i == 10) text += "I (OPEN) M (The door stands open.) E M (A door.) ";
    text += "}\r\nN: G R" + std::to_string((i + 1) % 20) + "\r\nS: G R" +
            std::to_string((i + 19) % 20) + "\r\n";
    if (i == 0) {
      text += "TAKE LAMP: I (LAMP) M (You have it.) E { L LAMP = 1 M (Taken.) }\r\n";
    }
    if (i == 10) {
      text +=
          "OPEN DOOR: I (LAMP) { L OPEN = 1 M (The door creaks open.) } E M (The door is "
          "locked.)\r\nIN: I (OPEN) G Pit E M (The door is shut.)\r\n";
    }
  }
  text += "[Pit]\r\n{ M (You fall into the pit.) D }\r\n";
  return text;
}

constexpr uint8_t kKey[4] = {0x21, 0x43, 0x65, 0x87};

TEST(UndoForks, AroundTheRing) {
  Walk walk;
  walk.files = {{"SETUP.INI", "SETUPINI\r\nFILE=RING.TXT\r\n"},
                {"RING.TXT", testing::SealGameText(RingGame(), kKey)}};
  std::vector<std::string> commands;
  for (int i = 0; i < 10; ++i) commands.push_back("n");
  commands.push_back("open door");
  for (int i = 0; i < 10; ++i) commands.push_back("s");
  commands.push_back("take lamp");
  commands.push_back("take lamp");
  for (int i = 0; i < 10; ++i) commands.push_back("s");
  commands.push_back("open door");
  commands.push_back("in");
  commands.push_back("s");
  commands.push_back("restart");
  commands.push_back("n");
  for (const std::string& command : commands) {
    // A message waits for a key; after a move the second Enter is an empty command.
    walk.keys.push_back(command + "\r\r");
    walk.labels.push_back(command);
  }
  ASSERT_NE(Output(walk, walk.keys[0]).find("Ring place 1."), std::string::npos);
  EXPECT_GE(ProveForks(walk), 30);
}

}  // namespace
}  // namespace vellumor
