// Whole games played through the plain console: descriptions, messages and their pauses, death and
// restart, the finale with the effects program, the saved games and the DOS shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::BinDir;
using testing::RunProgram;
using testing::RunResult;
using testing::ScreenAfter;
using testing::TempDir;

// The game of these tests, kept as a file of its own.
const std::string kGame = testing::GameFixture("little_cave.txt");

constexpr const char* kClock = "2026-12-22T13:45:07.59";
constexpr uint8_t kClockKey[4] = {13, 45, 7, 59};

// Each text appears in `out`, in this order.
::testing::AssertionResult InOrder(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& text : texts) {
    const size_t found = out.find(text, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure()
             << "missing \"" << text << "\" after offset " << at << " in:\n"
             << out;
    }
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

int Count(const std::string& out, const std::string& text) {
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

// A message of the game as the printer shows it, and the pause that follows it.
std::string Paused(const std::string& message) {
  return message + " \n.\b";
}

// The plain text of a saved game of kGame.
std::string SaveText(const std::string& name, const std::string& place, char lamp, char open) {
  return "SAVEGAME\r\nName=" + name + "\r\nPlace=" + place + "\r\nLAMP=" + lamp +
         "\r\nOPEN=" + open + "\r\n";
}

struct GameDir {
  TempDir dir;
  explicit GameDir(const std::string& game = kGame, bool with_fx = true) {
    static constexpr uint8_t kKey[4] = {0x21, 0x7F, 0x03, 0xC4};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=game.txt\r\n");
    dir.Write("game.txt", testing::SealGameText(game, kKey));
    if (with_fx) Script("fx.sh", "echo \"$@\" >> fx.log\n");
  }
  void Script(const std::string& name, const std::string& body) const {
    dir.Write(name, "#!/bin/sh\n" + body);
    chmod((dir.path() + "/" + name).c_str(), 0755);
  }
  RunResult Play(const std::string& keys, std::map<std::string, std::string> env = {}) const {
    env.emplace("VELLUMOR_CLOCK", kClock);
    return RunProgram("vellumor", {}, dir.path(), keys, env);
  }
  std::vector<std::string> Saves() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".TSG") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(Play, FromTheStartThroughADeathToTheFinale) {
  GameDir game;
  const auto run = game.Play(
      "inv\r "        // FIRSTDO answers, and the message pauses
      "n\r "          // a synonym; a death in the dark, then the game starts over
      "take lamp\r "  // the variable changes the description
      "look\r"        // a script with no message: no pause
      "xyzzy\r "      // LASTDO answers what nothing else understands
      "dir north\r "  // not the built-in: a word too many
      "save\r "       // not the built-in: no name
      "n\r"           // into the hall
      "north\r "      //
      "open door\r "  //
      "north\r"       // the treasury: its description wins the game
      " ");           // the pause after the winning message
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(
      run.out,
      {"PlayGame()\n", "You stand at the mouth of a cave. \n", Paused("You carry nothing."),
       Paused("You stumble in the dark and fall."), "You stand at the mouth of a cave. \n",
       Paused("Taken."), "You stand at the mouth of a cave. Your lamp is lit. \n",
       "You stand at the mouth of a cave. Your lamp is lit. \n",
       Paused("I do not understand that."), Paused("I do not understand that."),
       Paused("I do not understand that."), "A hall with a door. \n", Paused("The door is shut."),
       Paused("The door opens."), Paused("Gold everywhere!"), "Well done, you have won!"}));
  EXPECT_EQ(Count(run.out, ".\b"), 9);
  EXPECT_EQ(game.dir.Read("fx.log"), "I\nW\n");
  const std::string screen = ScreenAfter(run.out);
  EXPECT_EQ(screen.substr(screen.find_first_not_of('\n')), "Well done, you have won!");
  EXPECT_TRUE(game.Saves().empty());
}

TEST(Play, ExitAndASynonymOfIt) {
  GameDir game;
  for (const char* keys : {"EXIT\r", "q\r"}) {
    const auto run = game.Play(keys);
    EXPECT_EQ(run.exit_code, 0) << keys;
    const std::string screen = ScreenAfter(run.out);
    EXPECT_EQ(screen.substr(screen.find_first_not_of('\n')), "Good-bye.") << keys;
  }
  EXPECT_EQ(game.dir.Read("fx.log"), "I\nI\n");
}

TEST(Play, RestartStartsOverWithoutAsking) {
  GameDir game;
  const auto run = game.Play("take lamp\r restart\rlook\rexit\r");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(InOrder(run.out, {"Your lamp is lit.", "You stand at the mouth of a cave. \n",
                                "You stand at the mouth of a cave. \n", "Good-bye."}));
  EXPECT_EQ(Count(run.out, "Your lamp is lit."), 1);
}

TEST(Play, SavesWrittenListedLoadedAndDeleted) {
  GameDir game;
  const auto run = game.Play(
      "dir\r"            // nothing saved yet; the prompt follows the list
      "quicksave\r "     // nothing to repeat
      "take lamp\r "     //
      "save My Game\r "  // MY_GAME.TSG
      "n\r"              //
      "save my game\r "  // replaces it, with the hall as its place
      "dir\r"            //
      "restart\r"        //
      "load MY GAME\r "  // back in the hall with the lamp
      "load nothing\r "  // no such save
      "del nothing\r "   //
      "quicksave\r "     // repeats the last SAVE or LOAD: "load nothing"
      "dir\r"            //
      "del NOTHING\r "   //
      "exit\r");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(
      run.out,
      {"There are no saved games. \n", Paused("Save or load a game first."), Paused("Taken."),
       Paused("Game saved."), "A hall with a door.", Paused("Game saved."),
       "Saved games: \n  MY GAME\n", "You stand at the mouth of a cave. \n", Paused("Game loaded."),
       "A hall with a door.", Paused("There is no saved game of that name."),
       Paused("Nothing of that name to delete."), Paused("Game saved."),
       "Saved games: \n  MY GAME\n  NOTHING\n", Paused("Saved game deleted."), "Good-bye."}));
  EXPECT_EQ(game.Saves(), std::vector<std::string>{"MY_GAME.TSG"});
  EXPECT_EQ(game.dir.Read("MY_GAME.TSG"),
            testing::Encipher(SaveText("MY GAME", "Hall", '1', '0'), kClockKey));
}

TEST(Play, TheDirListOnTheScreen) {
  GameDir game;
  game.dir.Write("A.TSG", testing::Encipher(SaveText("FIRST", "Hall", '1', '0'), kClockKey));
  game.dir.Write("B.TSG", "my notes");
  game.dir.Write("C.TSG", SaveText("THIRD ONE", "Entrance", '0', '0'));
  const auto run = game.Play("Dir\r");
  EXPECT_EQ(run.exit_code, 130);
  const std::string screen = ScreenAfter(run.out);
  EXPECT_EQ(screen.substr(screen.find_first_not_of('\n')),
            "Saved games:\n  FIRST\n! B.TSG\n  THIRD ONE\n\n\n>");
}

TEST(Play, AFileNameThatIsTakenIsCountedUp) {
  GameDir game;
  game.dir.Write("GAME.TSG", "not a saved game");
  const auto run = game.Play("save game\r save game!\r save GAME\r exit\r");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_EQ(Count(run.out, Paused("Game saved.")), 3);
  EXPECT_EQ(game.Saves(), (std::vector<std::string>{"GAME.TSG", "GAME___1.TSG", "GAME___2.TSG"}));
  EXPECT_EQ(game.dir.Read("GAME.TSG"), "not a saved game");
  EXPECT_EQ(game.dir.Read("GAME___1.TSG"),
            testing::Encipher(SaveText("GAME", "Entrance", '0', '0'), kClockKey));
  EXPECT_EQ(game.dir.Read("GAME___2.TSG"),
            testing::Encipher(SaveText("GAME!", "Entrance", '0', '0'), kClockKey));
}

TEST(Play, ASaveWrittenWithShiftHeldIsPlainText) {
  GameDir game;
  const auto run = game.Play("take lamp\r save lit\r exit\r", {{"VELLUMOR_SHIFT", "1"}});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(run.out, {Paused("Game saved as plain text.")}));
  EXPECT_EQ(game.dir.Read("LIT.TSG"), SaveText("LIT", "Entrance", '1', '0'));

  const auto load = game.Play("load lit\r look\rexit\r");
  EXPECT_TRUE(InOrder(load.out, {Paused("Game loaded."), "Your lamp is lit."}));
}

TEST(Play, ForeignAndBrokenSavesLeaveTheGameAsItWas) {
  GameDir game;
  const std::string good = SaveText("X", "Entrance", '0', '0');
  const struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"NOTSAVE.TSG", "Dear diary, today I saved nothing.", "There is no saved game of that name."},
      {"CUT.TSG", good.substr(0, good.find("Entrance") + 4), "That saved game is damaged."},
      {"ATTIC.TSG", SaveText("X", "Attic", '0', '0'), "That saved game is damaged."},
      {"TWO.TSG", SaveText("X", "Entrance", '0', '2'), "That saved game is damaged."},
  };
  for (const auto& c : cases) {
    for (const auto& f : game.Saves()) std::filesystem::remove(game.dir.path() + "/" + f);
    game.dir.Write(c.name, testing::Encipher(c.text, kClockKey));
    // In the hall with the lamp and the door open: a good LOAD would put the player outside.
    const auto run = game.Play("take lamp\r n\ropen door\r load x\r south\rexit\r");
    EXPECT_EQ(run.exit_code, 0) << c.name << run.out;
    EXPECT_TRUE(
        InOrder(run.out, {Paused("The door opens."), Paused(c.message), "A hall with a door. \n",
                          "You stand at the mouth of a cave. Your lamp is lit."}))
        << c.name;
  }
}

TEST(Play, TheDosShellAndItsFailure) {
  GameDir game;
  game.Script("shell.sh", "echo \"in the shell: $#\"\necho ran >> shell.log\n");
  const auto run = game.Play("dos\rexit\r", {{"COMSPEC", game.dir.path() + "/shell.sh"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(InOrder(run.out, {"You stand at the mouth", "Type exit to come back. \n",
                                "in the shell: 0\n", "You stand at the mouth", "Good-bye."}));
  EXPECT_EQ(game.dir.Read("shell.log"), "ran\n");

  // The shell's exit code is its own: the last command it ran may have failed.
  game.Script("failing.sh", "exit 127\n");
  const auto failing = game.Play("dos\rexit\r", {{"COMSPEC", game.dir.path() + "/failing.sh"}});
  EXPECT_EQ(failing.exit_code, 0);
  EXPECT_EQ(failing.out.find("The shell could not be started."), std::string::npos);

  const auto bad = game.Play("dos\r exit\r", {{"COMSPEC", game.dir.path() + "/no-shell"}});
  EXPECT_EQ(bad.exit_code, 0);
  EXPECT_TRUE(
      InOrder(bad.out, {"Type exit to come back. \n", Paused("The shell could not be started."),
                        "You stand at the mouth", "Good-bye."}));
}

TEST(Play, AnEffectsProgramThatCannotStartIsReportedAndTheGameGoesOn) {
  GameDir game(kGame, false);
  const auto missing = game.Play(" exit\r");
  EXPECT_EQ(missing.exit_code, 0);
  EXPECT_TRUE(InOrder(missing.out, {"Error executing FX.SH.\n.\b", "PlayGame()\n",
                                    "You stand at the mouth", "Good-bye."}));

  game.dir.Write("fx.sh", "#!/no/such/interpreter\n");
  chmod((game.dir.path() + "/fx.sh").c_str(), 0755);
  const auto unloadable = game.Play(" exit\r");
  EXPECT_EQ(unloadable.exit_code, 0);
  EXPECT_TRUE(InOrder(unloadable.out, {"Error executing FX.SH.\n.\b", "Good-bye."}));

  // What the program answers is not looked at.
  game.Script("fx.sh", "exit 127\n");
  const auto failing = game.Play("exit\r");
  EXPECT_EQ(failing.exit_code, 0);
  EXPECT_EQ(failing.out.find("Error executing"), std::string::npos);
}

// The prompt line as the player edits it: every byte the console shows, key by key.
TEST(Play, EditingKeysHistoryAndFunctionKeysAtThePrompt) {
  GameDir game(
      "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=Cave\r\n"
      "[FKEYS]\r\nF1=look;\r\nF2=Take Lamp!\r\n"
      "[Cave]\r\nM (A cave.)\r\nTAKE LAMP: M (Taken.)\r\n",
      false);
  game.dir.Write("SETUP.INI", "SETUPINI\r\nFILE=game.txt\r\nSOUND=ON\r\n");
  TempDir sound;
  const auto key = [](int scan_code) {
    return std::string(1, '\0') + static_cast<char>(scan_code);
  };
  // The console echoes both bytes of an extended key; the editor erases each echo.
  const auto echo = [](int scan_code) {
    return std::string(1, '\0') + "\b \b" + static_cast<char>(scan_code) + "\b \b";
  };
  const auto redraw = [](std::string line, int cursor) {
    line.resize(72, ' ');
    return "\r" + line + std::string(72 - cursor, '\b');
  };
  const int kHome = 71, kEnd = 79, kLeft = 75, kRight = 77, kIns = 82, kDel = 83, kUp = 72,
            kDown = 80, kF1 = 59, kF2 = 60;
  const std::string prompt = redraw("", 0) + ">\b";
  const std::string wipe = "\r" + std::string(79, ' ') + "\r";
  const std::string taken = "\n\n\nTaken. \n.\b";

  const auto run = game.Play("tke lammp" + key(kHome) + key(kRight) + key(kIns) + "a" + key(kEnd) +
                                 key(kLeft) + key(kLeft) + key(kDel) + "\r " +  // typed and mended
                                 key(kUp) + key(kUp) + "\r " +  // the line again, from the history
                                 key(kF2) + " " +  // entered by the function key itself
                                 key(kUp) + key(kUp) +
                                 key(kDown) +  // one line in the history, the newest spelling
                                 key(kF1) + " around",  // a text to go on typing behind
                             {{"VELLUMOR_SOUND_LOG", sound.path() + "/tones"}});
  EXPECT_EQ(run.exit_code, 130);
  EXPECT_TRUE(InOrder(
      run.out,
      {prompt + "tke lammp" + echo(kHome) + " \r" + echo(kRight) + "t" + echo(kIns) +
           redraw("t ke lammp", 1) + "a" + echo(kEnd) + redraw("take lammp", 10) + echo(kLeft) +
           " \b\b" + echo(kLeft) + "p\b\b" + echo(kDel) + redraw("take lamp", 8) + "\r" + taken,
       prompt + echo(kUp) + redraw("take lamp", 9) + echo(kUp) + redraw("take lamp", 9) + "\r" +
           taken,
       prompt + echo(kF2) + wipe + "Take Lamp" + taken,
       prompt + echo(kUp) + redraw("Take Lamp", 9) + echo(kUp) + redraw("Take Lamp", 9) +
           echo(kDown) + prompt + echo(kF1) + wipe + "look" + redraw("look", 4) + " around"}));
  const std::string screen = ScreenAfter(run.out);
  EXPECT_EQ(screen.substr(screen.find_first_not_of('\n')), "A cave.\n\n\nlook around");
  // The two beeps: Up on a free history line, once with each line.
  EXPECT_EQ(Count(sound.Read("tones"), "200 15\n"), 2);
}

TEST(Play, AFullDiskKeepsTheOlderSave) {
  GameDir game;
  const std::string old = testing::Encipher(SaveText("KEEP", "Hall", '1', '1'), kClockKey);
  game.dir.Write("KEEP.TSG", old);
  // No file may grow for the engine; its output goes through a pipe, which the limit spares.
  const std::string engine = BinDir() + "/vellumor";
  const auto run =
      RunProgram("/bin/sh", {"-c", "trap '' XFSZ; (ulimit -f 0; exec \"$0\") | cat", engine},
                 game.dir.path(), "save keep\r exit\r", {{"VELLUMOR_CLOCK", kClock}});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(run.out, {Paused("The game could not be saved."), "Good-bye."}));
  EXPECT_EQ(game.Saves(), std::vector<std::string>{"KEEP.TSG"});
  EXPECT_EQ(game.dir.Read("KEEP.TSG"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game.dir.path()),
                          std::filesystem::directory_iterator()),
            5);  // SETUP.INI, game.txt, fx.sh, fx.log, KEEP.TSG: nothing left behind
}

// As a full disk, but with SIGXFSZ at its default action, which would end the program in the
// middle of the save.
TEST(Play, AFileSizeLimitIsAFailedSaveThatLeavesNothingBehind) {
  GameDir game;
  const std::string old = testing::Encipher(SaveText("KEEP", "Hall", '1', '1'), kClockKey);
  game.dir.Write("KEEP.TSG", old);
  const std::string engine = BinDir() + "/vellumor";
  const auto run = RunProgram(
      "/bin/sh", {"-c", "trap - XFSZ; (ulimit -f 0; exec \"$0\"; ) | cat; exit $?", engine},
      game.dir.path(), "save keep\r save other\r exit\r", {{"VELLUMOR_CLOCK", kClock}});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(run.out, {Paused("The game could not be saved."),
                                Paused("The game could not be saved."), "Good-bye."}));
  EXPECT_EQ(game.Saves(), std::vector<std::string>{"KEEP.TSG"});
  EXPECT_EQ(game.dir.Read("KEEP.TSG"), old);
  EXPECT_FALSE(std::filesystem::exists(game.dir.path() + "/TSGSAVE.$$$"));
}

// A game folder without write permission (read-only also for root, as DOS's attribute is)
// keeps its saved games in the player's data folder, one folder for each game; the game's own
// files stay as they are, and its own saved games are listed and loaded where no save of the name
// was made since.
TEST(Play, AReadOnlyGameFolderKeepsItsSavesInThePlayersDataFolder) {
  GameDir game;
  const std::string old = testing::Encipher(SaveText("KEEP", "Hall", '1', '1'), kClockKey);
  game.dir.Write("KEEP.TSG", old);
  game.dir.Write("fx.log", "");
  TempDir data;
  const std::string path = game.dir.path();
  chmod(path.c_str(), 0555);
  const auto run = game.Play("load keep\r save keep\r dir\rload keep\r del keep\r dir\rexit\r",
                             {{"XDG_DATA_HOME", data.path()}});
  // Where no data folder can be made (a file in its way), the SAVE fails and says why.
  data.Write("file", "");
  const auto failed = game.Play("save keep\r exit\r", {{"XDG_DATA_HOME", data.path() + "/file"}});
  const auto lines = RunProgram("vellumor", {"--lines"}, path, "save keep\n\nexit\n",
                                {{"XDG_DATA_HOME", data.path() + "/file"}});
  chmod(path.c_str(), 0755);

  const auto folders = std::filesystem::directory_iterator(data.path() + "/vellumor/saves");
  const std::string folder = folders->path().string();
  const std::string name = folders->path().filename().string();
  EXPECT_EQ(name.substr(0, name.size() - 8), std::filesystem::path(path).filename().string() + "-");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", name.size() - 8), std::string::npos) << name;
  const std::string kept = "(The saved games of this game are kept in " + folder +
                           ", since its own folder cannot be written.)\n";
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(
      run.out, {Paused("Game loaded."), "Game saved. \n" + kept + ".\b",
                "Saved games: \n  KEEP\n" + kept, Paused("Game loaded."),
                Paused("Saved game deleted."), "Saved games: \n  KEEP\n" + kept, "Good-bye."}))
      << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(game.Saves(), std::vector<std::string>{"KEEP.TSG"});
  EXPECT_EQ(game.dir.Read("KEEP.TSG"), old);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  const std::string why = "vellumor: the game could not be saved in " + data.path() +
                          "/file/vellumor/saves/" + name +
                          ": the folder cannot be made: Not a directory";
  EXPECT_TRUE(InOrder(failed.out, {Paused("The game could not be saved."), "Good-bye."}));
  EXPECT_EQ(failed.err, why + "\n");
  // Reader mode says it among the text.
  EXPECT_TRUE(InOrder(lines.out, {"The game could not be saved.", why, "[Press Enter to go on.]"}))
      << lines.out;
  EXPECT_EQ(lines.err, "");
}

TEST(Play, AFolderThatCannotBeListedGetsNoSave) {
  GameDir game;
  const std::string path = game.dir.path();
  // Without a listing, names are found only as the engine spells them.
  std::filesystem::rename(path + "/game.txt", path + "/GAME.TXT");
  std::filesystem::rename(path + "/fx.sh", path + "/FX.SH");
  game.dir.Write("fx.log", "");
  chmod((path + "/fx.log").c_str(), 0666);
  // Written into, never listed: DIR and LOAD would not see a save made here.
  chmod(path.c_str(), 0333);
  // The super-user lists any folder: the engine then runs as nobody.
  std::string program = "vellumor";
  std::vector<std::string> args;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) {
      chmod(path.c_str(), 0755);
      GTEST_SKIP() << "no setpriv to run as another user";
    }
    program = "/usr/bin/setpriv";
    args = {"--reuid=65534", "--regid=65534", "--clear-groups", BinDir() + "/vellumor"};
  }
  const auto run =
      RunProgram(program, args, path, "save keep\r exit\r", {{"VELLUMOR_CLOCK", kClock}});
  chmod(path.c_str(), 0755);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(InOrder(run.out, {Paused("The game could not be saved."), "Good-bye."}));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"FX.SH", "GAME.TXT", "SETUP.INI", "fx.log"}));
}

TEST(Play, ACopyOfASaveMadeByHandIsListedOnceLoadedAsTheNewerAndKept) {
  // `cp KEEP.TSG KEEP___1.TSG`, and a later SAVE into the copy: two files hold the save name.
  GameDir game;
  game.dir.Write("KEEP.TSG", testing::Encipher(SaveText("KEEP", "Entrance", '0', '0'), kClockKey));
  game.dir.Write("KEEP___1.TSG", testing::Encipher(SaveText("KEEP", "Hall", '1', '0'), kClockKey));
  const timespec older[2] = {{1700000000, 0}, {1700000000, 0}};
  const timespec newer[2] = {{1700000100, 0}, {1700000100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (game.dir.path() + "/KEEP.TSG").c_str(), older, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (game.dir.path() + "/KEEP___1.TSG").c_str(), newer, 0), 0);
  const auto run = game.Play("dir\rload keep\r exit\r");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(run.out, {"Saved games: \n  KEEP\n\n", Paused("Game loaded."),
                                "A hall with a door.", "Good-bye."}));
  EXPECT_EQ(game.Saves(), (std::vector<std::string>{"KEEP.TSG", "KEEP___1.TSG"}));
}

TEST(Play, ASaveTooLongForTheEngineKeepsTheOlderSave) {
  // 200 variables of 80 letters: the save text passes the 16368 bytes of the string buffer.
  std::string game = kGame;
  std::string names;
  for (int i = 0; i < 200; ++i) {
    std::string name = "V" + std::to_string(1000 + i);
    name.resize(80, 'X');
    names += name + "=0\r\n";
  }
  game.insert(game.find("[EQUALWORDS]"), names);
  GameDir dir(game);
  const std::string old = testing::Encipher(SaveText("ONE", "Hall", '1', '1'), kClockKey);
  dir.dir.Write("ONE.TSG", old);
  const auto run = dir.Play("save one\rc dir\rexit\r");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(
      run.out, {"void AddToStr(byte):\nToo long string.\n", "Abort, Continue?c\n",
                Paused("The game could not be saved."), "Saved games: \n  ONE\n", "Good-bye."}));
  EXPECT_EQ(dir.Saves(), std::vector<std::string>{"ONE.TSG"});
  EXPECT_EQ(dir.dir.Read("ONE.TSG"), old);
}

TEST(Play, AStartPlaceThatKillsAtOnceIsReportedInsteadOfRestartingForEver) {
  const auto game = [](const std::string& start) {
    return "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=Pit\r\n[Pit]\r\n" + start + "\r\n";
  };
  // Without a message there is no key to wait for: the report is the prompt, every time.
  GameDir silent(game("{ D }"), false);
  const auto reported = silent.Play("ca");
  EXPECT_EQ(reported.exit_code, 1) << reported.out;
  EXPECT_EQ(Count(reported.out, "void PlayGame():\nPlayer dies at start position.\n"), 2)
      << reported.out;
  // A message pauses, and the game restarts after each key as it always did.
  GameDir told(game("{ M (You fall.) D }"), false);
  const auto paused = told.Play("  ");
  EXPECT_EQ(paused.exit_code, 130) << paused.out;
  EXPECT_EQ(Count(paused.out, Paused("You fall.")), 3) << paused.out;
  EXPECT_EQ(paused.out.find("Abort, Continue?"), std::string::npos) << paused.out;
}

}  // namespace
}  // namespace vellumor
