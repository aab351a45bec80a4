/*
 * Takes snapshots of a running game, changes the engine, and checks that restoring, comparing and
 * decoding them give the right parts back. A snapshot holds the place, the variables, the last
 * save command and the input history. The fixture opens a small game with nine variables and
 * resets it; Wander then moves it away from the start, so a part that Restore left out would show.
 * The last two tests fill the undo list with empty snapshots to check its limits on count and
 * size.
 */
#include <gtest/gtest.h>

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
    "STARTPOSITION=HALL\n"
    "[VARIABLES]\n"
    "LAMP=1 DOOR=0 KEY=0 A1=0 A2=0 A3=0 A4=0 A5=0 A6=1\n"
    "[HALL]\nM (hall)\n"
    "[Cellar]\nM (cellar)\n";

// The end mark goes behind the text and is counted in CmdLength: "SAVE my game" has 12 characters
// and gives 13, the LastSaveLength expected after a restore.
void SetCmd(Engine& e, const std::string& cmd) {
  std::copy(cmd.begin(), cmd.end(), e.matcher.Cmd.begin());
  e.matcher.Cmd[cmd.size()] = kEndOfText;
  e.matcher.CmdLength = static_cast<uint16_t>(cmd.size() + 1);
}

// The line is padded with blanks first, so nothing of a longer earlier text remains. The copy does
// not check the length: text must fit in one history line.
void SetHistoryLine(Engine& e, int index, const std::string& text) {
  auto& line = e.editor.History[index];
  line.fill(' ');
  std::memcpy(line.data(), text.data(), text.size());
}

struct GameStateTest : ::testing::Test {
  TempDir dir;
  FakePc fake;
  Engine e{fake.pc};

  void SetUp() override {
    OpenGameText(e, GameText(kGame));
    e.places.ResetGame();
    // Drops what opening the game printed, so that a later check for empty output sees just what
    // the test itself caused.
    fake.TakeOutput();
  }
  // Something in the place cache that the start does not put there.
  void CacheCellar() {
    e.strings.ClearStr();
    for (char c : std::string("[CELLAR]")) e.strings.AddToStr(static_cast<uint8_t>(c));
    e.places.AddToGC(Cellar());
  }
  int32_t Cellar() {
    // The search starts from the beginning of the text, wherever the reader stood. Calling this
    // therefore moves the reader.
    e.reader.TextPos = 0;
    return e.layout.FindSection("[CELLAR]");
  }
  // A state unlike the start in every part.
  void Wander() {
    e.places.PlacePos = Cellar();
    // The indexes follow the [VARIABLES] line: LAMP goes from 1 to 0, KEY from 0 to 1, and A6, the
    // ninth, from 1 to 0.
    e.variables.VarValue[0] = 0;
    e.variables.VarValue[2] = 1;
    e.variables.VarValue[8] = 0;
    SetCmd(e, "SAVE my game");
    e.saves.LastSaveCmd = e.matcher.Cmd;
    e.saves.LastSaveLength = e.matcher.CmdLength;
    SetHistoryLine(e, 14, "take lamp");
    // A line filled to its last character, with no padding at its end, beside the short one above.
    SetHistoryLine(e, 15, std::string(Editor::kLineLength, 'x'));
  }
};

TEST_F(GameStateTest, RestoreGivesBackEveryPartThatWasTaken) {
  Wander();
  const auto place = e.places.PlacePos;
  const auto values = e.variables.VarValue;
  const auto quick = e.saves.LastSaveCmd;
  const auto history = e.editor.History;
  const GameState state = GameState::Take(e);

  e.places.ResetGame();
  e.saves.LastSaveLength = 0;
  e.editor.ClearHistory();
  SetHistoryLine(e, 3, "other");
  e.interpreter.Dead = 1;
  state.Restore(e);

  EXPECT_EQ(e.places.PlacePos, place);
  EXPECT_EQ(e.variables.VarValue, values);
  EXPECT_EQ(e.saves.LastSaveLength, 13);
  // Just the 13 bytes that LastSaveLength covers are compared; what lies behind them is not part
  // of the command.
  EXPECT_EQ(0, std::memcmp(e.saves.LastSaveCmd.data(), quick.data(), 13));
  EXPECT_EQ(e.editor.History, history);
  EXPECT_EQ(e.interpreter.Dead, 0);
  EXPECT_EQ(fake.TakeOutput(), "");
  // A few hundred bytes, not the 4 KB of the history's padding.
  EXPECT_LT(state.Bytes().size(), 320u);
}

// LOAD serves as the model here: the same values are brought back once from a saved game and once
// from a snapshot, and place, variables and place cache must agree. The cellar is put in the cache
// before each of the two, so both have to deal with an entry that the start does not have.
TEST_F(GameStateTest, RestoreEndsWhereLoadOfTheSameValuesEnds) {
  Wander();
  const GameState state = GameState::Take(e);
  SetCmd(e, "SAVE same");
  e.saves.SaveGame();
  CacheCellar();

  SetCmd(e, "LOAD same");
  e.saves.LoadGame();
  const auto loaded_place = e.places.PlacePos;
  const auto loaded_values = e.variables.VarValue;
  std::vector<std::string> loaded_cache;
  for (const auto& entry : e.places.GC) {
    loaded_cache.emplace_back(entry.Name.begin(), entry.Name.begin() + entry.Len);
  }

  CacheCellar();
  state.Restore(e);
  EXPECT_EQ(e.places.PlacePos, loaded_place);
  EXPECT_EQ(e.variables.VarValue, loaded_values);
  std::vector<std::string> cache;
  for (const auto& entry : e.places.GC)
    cache.emplace_back(entry.Name.begin(), entry.Name.begin() + entry.Len);
  EXPECT_EQ(cache, loaded_cache);
  EXPECT_EQ(cache[0], "[HALL]");
}

TEST_F(GameStateTest, TheHistoryOfTheStateBeforeIsTheSameAsReadingTheLines) {
  SetHistoryLine(e, 15, "look");
  const GameState before = GameState::Take(e);
  Wander();
  SetHistoryLine(e, 14, "");
  e.editor.History[14].fill(0);
  SetHistoryLine(e, 15, "look");
  // Another place, other values and another QUICKSAVE name; the lines as they were.
  const GameState read = GameState::Take(e);
  EXPECT_EQ(GameState::Take(e, GameState(), &before).Bytes(), read.Bytes());
  EXPECT_FALSE(read.SamePlay(before));
}

TEST_F(GameStateTest, SamePlayLooksAtThePlaceAndTheVariablesOnly) {
  const GameState start = GameState::Take(e);
  SetHistoryLine(e, 15, "look");
  EXPECT_TRUE(start.SamePlay(GameState::Take(e)));
  e.variables.VarValue[8] = 0;
  EXPECT_FALSE(start.SamePlay(GameState::Take(e)));
  // Puts A6 back to its starting value, so that the place alone makes the next comparison fail.
  e.variables.VarValue[8] = 1;
  e.places.PlacePos = Cellar();
  EXPECT_FALSE(start.SamePlay(GameState::Take(e)));
}

TEST_F(GameStateTest, DecodeTakesBackItsOwnBytesAndRefusesDamagedOnes) {
  Wander();
  const std::vector<uint8_t> good = GameState::Take(e).Bytes();
  GameState state;
  ASSERT_TRUE(GameState::Decode(e, good.data(), good.size(), state));
  EXPECT_EQ(state.Bytes(), good);
  EXPECT_EQ(state.Place(), Cellar());

  const auto with_place = [&](int32_t place) {
    std::vector<uint8_t> bytes = good;
    // The place is stored in the first four bytes, lowest byte first. The count of variables
    // follows at index 4, and their values, one bit each, from index 5.
    for (int i = 0; i < 4; ++i)
      bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(place) >> (8 * i));
    return bytes;
  };
  std::vector<uint8_t> more_variables = good;
  more_variables[4] = 10;
  std::vector<uint8_t> stray_bit = good;
  stray_bit[6] = 0x80;  // beyond the ninth variable
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"a byte too many",
       [&] {
         auto bytes = good;
         bytes.push_back(0);
         return bytes;
       }()},
      {"no place's header before it", with_place(Cellar() + 1)},
      {"the [VARIABLES] section", with_place(e.layout.VariablesPos)},
      {"beyond the text", with_place(100000)},
      {"another count of variables", more_variables},
      {"a value beyond the variables", stray_bit},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(GameState::Decode(e, c.bytes.data(), c.bytes.size(), state)) << c.what;
  }
}

// Of steps 0 to 1004 the oldest five are dropped, so "step 5" comes first. Two undos leave 998
// steps and make "step 1003" the next redo; one redo brings the count to 999. The new step makes
// it 1000 again and discards "step 1004", which was still waiting to be redone.
TEST(UndoSteps, KeepsTheNewestThousandAndForgetsRedoOnANewStep) {
  UndoSteps steps;
  for (int i = 0; i < 1005; ++i) steps.Keep(GameState(), "step " + std::to_string(i));
  EXPECT_EQ(steps.UndoCount(), 1000u);
  EXPECT_EQ(steps.UndoList().front().command, "step 5");
  steps.Undo(GameState());
  steps.Undo(GameState());
  EXPECT_EQ(steps.RedoCount(), 2u);
  EXPECT_EQ(steps.NextRedoCommand(), "step 1003");
  steps.Redo(GameState());
  EXPECT_EQ(steps.NextUndoCommand(), "step 1003");
  steps.Keep(GameState(), "new");
  EXPECT_FALSE(steps.CanRedo());
  EXPECT_EQ(steps.UndoCount(), 1000u);
}

TEST(UndoSteps, KeepsNoMoreThanFourMegabytes) {
  UndoSteps steps;
  const std::string big(16 * 1024, 'x');
  // 400 commands of 16 KiB come to 6.25 MiB, well over the limit, so old steps must go. The lower
  // bound checks that no more are dropped than needed, give or take about two steps.
  for (int i = 0; i < 400; ++i) steps.Keep(GameState(), big);
  EXPECT_LE(steps.Footprint(), UndoSteps::kMostBytes);
  EXPECT_GT(steps.Footprint(), UndoSteps::kMostBytes - 2 * big.size() - 1024);
  EXPECT_LT(steps.UndoCount(), 400u);
}

}  // namespace
}  // namespace vellumor
