// The engine's command line: its options, the game it finds from a folder or a file, and the
// note on the standard error when a game's files are not where the engine looks.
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

const uint8_t kKey[4] = {0x12, 0x34, 0x56, 0x78};

// A game in `dir`/game that names the child program FX and wins at once, so that the title and
// the finale are both asked for.
void WriteGame(const TempDir& dir, const std::string& extexe = "EXTEXE=FX\r\n") {
  std::filesystem::create_directories(dir.path() + "/game");
  dir.Write("game/SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("game/GAME.TXT",
            testing::SealGameText("TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n" + extexe +
                                      "EXITWIN=(Well done.)\r\n[HALL]\r\nW\r\n",
                                  kKey));
}

RunResult Engine(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& keys = "") {
  return RunProgram("vellumor", args, dir.path(), keys);
}

TEST(CommandLine, ShortHelpIsHelp) {
  TempDir dir;
  const auto help = Engine(dir, {"--help"});
  const auto h = Engine(dir, {"-h"});
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_EQ(h.out, help.out);
  for (const char* line : {"  -h, --help", "--plain", "--no-effects", "--window"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
}

TEST(CommandLine, BadOptionsAreRefusedWithExitCodeTwo) {
  TempDir dir;
  WriteGame(dir);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus (try --help)"},
      {{"game", "-x"}, "unknown option -x (try --help)"},
      {{"--plain=yes"}, "--plain takes no value (try --help)"},
      {{"--lines=all"}, "--lines takes no value but full, not all (try --help)"},
      {{"game", "other", "more"}, "one game at a time, but game and other are named (try --help)"},
      {{"--window", "--plain"}, "--window and --plain exclude each other: choose one (try --help)"},
      {{"--lines", "game", "--lines", "--json"},
       "--lines and --json exclude each other: choose one (try --help)"},
      {{"--json", "--window", "--help"},
       "--json and --window exclude each other: choose one (try --help)"},
  };
  for (const Case& c : cases) {
    const auto run = Engine(dir, c.args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_EQ(run.err, "vellumor: " + c.message + "\n");
    EXPECT_EQ(run.out, "");
  }
  // After "--" a word that begins with "-" is a folder.
  const auto dashed = Engine(dir, {"--", "-x"});
  EXPECT_EQ(dashed.exit_code, 2);
  EXPECT_NE(dashed.err.find("-x: there is no such file or folder"), std::string::npos)
      << dashed.err;
}

TEST(CommandLine, AGameFileOrFolderPlaysItsFolder) {
  TempDir dir;
  WriteGame(dir, "");
  for (const char* argument : {"game", "game/SETUP.INI", "game/GAME.TXT", "game/setup.ini"}) {
    const auto run = Engine(dir, {argument});
    EXPECT_EQ(run.exit_code, 0) << argument << run.err;
    EXPECT_NE(run.out.find("InitSetupIni()\n  text file GAME.TXT\n"), std::string::npos)
        << argument;
    EXPECT_NE(run.out.find("Well done."), std::string::npos) << argument;
  }
}

TEST(CommandLine, AFolderWithoutSetupIniGetsOneLine) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() + "/notes");
  dir.Write("notes/README.TXT", "hello");
  const std::string usage = " (usage: vellumor [DIR | FILE] [OPTION...]; try --help)\n";
  struct Case {
    std::string argument, message;
  } cases[] = {
      {"notes", "the folder notes has no SETUP.INI, so it holds no game"},
      {"notes/README.TXT",
       "notes/README.TXT is neither a SETUP.INI nor a game text file, so it names no game "
       "(name a game's folder, its SETUP.INI or its game text file)"},
      {"nowhere", "nowhere: there is no such file or folder"},
  };
  for (const Case& c : cases) {
    const auto run = Engine(dir, {c.argument});
    EXPECT_EQ(run.exit_code, 2) << c.argument;
    EXPECT_EQ(run.err, "vellumor: " + c.message + usage);
    EXPECT_EQ(run.out, "");
  }
}

// Named nowhere, a game that is not here gets the same one line, except on the plain console,
// which runs the engine as it is (its report of the SETUP.INI it cannot open).
TEST(CommandLine, NoGameHereGetsOneLineOutsideThePlainConsole) {
  TempDir dir;
  for (const char* front_end : {"--lines", "--json"}) {
    const auto run = Engine(dir, {front_end});
    EXPECT_EQ(run.exit_code, 2) << front_end;
    EXPECT_EQ(run.err, "vellumor: the folder " + dir.path() +
                           " has no SETUP.INI, so it holds no game (usage: vellumor [DIR | FILE] "
                           "[OPTION...]; try --help)\n");
    EXPECT_EQ(run.out, "");
  }
  const auto plain = Engine(dir, {}, "a");
  EXPECT_EQ(plain.exit_code, 1);
  EXPECT_NE(plain.out.find("Error opening SETUP.INI."), std::string::npos);
  // A SETUP.INI that is there but cannot be read is the engine's to report, everywhere.
  std::filesystem::create_directory(dir.path() + "/SETUP.INI");
  const auto lines = Engine(dir, {"--lines"}, "a\n");
  EXPECT_EQ(lines.exit_code, 1);
  EXPECT_NE(lines.out.find("Error opening SETUP.INI."), std::string::npos);
  EXPECT_EQ(lines.err,
            "vellumor: " + dir.path() + "/SETUP.INI: it is a folder (make it a readable file)\n");
}

TEST(CommandLine, NoEffectsSkipsTheTitleAndTheFinaleWithoutAnError) {
  TempDir dir;
  WriteGame(dir);
  // The child program leaves a mark for every screen it is started for.
  dir.Write("game/FX", "#!/bin/sh\necho \"$1\" >> ran.txt\n");
  chmod((dir.path() + "/game/FX").c_str(), 0755);

  const auto with = Engine(dir, {"game"});
  EXPECT_EQ(with.exit_code, 0) << with.err;
  EXPECT_EQ(dir.Read("game/ran.txt"), "I\nW\n");

  std::filesystem::remove(dir.path() + "/game/ran.txt");
  const auto without = Engine(dir, {"game", "--no-effects"});
  EXPECT_EQ(without.exit_code, 0) << without.err;
  EXPECT_FALSE(dir.Exists("game/ran.txt"));
  EXPECT_EQ(without.out.find("Error executing"), std::string::npos);
  // The game is the same: only the children are missing.
  EXPECT_EQ(without.out, with.out);
}

// The game's screen keeps the engine's own words; the standard error says what was looked for.
TEST(CommandLine, AMissingEffectsProgramIsExplainedOnTheStandardError) {
  TempDir dir;
  WriteGame(dir, "EXTEXE=INTRO.EXE\r\n");
  const auto run = Engine(dir, {"game"}, "\r\r");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string shown = "Error executing INTRO.EXE.\n";
  EXPECT_NE(run.out.find(shown), std::string::npos);
  EXPECT_NE(run.out.find(shown, run.out.find(shown) + 1), std::string::npos) << "the finale's";
  const std::string note = "vellumor: INTRO.EXE was looked for in the game folder " + dir.path() +
                           "/game, beside this program in " + testing::BinDir() +
                           " and along PATH, and is in none of them (EXTEXE= in the game text "
                           "names the program of the title and the finale: put it there, "
                           "correct the name, or play with --no-effects)\n";
  EXPECT_EQ(run.err, note + note);
}

// The engine's screen stays as it is; the note goes to the standard error at the end.
TEST(CommandLine, TheGamesFilesMissingGetANoteOnTheStandardError) {
  const uint8_t key[4] = {1, 2, 3, 4};
  struct Case {
    std::string setup;  // empty: no SETUP.INI
    std::string text;   // empty: no game text file; "folder": a folder in its place
    std::string keys;
    int exit_code;
    std::string note;  // behind "vellumor: "; "@" stands for the game's folder
  } cases[] = {
      {"", "", "a", 1,
       "no game here: @/SETUP.INI is missing (play a game's folder with vellumor DIR, or "
       "write a SETUP.INI: see vellumor(6))"},
      {"SETUPINI\r\nSOUND=ON\r\n", "", "a", 1,
       "@/SETUP.INI names no game text file (add a line FILE=NAME.TXT)"},
      {"SETUPINI\r\nFILE=LOST.TXT\r\n", "", "a", 1,
       "@/LOST.TXT, the game text file that FILE= in @/SETUP.INI names, is missing "
       "(correct the name there, or put the file beside it)"},
      // Continued: the engine goes on until its stop for a game text it cannot read.
      {"SETUPINI\r\nFILE=LOST.TXT\r\n", "", "cccccccccc", 3,
       "@/LOST.TXT, the game text file that FILE= in @/SETUP.INI names, is missing "
       "(correct the name there, or put the file beside it)"},
      // A folder in its place (a file without read permission would do, but not for root).
      {"SETUPINI\r\nFILE=game.txt\r\n", "folder", "a", 1,
       "@/GAME.TXT: it is a folder (make it a readable file)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!c.setup.empty()) dir.Write("SETUP.INI", c.setup);
    if (!c.text.empty()) std::filesystem::create_directory(dir.path() + "/GAME.TXT");
    const auto run = Engine(dir, {}, c.keys);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.note;
    std::string note = "vellumor: " + c.note + "\n";
    for (size_t at = note.find('@'); at != std::string::npos; at = note.find('@', at)) {
      note.replace(at, 1, dir.path());
      at += dir.path().size();
    }
    EXPECT_TRUE(run.err.ends_with(note)) << run.err;
    EXPECT_NE(run.out.find("Abort, Continue?"), std::string::npos);
  }
  // A game text that is there and readable but broken: the engine's report says it all.
  TempDir broken;
  broken.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  broken.Write("GAME.TXT", "TEXTFILX00000000\r\n[INFO]\r\n");
  const auto bad_header = Engine(broken, {}, "a");
  EXPECT_EQ(bad_header.exit_code, 1);
  EXPECT_NE(bad_header.out.find("Bad header."), std::string::npos);
  EXPECT_EQ(bad_header.err, "");
  // A sound game ends with no note at all.
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("GAME.TXT", testing::SealGameText(
                            "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=A\r\n[A]\r\nW\r\n", key));
  const auto sound = Engine(dir, {});
  EXPECT_EQ(sound.exit_code, 0);
  EXPECT_EQ(sound.err, "");
}

// SDL falls back on its "offscreen" driver without a display: no window, the plain console.
TEST(CommandLine, WindowWithoutADisplayPlaysOnTheConsole) {
  TempDir dir;
  WriteGame(dir, "");
  const auto run = RunProgram("vellumor", {"--window", "game"}, dir.path(), "",
                              {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("Well done."), std::string::npos);
  const bool built_in = run.err.find("built without SDL2") == std::string::npos;
  EXPECT_EQ(run.err, built_in ? "vellumor: no window: no display (SDL found only its "
                                "\"offscreen\" video driver)\n"
                              : "vellumor: this build has no window (it was built without SDL2)\n");
}

}  // namespace
}  // namespace vellumor
