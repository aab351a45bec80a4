// The bundled demo and the games of the authors' guide, through the built programs: the batch check
// finds nothing in them, and the demo can be played from its start to its finale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/key_script.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The printed text with every run of blanks and line ends as one blank, as a reader sees it
// whatever the word wrapping made of it: a line of 80 characters goes on to the next by itself.
std::string Flat(const std::string& text) {
  std::string flat;
  int column = 0;
  const auto blank = [&] {
    if (!flat.empty() && flat.back() != ' ') flat += ' ';
    column = 0;
  };
  for (char c : text) {
    if (c == ' ') {
      if (++column == 80) column = 0;
      if (!flat.empty() && flat.back() != ' ') flat += ' ';
    } else if (c == '\n' || c == '\r') {
      blank();
    } else if (c == '\b') {
      if (column > 0) --column;
    } else {
      flat += c;
      if (++column == 80) blank();
    }
  }
  return flat;
}

// Each text of `needles` is printed in `output`, in this order; says which one is missing.
::testing::AssertionResult InOrder(const std::string& output,
                                   const std::vector<std::string>& needles) {
  const std::string haystack = Flat(output);
  size_t from = 0;
  for (const auto& needle : needles) {
    const size_t at = haystack.find(Flat(needle), from);
    if (at == std::string::npos) {
      return ::testing::AssertionFailure()
             << "missing (in order): \"" << needle << "\" after offset " << from;
    }
    from = at + Flat(needle).size();
  }
  return ::testing::AssertionSuccess();
}

// What the batch check prints for a game without a single report.
const std::regex kNoReports("integrity code [0-9A-F]{8}\n0 reports\n");

struct Example {
  std::string name;  // the folder and file name the guide gives, such as "hello/HELLO.TXT"
  std::string text;
};

// The files of the guide's complete games: fenced blocks whose info string is the kind ("game"
// for a game text file, "ini" for its SETUP.INI) and the file's name.
std::vector<Example> GuideExamples(const std::string& kind = "game") {
  const std::string guide = ReadFile(std::string(VELLUMOR_SOURCE_DIR) + "/docs/authoring.md");
  const std::regex block("```" + kind + " ([^\\n]+)\\n([\\s\\S]*?)```");
  std::vector<Example> examples;
  for (std::sregex_iterator it(guide.begin(), guide.end(), block), end; it != end; ++it) {
    examples.push_back({(*it)[1].str(), (*it)[2].str()});
  }
  return examples;
}

TEST(Demo, BatchCheckFindsNothing) {
  // The plain source and the sealed game of the build.
  for (const char* folder : {VELLUMOR_SOURCE_DIR "/games/demo", VELLUMOR_DEMO_DIR}) {
    TempDir dir;
    const auto run = RunProgram("vellumor-tool", {"check", folder}, dir.path(), "");
    EXPECT_EQ(run.exit_code, 0) << folder;
    EXPECT_TRUE(std::regex_match(run.out, kNoReports)) << folder << ":\n" << run.out;
    EXPECT_EQ(run.err, "") << folder;
  }
}

TEST(Demo, GuideExamplesPassTheBatchCheck) {
  const auto examples = GuideExamples();
  ASSERT_GE(examples.size(), 2u) << "the guide's complete games were not found";
  for (const auto& example : examples) {
    TempDir dir;
    const std::string file = example.name.substr(example.name.rfind('/') + 1);
    dir.Write(file, example.text);
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=" + file + "\r\n");
    const auto run = RunProgram("vellumor-tool", {"check"}, dir.path(), "");
    EXPECT_EQ(run.exit_code, 0) << example.name;
    EXPECT_TRUE(std::regex_match(run.out, kNoReports)) << example.name << ":\n" << run.out;
    EXPECT_EQ(run.err, "") << example.name;
  }
}

// The guide's game of "Testing your game": its test file passes, and the coverage summary is
// the one the guide prints.
TEST(Demo, GuideTestFileAndItsCoverageAreAsTheGuideSays) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() + "/lantern");
  for (const auto& example : GuideExamples()) {
    if (example.name == "lantern/LANTERN.TXT") dir.Write(example.name, example.text);
  }
  for (const auto& example : GuideExamples("test")) {
    if (example.name == "lantern/lantern.test") dir.Write(example.name, example.text);
  }
  ASSERT_TRUE(dir.Exists("lantern/LANTERN.TXT") && dir.Exists("lantern/lantern.test"));
  dir.Write("lantern/SETUP.INI", "SETUPINI\r\nFILE=LANTERN.TXT\r\n");
  const std::string guide = ReadFile(std::string(VELLUMOR_SOURCE_DIR) + "/docs/authoring.md");
  const std::string command =
      "$ vellumor-tool test --coverage lantern.info lantern lantern/lantern.test\n";
  const size_t from = guide.find(command);
  ASSERT_NE(from, std::string::npos);
  const size_t to = guide.find("$ genhtml", from);
  const auto run = RunProgram(
      "vellumor-tool", {"test", "--coverage", "lantern.info", "lantern", "lantern/lantern.test"},
      dir.path(), "");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(run.out, guide.substr(from + command.size(), to - from - command.size()));
  EXPECT_TRUE(dir.Exists("lantern.info"));
}

TEST(Demo, GuideFirstGameIsWonAsTheGuideSays) {
  TempDir dir;
  for (const auto& example : GuideExamples()) {
    if (example.name == "hello/HELLO.TXT") dir.Write("HELLO.TXT", example.text);
  }
  for (const auto& example : GuideExamples("ini")) {
    if (example.name != "hello/SETUP.INI") continue;
    std::string crlf;
    for (char c : example.text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    dir.Write("SETUP.INI", crlf);
  }
  ASSERT_TRUE(dir.Exists("HELLO.TXT") && dir.Exists("SETUP.INI"));
  // A key for the unsealed game's code, the two commands of the guide, a key after each message.
  const auto run = RunProgram("vellumor", {}, dir.path(), "\ropen door\r\rn\r\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(InOrder(run.out, {"Hello, Vellumor", "integrity code", "THE PORCH", "it is shut",
                                "The door creaks open.", "it stands open", "THE HALL",
                                "You are home. Well done!"}));
  EXPECT_EQ(run.out.find("Abort, Continue?"), std::string::npos);
}

// The guide's scripted play of its second game: the keys of its printf line, escapes and all,
// win the game with no key to spare and no error on the way.
TEST(Demo, GuideScriptedPlayWinsTheSecondGame) {
  TempDir dir;
  for (const auto& example : GuideExamples()) {
    if (example.name == "puzzle/PUZZLE.TXT") dir.Write("PUZZLE.TXT", example.text);
  }
  ASSERT_TRUE(dir.Exists("PUZZLE.TXT"));
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=PUZZLE.TXT\r\n");
  const std::string guide = ReadFile(std::string(VELLUMOR_SOURCE_DIR) + "/docs/authoring.md");
  std::smatch line;
  ASSERT_TRUE(std::regex_search(guide, line, std::regex("printf '([^']*)' \\| vellumor puzzle")));
  std::string keys;
  const std::string script = line[1].str();
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '\\' || i + 1 == script.size()) {
      keys += script[i];
    } else if (script[++i] == 'n') {
      keys += '\n';
    } else if (script[i] == '0') {
      keys += '\0';
    } else {
      keys += script[i];
    }
  }
  const auto run = RunProgram("vellumor", {}, dir.path(), keys);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(run.out, {"THE ATTIC", "THE LANDING", "Taken.", "THE ATTIC",
                                "Inside lies a golden crown!", "the treasure yours. The end."}));
  EXPECT_EQ(run.out.find("Abort, Continue?"), std::string::npos);
}

// The messages of the engine's own commands, all written by the demo.
// The built demo, copied into `dir` to be played there.
void CopyDemo(const TempDir& dir) {
  dir.Write("SETUP.INI", ReadFile(VELLUMOR_DEMO_DIR "/SETUP.INI"));
  dir.Write("DEMO.TXT", ReadFile(VELLUMOR_DEMO_DIR "/DEMO.TXT"));
}

TEST(Demo, BuiltInCommandsShowTheDemosMessages) {
  TempDir dir;
  CopyDemo(dir);
  const auto run = RunProgram("vellumor", {}, dir.path(),
                              "dir\r\rquicksave\r\rdel nothing\r\rload nothing\r\rsave\r\r"
                              "save one\r\rquicksave\r\rdel one\r\rquit\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(InOrder(run.out, {
                                   "There are no saved games here yet.",
                                   "QUICKSAVE saves under the name of your last SAVE or LOAD",
                                   "No saved game goes by that name.",
                                   "No saved game goes by that name.",
                                   "Type SAVE, LOAD or DEL and a name, for example SAVE TOWER.",
                                   "Saved. Type LOAD and the same name",
                                   "Saved. Type LOAD and the same name",
                                   "The saved game is gone.",
                                   "Good night. The comet will wait for you",
                               }));
  EXPECT_FALSE(dir.Exists("ONE.TSG"));
}

// The words that players of other adventures type first.
TEST(Demo, TheFirstWordsOfOtherAdventuresAreAnswered) {
  TempDir dir;
  CopyDemo(dir);
  const auto run = RunProgram("vellumor", {}, dir.path(),
                              "save here\r\rrestore nothing\r\rrestore\r\rrestore here\r\r"
                              "version\r\ragain\r\rg\r\rscript\r\rtranscript\r\rq\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(InOrder(run.out,
                      {
                          "Saved. Type LOAD and the same name",
                          "No saved game goes by that name.",
                          "Type SAVE, LOAD or DEL and a name, for example SAVE TOWER.",
                          "THE MARKET SQUARE",
                          "the demo game of Vellumor v1.2.",
                          "Press the Up arrow key",
                          "Press the Up arrow key",
                          "start the game with the option --transcript",
                          "start the game with the option --transcript",
                          "Good night. The comet will wait for you",
                      }))
      << run.out;
  EXPECT_EQ(run.out.find("I don't understand that."), std::string::npos);
}

TEST(Demo, WalkthroughWithSaveDeathAndLoadReachesTheFinale) {
  TempDir dir;
  dir.Write("SETUP.INI", ReadFile(VELLUMOR_DEMO_DIR "/SETUP.INI"));
  dir.Write("DEMO.TXT", ReadFile(VELLUMOR_DEMO_DIR "/DEMO.TXT"));
  const std::string keys =
      testing::ReadKeyScript(VELLUMOR_SOURCE_DIR "/tests/e2e/keys/demo_walkthrough.keys", 852).keys;
  // A headless VGA lets the effects program run its screens; Esc after 20 frames ends each.
  const std::string vga = dir.path() + "/vga";
  const auto run = RunProgram("vellumor", {}, dir.path(), keys,
                              {{"VELLUMOR_CLOCK", "2026-12-22T23:59:01.00"},
                               {"VELLUMOR_VGA", "dump:" + vga},
                               {"VELLUMOR_VGA_KEYS", "20:01,21:81"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.find("Abort, Continue?"), std::string::npos) << "an error was reported";
  EXPECT_EQ(run.out.find("Error executing"), std::string::npos) << "the effects program is lost";
  EXPECT_EQ(run.out.find("I don't understand"), std::string::npos);
  EXPECT_EQ(run.out.find("WARNING"), std::string::npos) << "the demo is not sealed";
  EXPECT_TRUE(InOrder(run.out, {
                                   // The name, with the accents of code page 852.
                                   "The Comet over Hv\xD8zdov",
                                   "THE MARKET SQUARE",
                                   "THE COMET OVER HV\xB7ZDOV - HELP",
                                   "You take the lantern from its hook.",
                                   "The lantern glows warm and golden.",
                                   "You slip a sausage into your pocket.",
                                   "She hisses and backs away",
                                   "eats the sausage to the last bite.",
                                   "The name on her collar says MICKA.",
                                   "the old man's spare key to the observatory gate.",
                                   "Saved. Type LOAD and the same name",
                                   "Your saved games:",
                                   "  BEFORE THE BRIDGE",
                                   "THE OLD BRIDGE",
                                   "*** You have died. ***",
                                   "THE MARKET SQUARE",
                                   "nothing but your good intentions",
                                   "Loaded. You are back where you saved.",
                                   "\xE6\xB5RKA'S BAKERY",
                                   "a brass lantern, burning brightly",
                                   "a heavy brass key",
                                   "You take the can of oil.",
                                   "THE TUNNEL",
                                   "You take the crowbar.",
                                   "the gate swings open.",
                                   "A label on it says DOME.",
                                   "The main lens has cracked in the frost.",
                                   "the door gives",
                                   "the spare lens.",
                                   "THE DOME",
                                   "The spare lens belongs in the great telescope",
                                   "It clicks into place",
                                   "The rust hisses and drinks it.",
                                   "the shutter slides open",
                                   "has come back!",
                                   "The beacon roars up in a tower of fire.",
                                   "Thank you for playing this little demo.",
                               }));
  EXPECT_TRUE(dir.Exists("BEFORE_T.TSG"));
  // The effects program was found beside the engine by the name the demo gives it, and showed
  // its last screen, the finale, up to its fade.
  EXPECT_TRUE(dir.Exists("vga/before-fade.png"));
}

}  // namespace
}  // namespace vellumor
