// UNDO and REDO in the play loop: what makes a step, what the commands say, and when the game's
// own pattern answers instead.
#include <gtest/gtest.h>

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

std::string Game(const std::string& info = "", const std::string& start_patterns = "") {
  return "[INFO]\n"
         "STARTPOSITION=Start\n"
         "EXIT=(bye)\n" +
         info +
         "[VARIABLES]\nLAMP=0\n"
         "[EQUALWORDS]\nUNDO=BACK;\n"
         "[Start]\n"
         "{ I (LAMP) M (lit start) E M (dark start) }\n" +
         start_patterns +
         "TAKE LAMP: { L LAMP = 1 M (taken) }\n"
         "N: G North\n"
         "JUMP: { M (You die.) D }\n"
         "PIT: G Pit\n"
         "[North]\nM (north)\nS: G Start\n"
         "[Pit]\n{ M (You fall.) D }\n"
         "[LASTDO]\n"
         ".: M (what)\n";
}

// Plays `keys` (a blank answers each pause) and returns everything printed.
std::string Play(const std::string& game, const std::string& keys) {
  TempDir dir;
  FakePc fake;
  Engine e{fake.pc};
  OpenGameText(e, GameText(game));
  e.places.ResetGame();
  fake.front_end.keys = keys + "exit\r";
  e.play.PlayGame();
  EXPECT_EQ(fake.front_end.keys, "");
  return fake.TakeOutput();
}

// Each of `texts` is printed, in this order, and nothing else of them in between.
::testing::AssertionResult Says(const std::string& out, const std::vector<std::string>& texts) {
  size_t from = 0;
  for (const std::string& text : texts) {
    const size_t at = out.find(text, from);
    if (at == std::string::npos) {
      return ::testing::AssertionFailure() << "missing \"" << text << "\" in:\n"
                                           << out.substr(from);
    }
    from = at + text.size();
  }
  return ::testing::AssertionSuccess();
}

TEST(Undo, TakesBackTheStepsThatChangedTheGame) {
  const struct {
    const char* keys;
    std::vector<std::string> said;
  } cases[] = {
      // A variable, and the description after it as after LOAD.
      {"take lamp\r undo\r ", {"lit start", "Undone: take lamp.\n.", "dark start"}},
      // A command that changes nothing is no step.
      {"take lamp\r look\r undo\r ", {"what", "lit start", "Undone: take lamp.", "dark start"}},
      {"take lamp\r n\r undo 2\r ",
       {"north", "Undone: 2 commands, back to before take lamp.", "dark start"}},
      // A number beyond the steps takes back all there are.
      {"n\r UNDO 9\r ", {"north", "Undone: n.", "dark start"}},
      // The death is taken back with its restart.
      {"take lamp\r jump\r \r undo\r ", {"You die.", "dark start", "Undone: jump.", "lit start"}},
      {"take lamp\r restart\r undo\r ", {"dark start", "Undone: restart.", "lit start"}},
      // A death in a place's description belongs to the command that led there, also where the
      // new start is the state before it.
      {"pit\r \r undo\r ", {"You fall.", "dark start", "Undone: pit.", "dark start"}},
      // LOAD is taken back; the file that SAVE wrote stays.
      {"save here\r  n\r load here\r  undo\r  load here\r ",
       {"north", "dark start", "Undone: load here.", "north", "dark start"}},
      {"undo\r ", {"There is nothing to undo.\n.", "dark start"}},
      // A synonym that gives UNDO is the built-in, as with the others.
      {"take lamp\r back\r ", {"Undone: take lamp.", "dark start"}},
      // Not the built-in: the catch-all answers.
      {"take lamp\r undo 0\r undo lamp\r ", {"what", "what"}},
      {"take lamp\r undo\r redo\r ", {"Undone: take lamp.", "Redone: take lamp.", "lit start"}},
      {"take lamp\r undo\r n\r redo\r ", {"north", "There is nothing to redo.", "north"}},
      {"take lamp\r n\r undo 2\r redo 2\r ", {"Redone: 2 commands, up to n.", "north"}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Says(Play(Game(), c.keys), c.said)) << c.keys;
  }
}

TEST(Undo, TheGamesOwnTextsAndPatternsComeFirst) {
  const std::string texts =
      "UNDOOK=(<undone>) UNDOMISS=(<none>) REDOOK=(<redone>) REDOMISS=(<no redo>)\n";
  EXPECT_TRUE(Says(Play(Game(texts), "undo\r take lamp\r undo\r redo\r redo\r "),
                   {"<none>", "<undone>", "<redone>", "<no redo>"}));
  // A pattern equal to the command answers it; a prefix pattern does not count.
  const std::string own = "UNDO: M (no going back)\nREDO.: M (prefix)\n";
  const std::string out = Play(Game("", own), "take lamp\r undo\r redo\r ");
  EXPECT_TRUE(Says(out, {"no going back", "lit start", "There is nothing to redo."}));
  EXPECT_EQ(out.find("prefix"), std::string::npos);
  EXPECT_EQ(out.find("Undone"), std::string::npos);
}

}  // namespace
}  // namespace vellumor
