#include <gtest/gtest.h>

#include <algorithm>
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
using testing::Report0;
using testing::TempDir;

// Every report as "LINE: MESSAGE (PLACE)", answered with Continue.
class LineReports : public ReportPolicy {
 public:
  void Report(Engine& e, const char* where, const char* what, uint16_t, ReportCause) override {
    lines.push_back(std::to_string(e.errors.GetTextLine()) + ": " + what + " (" + where + ")");
  }
  std::vector<std::string> lines;
};

const std::string kSound =
    "[INFO]\nNAME=(Sound)\nSTARTPOSITION=HALL\n[VARIABLES]\nA=0\nB=1\n"
    "[FIRSTDO]\nLOOK,L: { M (You look.) C }\n"
    "[HALL]\nM (A hall.\\0 \\?(B)(A lamp.))\n"
    "TAKE LAMP, GET LAMP.: I (A) M (x) E { L A = 1 M (Taken.) }\nNORTH: G YARD\n"
    "[YARD]\n{ I (B) M (A yard.) }\nWAIT: C\nsouth 2: Go hall;\n"
    "[LASTDO]\nJUMP: M (Wheee.)\n[EQUALWORDS]\nGET=TAKE ? !\n[FKEYS]\nF1=(look)\n";

struct SyntaxCheckTest : ::testing::Test {
  FakePc fake;
  TempDir dir;
};

TEST_F(SyntaxCheckTest, ASoundGameGivesNoReportAndABarOfExactlyColumnsDots) {
  for (const uint16_t columns : std::initializer_list<uint16_t>{80, 40}) {
    LineReports reports;
    Engine e{fake.pc, &reports};
    OpenGameText(e, GameText(kSound));
    e.services.Columns = columns;
    e.places.ResetGame();
    const int32_t place = e.places.PlacePos;
    fake.TakeOutput();
    e.syntax.CheckSyntax();
    EXPECT_EQ(fake.TakeOutput(), std::string(columns, '.'));
    EXPECT_TRUE(reports.lines.empty()) << reports.lines[0];
    EXPECT_EQ(e.interpreter.CheckingSyntax, 0);
    EXPECT_EQ(e.interpreter.ElseWarn, 0);
    EXPECT_EQ(e.reader.TextPos, static_cast<int32_t>(e.reader.TextLength));
    // Every script was passed over: nothing of the game changed, the places named are cached.
    EXPECT_EQ(e.places.PlacePos, place);
    EXPECT_EQ(e.variables.VarValue[0], 0);
    EXPECT_EQ(e.interpreter.GoOn, 0);
    EXPECT_EQ(e.interpreter.MessageShown, 0);
    EXPECT_EQ(e.places.GC[0].Len, 6);  // "[HALL]" of the last G command
  }
}

TEST_F(SyntaxCheckTest, TheReportsOfAGameWithFaults) {
  const std::string game =
      "[INFO]\n"                                                   // 2
      "STARTPOSITION=HALL\n"                                       // 3
      "[VARIABLES]\n"                                              // 4
      "A=0 B=0\n"                                                  // 5
      "[HALL]\n"                                                   // 6
      "M (A hall.)\n"                                              // 7
      "TAKE LAMP?: M (Taken.)\n"                                   // 8
      "OPEN: I (A) M (x)\n"                                        // 9
      "PUSH: { I (A) M (x) }\n"                                    // 10
      "PULL: I (A) I (B) M (x) E M (y)\n"                          // 11
      "NORTH: G NOWHERE\n"                                         // 12
      "SET: L NOPE = 1\n"                                          // 13
      "KICK: X;\n"                                                 // 14
      "[YARD]\n"                                                   // 15
      "I (A) M (x)\n"                                              // 16
      "LOOK: { M (\\?(A)(hidden \\Q)) M (\\?(!A)(shown \\Q)) }\n"  // 17
      "[EMPTY]\n"                                                  // 18
      "[LASTDO]\n"                                                 // 19
      "DUCK: I (A) I (B) M (x)\n"                                  // 20
      "JUMP: M (Wheee.)\n";                                        // 21
  LineReports reports;
  Engine e{fake.pc, &reports};
  OpenGameText(e, GameText(game));
  e.places.ResetGame();
  e.syntax.CheckSyntax();
  const std::vector<std::string> expected = {
      "8: Bad syntax. (void CheckSyntax())",
      "9: WARNING: Missing else. (void IfWarn())",
      "11: WARNING: Missing else. (void IfWarn())",
      "12: Position not found. (void GoTo())",
      "13: Variable not found. (byte GetVarPos())",
      "14: Bad command. (void CommandInterpreter())",
      "17: Bad control character. (void ReadText())",
      // A place without a description script: the next header is read as its script, and the
      // rest of it as a pattern.
      "19: Unexpected end of part. (void CommandInterpreter())",
      "19: Bad command. (void CommandInterpreter())",
      "19: Bad syntax. (void CheckSyntax())",
      // Down a chain of first commands without else words, every I command is warned about.
      "20: WARNING: Missing else. (void IfWarn())",
      "20: WARNING: Missing else. (void IfWarn())",
  };
  EXPECT_EQ(reports.lines, expected);
  EXPECT_EQ(e.interpreter.CheckingSyntax, 0);
}

TEST_F(SyntaxCheckTest, PatternCharacters) {
  LineReports reports;
  Engine e{fake.pc, &reports};
  // Small letters, digits, commas, periods and blanks pass; every other character is reported,
  // an accented letter too. A line without a colon runs on into the next one.
  OpenGameText(e, GameText("[INFO]\n[HALL]\nM (h)\nwalk 2, go.: C\nA?B\x82 \nC-D: C\nEND"));
  e.syntax.CheckSyntax();
  const std::vector<std::string> expected = {
      "6: Bad syntax. (void CheckSyntax())", "6: Bad syntax. (void CheckSyntax())",
      "7: Bad syntax. (void CheckSyntax())", "8: Unexpected end of file. (void CheckSyntax())"};
  EXPECT_EQ(reports.lines, expected);
  EXPECT_EQ(e.interpreter.CheckingSyntax, 0);
}

TEST_F(SyntaxCheckTest, AfterAReportTheBarStartsAgainOnTheNextLine) {
  Engine e{fake.pc};
  const std::string plain = GameText("[INFO]\n[HALL]\nM (h)\nLOOK?: C\n" + std::string(300, 'X'));
  OpenGameText(e, plain);
  fake.front_end.keys = "cc";
  e.syntax.CheckSyntax();
  const int before = static_cast<int>(80 * (plain.find('?') + 1) / plain.size());
  EXPECT_EQ(fake.TakeOutput(),
            std::string(before, '.') + Report0("void CheckSyntax()", "Bad syntax.", 5) +
                std::string(80, '.') + Report0("void CheckSyntax()", "Unexpected end of file.", 6) +
                std::string(80, '.'));
}

// Shift is asked before the first header search and at the end of every section, after each
// header search, before each description script (a place's only), before each character of a
// pattern line and before and after each pattern script, and before the end. `asks` is the ask
// at which Shift is first held; the check stops there with TextPos on `rest`.
TEST_F(SyntaxCheckTest, ShiftIsAskedAtEveryPointOfTheWalk) {
  const std::string plain = GameText("[INFO]\n[FIRSTDO]\nA: C\n[HALL]\nM (h)\n");  // 52 bytes
  struct Case {
    int asks;
    const char* rest;
    int dots;
  } cases[] = {
      {1, "TEXTFI", 0},   {2, "\n[FIRS", 0},   {3, "\n[FIRS", 35},  {4, "\nA: C\n", 35},
      {5, "A: C\n[", 50}, {6, ": C\n[H", 53},  {7, " C\n[HA", 55},  {8, "[HALL]", 55},
      {9, "[HALL]", 60},  {10, "\nM (h)", 60}, {11, "\nM (h)", 69}, {12, "", 69},
      {13, "", 69},       {14, "", 69},        {15, "", 80},  // 14 asks in all: no stop
  };
  for (const Case& c : cases) {
    Engine e{fake.pc};
    OpenGameText(e, plain);
    fake.front_end.shift_held = false;
    fake.front_end.shift_after_calls = c.asks;
    e.syntax.CheckSyntax();
    const size_t at = static_cast<size_t>(e.reader.TextPos);
    EXPECT_EQ(at < plain.size() ? plain.substr(at, 6) : "", c.rest) << c.asks;
    EXPECT_EQ(fake.TakeOutput(), std::string(c.dots, '.') + (c.dots > 0 && c.dots < 80 ? "\n" : ""))
        << c.asks;
    EXPECT_EQ(e.interpreter.CheckingSyntax, 0) << c.asks;
  }
}

TEST_F(SyntaxCheckTest, ShowProgress) {
  Engine e{fake.pc};
  OpenGameText(e, GameText(std::string(983, 'x')));  // 1000 bytes
  struct Case {
    int32_t text_pos;
    int32_t dots_before;
    int32_t dots_after;
    uint32_t length = 1000;
  } cases[] = {{0, 0, 0},
               {12, 0, 0},
               {13, 0, 1},
               {500, 3, 40},
               {500, 45, 45},
               {5000, 0, 80},
               {-20, 0, 0},
               {1000, 80, 80},
               // Columns times the position is past 32 bits here; the share stays true.
               {50000000, 0, 40, 100000000}};
  for (const Case& c : cases) {
    e.reader.TextLength = c.length;
    e.reader.TextPos = c.text_pos;
    e.syntax.ProgressDots = c.dots_before;
    e.syntax.ShowProgress();
    EXPECT_EQ(e.syntax.ProgressDots, c.dots_after) << c.text_pos;
    EXPECT_EQ(fake.TakeOutput(), std::string(c.dots_after - c.dots_before, '.')) << c.text_pos;
  }
}

TEST_F(SyntaxCheckTest, ShowProgressFollowsEveryPositionOfAWalk) {
  Engine e{fake.pc};
  OpenGameText(e, GameText(std::string(983, 'x')));
  const auto expect_share = [&](int32_t pos, int32_t length, int32_t columns) {
    const int64_t share = static_cast<int64_t>(columns) * std::min(pos, length) / length;
    EXPECT_EQ(e.syntax.ProgressDots, std::max<int64_t>(share, 0)) << pos << " of " << length;
  };
  // Forwards and backwards, with the length, the width and the dots changing on the way.
  e.syntax.ProgressDots = 0;
  for (int32_t pos = -5; pos <= 1010; ++pos) {
    if (pos == 400) e.reader.TextLength = 700;
    if (pos == 800) {
      e.services.Columns = 40;
      e.syntax.ProgressDots = 0;  // as an error report starts the bar again
    }
    e.reader.TextPos = pos;
    e.syntax.ShowProgress();
    expect_share(pos, static_cast<int32_t>(e.reader.TextLength), e.services.Columns);
  }
  for (int32_t pos = 1010; pos >= 0; pos -= 7) {
    e.reader.TextPos = pos;
    e.syntax.ShowProgress();
    EXPECT_EQ(e.syntax.ProgressDots, 40) << "the bar never goes back";
  }
}

}  // namespace
}  // namespace vellumor
