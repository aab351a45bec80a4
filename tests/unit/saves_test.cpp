#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"
#include "tests/support/open_game.h"

namespace vellumor {
namespace {

using testing::FakePc;
using testing::GameText;
using testing::OpenGameText;
using testing::RecordedReports;
using testing::TempDir;

const char* kGame =
    "[INFO]\n"
    "STARTPOSITION=HALL\n"
    "SAVEOK=(<saved>) SAVENENC=(<plain>) SAVEBAD=(<savebad>)\n"
    "LOADOK=(<loaded>) LOADBAD=(<loadbad>) LOADMISS=(<loadmiss>)\n"
    "DELOK=(<deleted>) DELMISS=(<delmiss>) DELBAD=(<delbad>)\n"
    "DIR=(<dir>) DIRNO=(<dirno>) QSMISS=(<qsmiss>)\n"
    "[VARIABLES]\n"
    "LAMP=1\n"
    "  DOOR=0 KEY_2=1\n"
    "[HALL]\nM (hall)\n"
    "[Cellar]\nM (cellar)\n"
    "[Big Hall]\nM (big)\n";

// The plain text of a saved game of kGame.
std::string SaveText(const std::string& name, const std::string& place, const std::string& lamp,
                     const std::string& door, const std::string& key) {
  return "SAVEGAME\r\nName=" + name + "\r\nPlace=" + place + "\r\nLAMP=" + lamp +
         "\r\nDOOR=" + door + "\r\nKEY_2=" + key + "\r\n";
}

std::string Xor(std::string text, const uint8_t key[4]) {
  return testing::Encipher(text, key);
}

struct SavesTest : ::testing::Test {
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
  TempDir dir;
  std::string plain = GameText(kGame);

  void SetUp() override {
    OpenGameText(e, plain);
    e.settings.SoundOn = 1;
    e.places.ResetGame();
    fake.pc.SetFixedClock(DosDate{2026, 12, 22}, DosTime{13, 45, 7, 59});
    fake.TakeOutput();
  }
  void SetCmd(const std::string& cmd) {
    e.matcher.Cmd.fill('#');
    std::copy(cmd.begin(), cmd.end(), e.matcher.Cmd.begin());
    e.matcher.Cmd[cmd.size()] = kEndOfText;
    e.matcher.CmdLength = static_cast<uint16_t>(cmd.size() + 1);
  }
  // Runs one command of saved games; returns what it printed.
  std::string Run(void (Saves::*routine)(), const std::string& cmd) {
    SetCmd(cmd);
    fake.front_end.tones.clear();
    (e.saves.*routine)();
    return fake.TakeOutput();
  }
  int Beeps() const {
    return static_cast<int>(std::count(fake.front_end.tones.begin(), fake.front_end.tones.end(),
                                       std::pair<int, int>{200, 15}));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "GAME.TXT") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void ClearDirectory() const {
    for (const auto& f : Files()) std::filesystem::remove(dir.path() + "/" + f);
  }
  int32_t Behind(const std::string& header) const {
    return static_cast<int32_t>(plain.find(header) + header.size());
  }
};

constexpr uint8_t kClockKey[4] = {13, 45, 7, 59};

TEST_F(SavesTest, TheFileHoldsNamePlaceAndValuesEncipheredWithTheTimeOfDay) {
  e.places.PlacePos = Behind("[Cellar]");
  e.variables.VarValue[0] = 0;
  e.variables.VarValue[2] = 0;
  EXPECT_EQ(Run(&Saves::SaveGame, "save My game-1"), "<saved> \n");
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"MY_GAME1.TSG"});
  EXPECT_EQ(dir.Read("MY_GAME1.TSG"),
            Xor(SaveText("MY GAME-1", "Cellar", "0", "0", "0"), kClockKey));
}

TEST_F(SavesTest, WithShiftHeldTheFileIsPlainAndLoadsAllTheSame) {
  fake.front_end.shift_held = true;
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE x"), "<plain> \n");
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(dir.Read("X.TSG"), SaveText("X", "HALL", "1", "0", "1"));

  e.places.PlacePos = Behind("[Cellar]");
  dir.Write("X.TSG", SaveText("X", "cellar", "0", "1", "0"));
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD x"), "<loaded> \n");
  EXPECT_EQ(e.places.PlacePos, Behind("[Cellar]"));
  EXPECT_EQ(e.variables.VarValue[0], 0);
  EXPECT_EQ(e.variables.VarValue[1], 1);
  EXPECT_EQ(e.variables.VarValue[2], 0);
}

TEST_F(SavesTest, FileNamesAreMadeFromLettersDigitsAndBlanks) {
  struct Case {
    std::string name;
    std::string file;
  } cases[] = {
      {"my game", "MY_GAME.TSG"},
      {"a/b", "AB.TSG"},
      {"!?*", "_.TSG"},
      {"abcdefghi", "ABCDEFGH.TSG"},
      {"..\\..\\x", "X.TSG"},
      {"caf\x82 \xff", "CAF_.TSG"},
      {"a b c d e f", "A_B_C_D_.TSG"},
      {"12345678901", "12345678.TSG"},
  };
  for (const auto& c : cases) {
    ClearDirectory();
    EXPECT_EQ(Run(&Saves::SaveGame, "SAVE " + c.name), "<saved> \n") << c.name;
    EXPECT_EQ(Files(), std::vector<std::string>{c.file}) << c.name;
  }
}

TEST_F(SavesTest, AFileNameTakenByAnotherSaveIsCountedUp) {
  struct Case {
    std::vector<std::string> taken;
    std::string name;
    std::string file;
  } cases[] = {
      {{"GAME.TSG"}, "game", "GAME___1.TSG"},
      {{"GAME.TSG", "GAME___1.TSG"}, "game", "GAME___2.TSG"},
      {{"GAME.TSG", "GAME___1.TSG", "GAME___2.TSG", "GAME___3.TSG", "GAME___4.TSG", "GAME___5.TSG",
        "GAME___6.TSG", "GAME___7.TSG", "GAME___8.TSG", "GAME___9.TSG"},
       "game",
       "GAME__10.TSG"},
      {{"ABCDEFGH.TSG"}, "abcdefgh", "ABCDEFG1.TSG"},
      {{"ABCDEFG9.TSG"}, "abcdefg9", "ABCDEF10.TSG"},
      {{"99999999.TSG"}, "99999999", "_0000000.TSG"},
      {{"99999999.TSG", "_0000000.TSG"}, "99999999", "_0000001.TSG"},
      {{"_.TSG"}, "!", "_______1.TSG"},
  };
  for (const auto& c : cases) {
    ClearDirectory();
    for (const auto& f : c.taken) dir.Write(f, "not a saved game");
    EXPECT_EQ(Run(&Saves::SaveGame, "SAVE " + c.name), "<saved> \n") << c.file;
    EXPECT_TRUE(dir.Exists(c.file)) << c.file;
    EXPECT_EQ(Files().size(), c.taken.size() + 1) << c.file;
  }
}

TEST_F(SavesTest, SavingAgainReplacesTheSaveOfThatNameWhateverItsFileIsCalled) {
  dir.Write("GAME.TSG", Xor(SaveText("GAME!", "HALL", "1", "1", "1"), kClockKey));
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE game"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"GAME.TSG", "GAME___1.TSG"}));
  e.variables.VarValue[1] = 1;
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE GAME"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"GAME.TSG", "GAME___1.TSG"}));
  EXPECT_EQ(dir.Read("GAME___1.TSG"), Xor(SaveText("GAME", "HALL", "1", "1", "1"), kClockKey));

  // A save whose file has a name of its own: the new file takes the made name, the old one goes.
  dir.Write("OTHER.TSG", SaveText("MINE", "HALL", "0", "0", "0"));
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE mine"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"GAME.TSG", "GAME___1.TSG", "MINE.TSG"}));
}

// A process id that no process has: a child that has been waited for.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string ScratchName(pid_t pid, int count) {
  char name[16];
  std::snprintf(name, sizeof name, "%06X%02X.$$$", static_cast<unsigned>(pid) & 0xFFFFFF, count);
  return name;
}

TEST_F(SavesTest, AScratchFileIsRemovedOnlyWhenItsEngineHasEnded) {
  const std::string ended = ScratchName(EndedProcess(), 0);
  const std::string living = ScratchName(getppid(), 3);  // the process that runs the tests
  dir.Write(ended, "cut short");
  dir.Write(living, "being written");
  dir.Write("TSGSAVE.$$$", "not a name of ours");
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE x"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{living, "TSGSAVE.$$$", "X.TSG"}));
}

TEST_F(SavesTest, AFolderOrAFifoOfTheFileNameIsPassedOver) {
  std::filesystem::create_directory(dir.path() + "/ONE.TSG");
  ASSERT_EQ(mkfifo((dir.path() + "/ONE____1.TSG").c_str(), 0644), 0);
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE one"), "<saved> \n");
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE one"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"ONE.TSG", "ONE____1.TSG", "ONE____2.TSG"}));
  EXPECT_EQ(dir.Read("ONE____2.TSG"), Xor(SaveText("ONE", "HALL", "1", "0", "1"), kClockKey));
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD one"), "<loaded> \n");
}

// Two engines playing in one folder: the second SAVEs in the middle of the first one's.
TEST_F(SavesTest, ASaveInTheMiddleOfAnotherEnginesSaveTakesNothingOfIt) {
  FakePc other_fake;
  Engine other{other_fake.pc, &reports};
  OpenGameText(other, plain);
  other.places.ResetGame();
  other.places.PlacePos = Behind("[Cellar]");
  bool interleaved = false;
  fake.front_end.on_file_change = [&](FrontEnd::FileChange change, const std::string&) {
    if (change != FrontEnd::FileChange::Written || interleaved) return;
    interleaved = true;
    const std::string cmd = "SAVE beta";
    std::copy(cmd.begin(), cmd.end(), other.matcher.Cmd.begin());
    other.matcher.Cmd[cmd.size()] = kEndOfText;
    other.matcher.CmdLength = static_cast<uint16_t>(cmd.size() + 1);
    other.saves.SaveGame();
  };
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE alpha"), "<saved> \n");
  EXPECT_TRUE(interleaved);
  EXPECT_EQ(other_fake.TakeOutput(), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"ALPHA.TSG", "BETA.TSG"}));
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD alpha"), "<loaded> \n");
  EXPECT_EQ(e.places.PlacePos, Behind("[HALL]"));
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD beta"), "<loaded> \n");
  EXPECT_EQ(e.places.PlacePos, Behind("[Cellar]"));
}

TEST_F(SavesTest, APlaceNameWithABlankIsCutThereAndReported) {
  e.places.PlacePos = Behind("[Big Hall]");
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE x"), "<saved> \n");
  EXPECT_EQ(reports.messages, std::vector<std::string>{"Error reading place name."});
  EXPECT_EQ(reports.places, std::vector<std::string>{"void SaveGame()"});
  EXPECT_EQ(dir.Read("X.TSG"), Xor(SaveText("X", "Big ", "1", "0", "1"), kClockKey));
}

TEST_F(SavesTest, NoFileNameLeftIsASaveBad) {
  dir.Write("9999999.TSG", "x");
  for (char c = '1'; c <= '9'; ++c) dir.Write(std::string("9999999") + c + ".TSG", "x");
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE 9999999"), "<savebad> \n");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Files().size(), 10u);
}

TEST_F(SavesTest, AWriteThatFailsKeepsTheOlderSave) {
  const std::string old = Xor(SaveText("GAME", "Cellar", "0", "0", "0"), kClockKey);
  dir.Write("GAME.TSG", old);
  // A full disk: no file may grow.
  rlimit kept{};
  getrlimit(RLIMIT_FSIZE, &kept);
  signal(SIGXFSZ, SIG_IGN);
  rlimit none = kept;
  none.rlim_cur = 0;
  setrlimit(RLIMIT_FSIZE, &none);
  const std::string out = Run(&Saves::SaveGame, "SAVE game");
  setrlimit(RLIMIT_FSIZE, &kept);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(out, "<savebad> \n");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Files(), std::vector<std::string>{"GAME.TSG"});
  EXPECT_EQ(dir.Read("GAME.TSG"), old);
}

TEST_F(SavesTest, LoadTakesPlaceAndValuesAndStartsTheGameOver) {
  dir.Write("A.TSG", SaveText("OTHER", "HALL", "1", "1", "1"));
  dir.Write("B.TSG", Xor(SaveText("MY SAVE", "CELLAR", "0", "1", "0"), kClockKey));
  e.places.GC[3].Len = 6;  // a place found before: the cache starts empty again
  e.interpreter.Dead = 1;
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD my SAVE"), "<loaded> \n");
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(std::string(e.saves.FoundName.data(), e.saves.FoundName.data() + 5), "B.TSG");
  EXPECT_EQ(e.places.PlacePos, Behind("[Cellar]"));
  EXPECT_EQ(e.reader.TextPos, Behind("[Cellar]"));
  EXPECT_EQ(e.variables.VarValue[0], 0);
  EXPECT_EQ(e.variables.VarValue[1], 1);
  EXPECT_EQ(e.variables.VarValue[2], 0);
  EXPECT_EQ(e.places.GC[3].Len, 0);
  EXPECT_EQ(e.interpreter.Dead, 0);

  // Fewer values than variables: the others keep their start values.
  dir.Write("B.TSG", "SAVEGAME\r\nName=MY SAVE\r\nPlace=HALL\r\nLAMP=0\r\n");
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD MY SAVE"), "<loaded> \n");
  EXPECT_EQ(e.variables.VarValue[0], 0);
  EXPECT_EQ(e.variables.VarValue[1], 0);
  EXPECT_EQ(e.variables.VarValue[2], 1);
  EXPECT_EQ(e.places.PlacePos, Behind("[HALL]"));
}

TEST_F(SavesTest, ASaveThatCannotBeUsedLeavesTheGameAsItWas) {
  // The sections that are no place, behind the places so that these keep their positions.
  OpenGameText(e, GameText(std::string(kGame) + "[FIRSTDO]\nLOOK: M (x)\n[LASTDO]\n.: M (y)\n"
                                                "[EQUALWORDS]\nL=LOOK;\n[FKEYS]\nF1=LOOK;\n"));
  e.places.ResetGame();
  const std::string good = SaveText("X", "Cellar", "0", "1", "0");
  const struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no place line", "SAVEGAME\r\nName=X\r\nPlaces HALL\r\nLAMP=1\r\n"},
      {"cut in the place line", good.substr(0, good.find("Cellar") + 3)},
      {"a missing place", SaveText("X", "ATTIC", "0", "1", "0")},
      {"a place name too long to search", SaveText("X", std::string(32, 'H'), "0", "1", "0")},
      {"a value 2", SaveText("X", "Cellar", "0", "2", "0")},
      {"a value that is a letter", SaveText("X", "Cellar", "1", "1", "y")},
      {"INFO", SaveText("X", "INFO", "0", "1", "0")},
      {"VARIABLES", SaveText("X", "variables", "0", "1", "0")},
      {"FIRSTDO", SaveText("X", "FIRSTDO", "0", "1", "0")},
      {"LASTDO", SaveText("X", "LastDo", "0", "1", "0")},
      {"EQUALWORDS", SaveText("X", "EQUALWORDS", "0", "1", "0")},
      {"FKEYS", SaveText("X", "FKEYS", "0", "1", "0")},
      {"cut in a name", good.substr(0, good.find("KEY_2") + 3)},
      {"cut behind a value", good.substr(0, good.size() - 2)},
      {"cut between CR and LF", good.substr(0, good.size() - 1)},
      {"cut behind the first value", good.substr(0, good.find("LAMP=0") + 6)},
      {"cut behind an equals sign", good.substr(0, good.rfind('=') + 1)},
  };
  for (const auto& c : cases) {
    e.places.PlacePos = Behind("[HALL]");
    e.variables.VarValue[0] = 1;
    e.variables.VarValue[1] = 0;
    e.variables.VarValue[2] = 1;
    e.places.GC[5].Len = 4;
    e.interpreter.Won = 1;
    e.reader.TextPos = 77;
    dir.Write("X.TSG", Xor(c.text, kClockKey));
    EXPECT_EQ(Run(&Saves::LoadGame, "load x"), "<loadbad> \n") << c.what;
    EXPECT_EQ(Beeps(), 1) << c.what;
    EXPECT_EQ(e.places.PlacePos, Behind("[HALL]")) << c.what;
    EXPECT_EQ(e.variables.VarValue[0], 1) << c.what;
    EXPECT_EQ(e.variables.VarValue[1], 0) << c.what;
    EXPECT_EQ(e.variables.VarValue[2], 1) << c.what;
    EXPECT_EQ(e.places.GC[5].Len, 4) << c.what;
    EXPECT_EQ(e.interpreter.Won, 1) << c.what;
    EXPECT_EQ(e.reader.TextPos, 77) << c.what;
  }
}

TEST_F(SavesTest, ASaveNameIsFoundInAnyCaseAndOnlyWhole) {
  dir.Write("F.TSG", Xor(SaveText("DOOR KEY", "HALL", "1", "1", "1"), kClockKey));
  for (const char* cmd : {"LOAD door", "LOAD door key!", "LOAD DOOR KEY "}) {
    EXPECT_EQ(Run(&Saves::LoadGame, cmd), "<loadmiss> \n") << cmd;
    EXPECT_EQ(Beeps(), 1);
  }
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD door KEY"), "<loaded> \n");
  // The text of a file too long to be a saved game is empty: it is never found.
  dir.Write("F.TSG", SaveText("DOOR KEY", "HALL", "1", "1", "1") + std::string(16368, ' '));
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD door KEY"), "<loadmiss> \n");
  dir.Write("F.TSG", SaveText("DOOR KEY", "HALL", "1", "1", "1") + std::string(16000, ' '));
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD door KEY"), "<loaded> \n");
}

TEST_F(SavesTest, DirListsEveryTsgFileAndMarksForeignOnes) {
  EXPECT_EQ(Run(&Saves::ListSaves, "DIR"), "<dirno> \n");
  EXPECT_EQ(Beeps(), 0);
  dir.Write("A.TSG", Xor(SaveText("FIRST ONE", "HALL", "1", "1", "1"), kClockKey));
  dir.Write("B.TSG", "a letter to grandma");
  dir.Write("C.TSG", SaveText("NAME \x7f\x80 END", "HALL", "1", "1", "1"));
  dir.Write("D.TSG", "SAVEgame\r\nname=" + std::string(100, 'W') + "\r\n");
  dir.Write("E.TSG", "");
  dir.Write("NOTES.TXT", SaveText("HIDDEN", "HALL", "1", "1", "1"));
  std::filesystem::create_directory(dir.path() + "/F.TSG");
  EXPECT_EQ(Run(&Saves::ListSaves, "DIR"),
            "<dir> \n  FIRST ONE\n! B.TSG\n  NAME \x7f\n  " + std::string(75, 'W') + "\n! E.TSG\n");
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(SavesTest, DelRemovesTheFileOfTheSaveName) {
  dir.Write("KEEP.TSG", SaveText("KEEP", "HALL", "1", "1", "1"));
  dir.Write("GONE.TSG", SaveText("GONE", "HALL", "1", "1", "1"));
  EXPECT_EQ(Run(&Saves::DeleteSave, "DEL gon"), "<delmiss> \n");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Run(&Saves::DeleteSave, "del Gone"), "<deleted> \n");
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"KEEP.TSG"});
}

TEST_F(SavesTest, QuickSaveRepeatsTheLastSaveOrLoad) {
  EXPECT_EQ(Run(&Saves::QuickSave, "QUICKSAVE"), "<qsmiss> \n");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_TRUE(Files().empty());

  // The name of a LOAD counts also when the LOAD found nothing.
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD later"), "<loadmiss> \n");
  e.variables.VarValue[1] = 1;
  EXPECT_EQ(Run(&Saves::QuickSave, "QUICKSAVE"), "<saved> \n");
  EXPECT_EQ(Files(), std::vector<std::string>{"LATER.TSG"});
  EXPECT_EQ(dir.Read("LATER.TSG"), Xor(SaveText("LATER", "HALL", "1", "1", "1"), kClockKey));

  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE two"), "<saved> \n");
  e.variables.VarValue[1] = 0;
  EXPECT_EQ(Run(&Saves::QuickSave, "QUICKSAVE"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"LATER.TSG", "TWO.TSG"}));
  EXPECT_EQ(dir.Read("TWO.TSG"), Xor(SaveText("TWO", "HALL", "1", "0", "1"), kClockKey));
}

// A game whose save text has `last_name` letters in its last variable's name: with a save name
// of one letter at HALL, 194 names of 80 letters and one of 37 make 16367 bytes.
std::string GameOfSaveLength(size_t last_name) {
  std::string game =
      "[INFO]\nSTARTPOSITION=HALL\nSAVEOK=(<saved>) SAVEBAD=(<savebad>)\n[VARIABLES]\n";
  for (int i = 0; i < 194; ++i) {
    std::string name = "V" + std::to_string(1000 + i);
    name.resize(80, 'X');
    game += name + "=0\n";
  }
  game += std::string(last_name, 'L') + "=1\n[HALL]\nM (hall)\n";
  return GameText(game);
}

TEST_F(SavesTest, ASaveTextThatDoesNotFitIsAFailedSaveAndKeepsTheOlderSave) {
  const std::string old = SaveText("X", "HALL", "1", "1", "1");
  const struct Case {
    size_t last_name;
    std::string out;
    std::vector<std::string> reports;
  } cases[] = {
      {37, "<saved> \n", {}},
      // A file that fills Str is never read back.
      {38, "<savebad> \n", {}},
      {39, "<savebad> \n", {"Too long string."}},
      {900, "<savebad> \n", {"Too long string."}},
  };
  for (const auto& c : cases) {
    OpenGameText(e, GameOfSaveLength(c.last_name));
    e.places.ResetGame();
    reports.messages.clear();
    ClearDirectory();
    dir.Write("X.TSG", old);
    EXPECT_EQ(Run(&Saves::SaveGame, "SAVE x"), c.out) << c.last_name;
    EXPECT_EQ(reports.messages, c.reports) << c.last_name;
    EXPECT_EQ(Files(), std::vector<std::string>{"X.TSG"}) << c.last_name;
    if (c.out == "<savebad> \n") {
      EXPECT_EQ(Beeps(), 1) << c.last_name;
      EXPECT_EQ(dir.Read("X.TSG"), old) << c.last_name;
    } else {
      EXPECT_EQ(dir.Read("X.TSG").size(), 16367u);
    }
  }
}

TEST_F(SavesTest, LoadTakesWhatTheEngineWritesAndAnEndOfFilePadding) {
  const struct Case {
    const char* what;
    std::string text;
    uint16_t lamp;  // the start values are 1, 0, 1
    uint16_t door;
    uint16_t key;
  } cases[] = {
      {"complete", SaveText("X", "Cellar", "0", "1", "0"), 0, 1, 0},
      {"a game that has since gained variables",
       "SAVEGAME\r\nName=X\r\nPlace=Cellar\r\nLAMP=0\r\nDOOR=1\r\n", 0, 1, 1},
      {"no variables at all", "SAVEGAME\r\nName=X\r\nPlace=Cellar\r\n", 1, 0, 1},
      {"a DOS end-of-file mark", SaveText("X", "Cellar", "0", "1", "0") + "\x1a", 0, 1, 0},
      {"blanks behind the last line", SaveText("X", "Cellar", "0", "1", "0") + "  \t", 0, 1, 0},
  };
  for (const auto& c : cases) {
    e.places.ResetGame();
    dir.Write("X.TSG", Xor(c.text, kClockKey));
    EXPECT_EQ(Run(&Saves::LoadGame, "load x"), "<loaded> \n") << c.what;
    EXPECT_EQ(e.places.PlacePos, Behind("[Cellar]")) << c.what;
    EXPECT_EQ(e.variables.VarValue[0], c.lamp) << c.what;
    EXPECT_EQ(e.variables.VarValue[1], c.door) << c.what;
    EXPECT_EQ(e.variables.VarValue[2], c.key) << c.what;
  }
}

TEST_F(SavesTest, TextBehindTheLastVariableIsSavedWithALineEndAndLoadsAgain) {
  const std::string game = GameText(
      "[INFO]\nSTARTPOSITION=HALL\nSAVEOK=(<saved>) LOADOK=(<loaded>) LOADBAD=(<loadbad>)\n"
      "[VARIABLES]\nLAMP=0\nDOOR=1 (the rest is mine)\n[HALL]\nM (hall)\n");
  OpenGameText(e, game);
  e.places.ResetGame();
  fake.front_end.shift_held = true;
  e.variables.VarValue[0] = 1;
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE x"), "");  // no SAVENENC= in this game
  EXPECT_EQ(dir.Read("X.TSG"),
            "SAVEGAME\r\nName=X\r\nPlace=HALL\r\nLAMP=1\r\nDOOR=1\r\n(therestismine)\r\n");
  e.places.ResetGame();
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD x"), "<loaded> \n");
  EXPECT_EQ(e.variables.VarValue[0], 1);

  // Saves of this game written before the text got its line end load too: every variable has
  // its value, so nothing was cut.
  dir.Write("X.TSG", "SAVEGAME\r\nName=X\r\nPlace=HALL\r\nLAMP=1\r\nDOOR=0\r\n(therestismine)");
  e.places.ResetGame();
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD x"), "<loaded> \n");
  EXPECT_EQ(e.variables.VarValue[0], 1);
  EXPECT_EQ(e.variables.VarValue[1], 0);
  // Cut inside the last value's line, with a value missing, it is refused.
  dir.Write("X.TSG", "SAVEGAME\r\nName=X\r\nPlace=HALL\r\nLAMP=1\r\nDO");
  e.places.ResetGame();
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD x"), "<loadbad> \n");
}

// Sets the time at which `name` was last written, `seconds` after a fixed moment.
void SetWritten(const TempDir& dir, const std::string& name, int seconds) {
  const timespec times[2] = {{1700000000 + seconds, 0}, {1700000000 + seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() + "/" + name).c_str(), times, 0), 0);
}

// A copy of a save made by hand (`cp GAME.TSG AAA.TSG`) holds the same save name. Nothing but the
// player's own SAVE and DEL removes a file: LOAD takes the newest, DIR lists the name once, DEL
// removes the newest, and the next newest then stands under the name.
TEST_F(SavesTest, OfSeveralFilesOfOneSaveNameTheNewestCountsAndNoneIsRemovedUnasked) {
  for (const bool newer_first : {false, true}) {
    ClearDirectory();
    dir.Write("AAA.TSG", Xor(SaveText("GAME", "Cellar", "0", "0", "0"), kClockKey));
    dir.Write("GAME.TSG", Xor(SaveText("GAME", "Big Hall", "1", "1", "1"), kClockKey));
    dir.Write("OTHER.TSG", SaveText("OTHER", "HALL", "1", "1", "1"));
    dir.Write("NOTES.TSG", "a letter");  // no saved game: DIR marks it
    SetWritten(dir, "AAA.TSG", newer_first ? 20 : 10);
    SetWritten(dir, "GAME.TSG", newer_first ? 10 : 20);
    SetWritten(dir, "OTHER.TSG", 0);
    const std::vector<std::string> all{"AAA.TSG", "GAME.TSG", "NOTES.TSG", "OTHER.TSG"};
    const std::string newer = newer_first ? "AAA.TSG" : "GAME.TSG";
    const std::string older = newer_first ? "GAME.TSG" : "AAA.TSG";
    const int32_t newer_place = newer_first ? Behind("[Cellar]") : Behind("[Big Hall]");
    const int32_t older_place = newer_first ? Behind("[Big Hall]") : Behind("[Cellar]");

    EXPECT_EQ(Run(&Saves::ListSaves, "DIR"), "<dir> \n  GAME\n! NOTES.TSG\n  OTHER\n");
    EXPECT_EQ(Run(&Saves::LoadGame, "LOAD game"), "<loaded> \n");
    EXPECT_EQ(e.places.PlacePos, newer_place) << newer;
    EXPECT_EQ(Files(), all);

    EXPECT_EQ(Run(&Saves::DeleteSave, "DEL game"), "<deleted> \n");
    EXPECT_FALSE(dir.Exists(newer));
    EXPECT_TRUE(dir.Exists(older));
    EXPECT_EQ(Run(&Saves::LoadGame, "LOAD game"), "<loaded> \n");
    EXPECT_EQ(e.places.PlacePos, older_place) << newer;
  }
}

TEST_F(SavesTest, SaveReplacesTheNewestFileOfItsNameAndLeavesTheOthers) {
  dir.Write("A.TSG", SaveText("A", "HALL", "1", "1", "1"));
  dir.Write("B.TSG", SaveText("A", "Cellar", "1", "1", "1"));
  dir.Write("C.TSG", SaveText("C", "HALL", "1", "1", "1"));
  SetWritten(dir, "A.TSG", 10);
  SetWritten(dir, "B.TSG", 20);
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE new"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"A.TSG", "B.TSG", "C.TSG", "NEW.TSG"}));
  // SAVE a: A.TSG is the name made from it, but B.TSG holds the newest save of the name; the new
  // save takes the first free name made from it and the newest file goes.
  e.places.PlacePos = Behind("[Cellar]");
  EXPECT_EQ(Run(&Saves::SaveGame, "SAVE a"), "<saved> \n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"A.TSG", "A______1.TSG", "C.TSG", "NEW.TSG"}));
  EXPECT_EQ(dir.Read("A.TSG"), SaveText("A", "HALL", "1", "1", "1"));
  EXPECT_EQ(Run(&Saves::LoadGame, "LOAD a"), "<loaded> \n");
  EXPECT_EQ(e.places.PlacePos, Behind("[Cellar]"));
}

TEST_F(SavesTest, AReadOnlySaveIsNeitherReplacedNorDeleted) {
  const std::string old = SaveText("GAME", "Cellar", "0", "0", "0");
  for (const char* file : {"GAME.TSG", "OWN.TSG"}) {
    ClearDirectory();
    dir.Write(file, old);
    ASSERT_EQ(chmod((dir.path() + "/" + file).c_str(), 0444), 0);
    EXPECT_EQ(Run(&Saves::SaveGame, "SAVE game"), "<savebad> \n") << file;
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Run(&Saves::DeleteSave, "DEL game"), "<delbad> \n") << file;
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(Files(), std::vector<std::string>{file});
    EXPECT_EQ(dir.Read(file), old);
    chmod((dir.path() + "/" + file).c_str(), 0644);
  }
}

}  // namespace
}  // namespace vellumor
