#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"

namespace vellumor {
namespace {

using testing::FakePc;
using testing::RecordedReports;
using testing::TempDir;
using testing::UseGameText;

const std::string kName31(31, 'N');
const std::string kName32(32, 'M');

// T is the first entry, right behind the header: a name ended by a blank must still find it.
const std::string kVariables =
    "TEXTFILE00000000\r\n[VARIABLES]\r\nT=1\r\nF=0\r\nopen=1\r\nKEY=0\r\n" +
    std::string("AB=1\r\nB=0\r\nDUP=1 DUP=0\r\nSP =1\r\n") + kName31 + "=1\r\n" + kName32 +
    "=1\r\n";

// One engine on a game text whose [VARIABLES] section is read, and `body` behind a place header.
struct Game {
  explicit Game(const std::string& variables, const std::string& body) {
    const std::string head = variables + "[X]\r\n";
    UseGameText(e, head + body);
    e.layout.VariablesPos = static_cast<int32_t>(variables.find("[VARIABLES]") + 11);
    e.variables.ResetVariables();
    reports.messages.clear();
    e.reader.SetTextPos(static_cast<int32_t>(head.size()));
  }

  TempDir dir;
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
};

using Reports = std::vector<std::string>;

TEST(Variables, ResetNumbersEntriesInOrderWithTheirPositions) {
  Game g("TEXTFILE00000000\n[VARIABLES]\nOPEN=1\nKEY=0\n", "");
  EXPECT_EQ(g.e.variables.VarCount, 2);
  EXPECT_EQ(g.e.variables.VarValue[0], 1);
  EXPECT_EQ(g.e.variables.VarValue[1], 0);
  // Just behind the value digit.
  EXPECT_EQ(g.e.variables.VarPos[0], 35);
  EXPECT_EQ(g.e.variables.VarPos[1], 41);
}

TEST(Variables, ResetReportsABadValueAndStoresZero) {
  Game g("TEXTFILE00000000\n[VARIABLES]\nA=1 B= 1 C=x\n", "(B)");
  g.e.variables.ResetVariables();
  EXPECT_EQ(g.reports.messages, (Reports{"Bad value.", "Bad value."}));
  EXPECT_EQ(g.reports.places[0], "void ResetGame()");
  EXPECT_EQ(g.e.variables.VarCount, 3);
  EXPECT_EQ(g.e.variables.VarValue[1], 0);
  EXPECT_EQ(g.e.variables.VarValue[2], 0);
  // The character read as B's value stands directly behind its "=", so B is found, with 0.
  g.reports.messages.clear();
  g.e.reader.SetTextPos(static_cast<int32_t>(g.e.reader.TextLength - 2));
  EXPECT_EQ(g.e.variables.GetVarPos(), 1);
  EXPECT_EQ(g.reports.messages, Reports{});
}

TEST(Variables, The251stVariableIsTooManyAndCountingStartsAgain) {
  std::string section = "TEXTFILE00000000\n[VARIABLES]\n";
  for (int i = 0; i < 251; ++i) section += "V" + std::to_string(i) + "=1\n";
  section += "LAST=0\n";
  Game g(section, "");
  g.e.variables.ResetVariables();
  EXPECT_EQ(g.reports.messages, (Reports{"Too many variables"}));
  EXPECT_EQ(g.e.variables.VarCount, 1);
  EXPECT_EQ(g.e.variables.VarValue[0], 0);
  EXPECT_EQ(g.e.variables.VarValue[250], 1);
}

TEST(Variables, ConditionsAndLookups) {
  const std::string kNotFound = "Variable not found.";
  const std::string kBadOperator = "Bad operator.";
  struct Case {
    std::string condition;
    int value;
    Reports reports;
  } cases[] = {
      {"(T)", 1, {}},
      {"(F)", 0, {}},
      {"( T )", 1, {}},  // the first entry, for a name ended by a blank
      {"(!T)", 0, {}},
      {"( !F )", 1, {}},
      {"(OPEN)", 1, {}},  // declared in small letters
      {"(Key)", 0, {}},
      {"(T || F && F)", 0, {}},  // strictly left to right: (T or F) and F
      {"(F && F || T)", 1, {}},
      {"(F&&T||\r\nT)", 1, {}},
      {"(T | | F)", 1, {}},             // the two characters of an operator may stand apart
      {"(T &| F)", 0, {kBadOperator}},  // acts as "and"
      {"(F |& T)", 1, {kBadOperator}},  // acts as "or"
      {"(F xy T)", 1, {kBadOperator, kBadOperator}},
      {"(B)", 0, {}},  // a tail of AB finds its own entry
      {"(AB && B)", 0, {}},
      {"(DUP)", 1, {}},          // the first of two entries
      {"(SP)", 0, {kNotFound}},  // a blank before its "=": declared, never found
      {"(" + kName31 + ")", 1, {}},
      {"(" + kName32 + ")", 0, {kNotFound}},
      {"(NOPE)", 0, {kNotFound}},  // reads as 0
      {"(!NOPE)", 1, {kNotFound}},
      {"<T)", 1, {"Syntax error."}},  // the character in place of "(" is dropped
      // A byte 26 inside the text is no end: here it is an operator of two equal characters.
      {std::string("(F \x1a\x1a T)"), 1, {kBadOperator}},
  };
  for (const Case& c : cases) {
    Game g(kVariables, c.condition + "#");
    EXPECT_EQ(g.e.variables.Evaluate(), c.value) << c.condition;
    EXPECT_EQ(g.reports.messages, c.reports) << c.condition;
    EXPECT_EQ(g.e.reader.GetChar(), '#') << c.condition;
  }
}

TEST(Variables, ABlankAfterNotLooksUpAnEmptyName) {
  Game g("TEXTFILE00000000\n[VARIABLES]\nT=1\n", "(! T)");
  g.e.variables.Evaluate();
  ASSERT_FALSE(g.reports.messages.empty());
  EXPECT_EQ(g.reports.messages[0], "Variable not found.");
  EXPECT_EQ(g.reports.places[0], "byte GetVarPos()");
}

TEST(Variables, AConditionEndsAtTheEndOfTheText) {
  Game g("TEXTFILE00000000\n[VARIABLES]\nT=1\n", "(T && ");
  EXPECT_EQ(g.e.variables.Evaluate(), 0);
  EXPECT_EQ(g.reports.messages, (Reports{"Variable not found."}));
}

TEST(Variables, GetVarPosLeavesTheEndingCharacterToBeRead) {
  Game g(kVariables, "key)");
  EXPECT_EQ(g.e.variables.GetVarPos(), 3);
  EXPECT_EQ(g.e.reader.GetChar(), ')');
}

TEST(Variables, Let) {
  struct Case {
    std::string operands;
    bool dry_run;
    int t;  // T afterwards (T=1 before)
    int f;  // F afterwards (F=0 before)
    Reports reports;
    char next;  // the character read after the command
  } cases[] = {
      {"T = F#", false, 0, 0, {}, '#'},
      {"F=T#", false, 1, 1, {}, '#'},
      {"F = 1#", false, 1, 1, {}, '#'},
      {"T=0#", false, 0, 0, {}, '#'},
      {"F = 1X", false, 1, 1, {}, 'X'},  // a source beginning with a digit is a value
      {"F = 1#", true, 1, 0, {}, '#'},   // a dry run changes nothing
      {"F = NOPE#", true, 1, 0, {"Variable not found."}, '#'},
      {"T = NOPE#", false, 0, 0, {"Variable not found."}, '#'},
      {"NOPE = 1#", false, 1, 0, {"Variable not found."}, '#'},
      {"F : 1#", false, 1, 1, {"Bad syntax."}, '#'},
  };
  for (const Case& c : cases) {
    Game g(kVariables, c.operands);
    const auto before = g.e.variables.VarValue;
    g.e.interpreter.DryRun = c.dry_run;
    g.e.variables.Let();
    EXPECT_EQ(g.e.variables.VarValue[0], c.t) << c.operands;
    EXPECT_EQ(g.e.variables.VarValue[1], c.f) << c.operands;
    for (size_t i = 2; i < before.size(); ++i) EXPECT_EQ(g.e.variables.VarValue[i], before[i]);
    EXPECT_EQ(g.reports.messages, c.reports) << c.operands;
    EXPECT_EQ(g.e.reader.GetNonBlank(), c.next) << c.operands;
  }
}

TEST(Variables, ValueOfTheMissingIndexIsZero) {
  FakePc fake;
  Engine e{fake.pc};
  e.variables.VarValue.fill(1);
  EXPECT_EQ(e.variables.ValueOf(255), 0);
  EXPECT_EQ(e.variables.ValueOf(0), 1);
}

}  // namespace
}  // namespace vellumor
