#include <gtest/gtest.h>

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
using testing::Report0;
using testing::TempDir;

constexpr const char* kCi = "void CommandInterpreter()";

// The script stands on line 11, behind the header of [ROOM].
const std::string kBefore =
    "[INFO]\nSTARTPOSITION=ROOM\n[VARIABLES]\nA=0\nB=0\nC=0\n[OTHER]\nM (o)\n[ROOM]\n";
const std::string kAfter = "\n[END]\n";

enum class Mode { kRun, kDry, kDryChecking };

// Flags are written as four digits: GoOn, Dead, Won, MessageShown; variables as A, B, C.
struct Case {
  const char* script;
  const char* vars_before = "000";
  const char* flags_before = "0000";
  Mode mode = Mode::kRun;
  bool at_end = false;  // the script ends the file
  const char* keys = "";
  std::string output = "";
  const char* flags_after = "0000";
  const char* vars_after = nullptr;  // as before
  const char* place = nullptr;       // the section PlacePos must stand behind; unchanged if null
  const char* next = "[END]";        // what TextPos stands on afterwards
};

struct Result {
  std::string output, flags, vars, next;
  int32_t place_pos = 0;
};

Result RunScript(const Case& c, int32_t* place_expected) {
  FakePc fake;
  Engine e{fake.pc};
  TempDir dir;
  const std::string plain = GameText(kBefore + c.script + (c.at_end ? "" : kAfter));
  OpenGameText(e, plain);
  e.variables.ResetVariables();
  for (int i = 0; i < 3; ++i)
    e.variables.VarValue[i] = static_cast<uint16_t>(c.vars_before[i] - '0');
  Interpreter& in = e.interpreter;
  in.GoOn = static_cast<uint16_t>(c.flags_before[0] - '0');
  in.Dead = static_cast<uint16_t>(c.flags_before[1] - '0');
  in.Won = static_cast<uint16_t>(c.flags_before[2] - '0');
  in.MessageShown = static_cast<uint16_t>(c.flags_before[3] - '0');
  in.CheckingSyntax = c.mode == Mode::kDryChecking;
  e.places.PlacePos = 7;
  *place_expected = c.place ? static_cast<int32_t>(plain.find(std::string("[") + c.place + "]") +
                                                   std::string(c.place).size() + 2)
                            : 7;
  e.reader.TextPos = static_cast<int32_t>(plain.find("[ROOM]\n") + 7);
  e.reader.LastChar = ' ';
  // Every report is answered with Continue.
  std::string keys = c.keys;
  for (size_t at = c.output.find("Abort, Continue?"); at != std::string::npos;
       at = c.output.find("Abort, Continue?", at + 1)) {
    keys += 'c';
  }
  fake.front_end.keys = keys;
  if (c.mode == Mode::kRun) {
    in.CommandInterpreter();
  } else {
    in.RunDry();
  }
  EXPECT_EQ(in.DryRun, 0);
  Result r;
  r.output = fake.TakeOutput();
  r.flags = {static_cast<char>('0' + in.GoOn), static_cast<char>('0' + in.Dead),
             static_cast<char>('0' + in.Won), static_cast<char>('0' + in.MessageShown)};
  for (int i = 0; i < 3; ++i) r.vars += static_cast<char>('0' + e.variables.VarValue[i]);
  const size_t at = static_cast<size_t>(e.reader.TextPos);
  r.next = at < plain.size() ? plain.substr(at, 5) : "";
  r.place_pos = e.places.PlacePos;
  EXPECT_TRUE(fake.front_end.keys.empty()) << "keys left over";
  return r;
}

TEST(Interpreter, Scripts) {
  const Case cases[] = {
      {.script = "M (a)", .output = "a \n", .flags_after = "0001"},
      {.script = "MESSAGE (Hello)", .output = "Hello \n", .flags_after = "0001"},
      {.script = "M(Hello)", .output = "Hello \n", .flags_after = "0001"},
      {.script = "mx (Hello)", .output = "Hello \n", .flags_after = "0001"},
      // GoOn is set after a block only when C is its last command.
      {.script = "{ M (a) C }", .output = "a \n", .flags_after = "1001"},
      {.script = "{ C M (a) }", .output = "a \n", .flags_after = "0001"},
      {.script = "{M (a);;; M (b)}", .output = "a \nb \n", .flags_after = "0001"},
      {.script = "M (a); ;\n; M (b)", .output = "a \n", .flags_after = "0001", .next = "M (b)"},
      {.script = ";;", .next = "[END]"},
      {.script = "C", .flags_after = "1000"},
      {.script = "DIE", .flags_after = "0100"},
      {.script = "Win", .flags_after = "0010"},
      {.script = "{ M (a) P }", .keys = "k", .output = "a \n.\bk\b \b", .flags_after = "0000"},
      {.script = "L A = 1", .vars_after = "100"},
      {.script = "let b=a", .vars_before = "100", .vars_after = "110"},
      {.script = "L C = B", .vars_before = "001", .vars_after = "000"},
      // The else branch is passed over by RunDry, which puts GoOn back.
      {.script = "I (A) C E M (x)", .vars_before = "100", .flags_after = "1000"},
      {.script = "I (A) C E M (x)", .output = "x \n", .flags_after = "0001"},
      {.script = "IF (A) { M (a) } ELSE { M (b) }", .output = "b \n", .flags_after = "0001"},
      {.script = "if (!A) M (a) e M (b)", .output = "a \n", .flags_after = "0001"},
      {.script = "I (A && B) M (a)", .vars_before = "110", .output = "a \n", .flags_after = "0001"},
      {.script = "I (A) M (a)"},
      // Without an else word of its own, an I command takes a next pattern line that begins
      // with E: its first word is the else word, and what follows is its second command.
      {.script = "I (A) M (a)\nEAT FOOD: M (b)",
       .output = Report0(kCi, "Bad command.", 12),
       .next = ": M ("},
      {.script = "G OTHER", .place = "OTHER"},
      {.script = "Go other;", .place = "OTHER"},
      // A place name ends only at a blank, ";", "[" or the end: the brace belongs to it.
      {.script = "{ G OTHER} M (a) }",
       .output = Report0("void GoTo()", "Position not found.", 11) + "a \n",
       .flags_after = "0001"},
      {.script = "X;", .output = Report0(kCi, "Bad command.", 11)},
      {.script = "?", .output = Report0(kCi, "Bad command.", 12)},
      {.script = "{ M (a)", .at_end = true, .output = "a \n", .flags_after = "0001", .next = ""},
      {.script = "",
       .at_end = true,
       .output = Report0(kCi, "Unexpected end of file.", 11) + Report0(kCi, "Bad command.", 11),
       .next = ""},
      // Under DryRun nothing changes; a block passed over while playing is skipped by counting
      // braces, so what is in it is not looked at.
      {.script = "{ L A = 1 M (a) {C} D W }", .mode = Mode::kDry},
      {.script = "{ L NOPE = 1 }", .mode = Mode::kDry},
      {.script = "{ M (a) ",
       .mode = Mode::kDry,
       .at_end = true,
       .output = Report0(kCi, "Unexpected end of file.", 11),
       .next = ""},
      {.script = "{ M (a) ",
       .mode = Mode::kDry,
       .output = Report0(kCi, "Unexpected end of part.", 12),
       .next = "END]\n"},
      {.script = "C", .flags_before = "1000", .mode = Mode::kDry, .flags_after = "1000"},
      {.script = "P", .flags_before = "0001", .mode = Mode::kDry},
      {.script = "G OTHER", .mode = Mode::kDry},
      {.script = "G NOWHERE", .mode = Mode::kDry},
      // During the syntax check a passed-over block is read command by command.
      {.script = "{ L A = 1 M (a) {C} D W P G OTHER }", .mode = Mode::kDryChecking},
      {.script = "{ L NOPE = 1 }",
       .mode = Mode::kDryChecking,
       .output = Report0("byte GetVarPos()", "Variable not found.", 11)},
      {.script = "G NOWHERE",
       .mode = Mode::kDryChecking,
       .output = Report0("void GoTo()", "Position not found.", 11)},
  };
  for (const Case& c : cases) {
    int32_t place_expected = 0;
    const Result r = RunScript(c, &place_expected);
    const std::string name = std::string(c.script) + " mode " + std::to_string(int(c.mode));
    EXPECT_EQ(r.output, c.output) << name;
    EXPECT_EQ(r.flags, c.flags_after) << name;
    EXPECT_EQ(r.vars, c.vars_after ? c.vars_after : c.vars_before) << name;
    EXPECT_EQ(r.place_pos, place_expected) << name;
    EXPECT_EQ(r.next, c.next) << name;
  }
}

// Nesting runs on the machine's stack: a game text of nothing but braces must not exhaust it.
TEST(Interpreter, TooDeepNestingIsReportedOncePerScriptAndPassedOver) {
  FakePc fake;
  TempDir dir;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
  const std::string deep = std::string(100000, '{') + "M (a)" + std::string(100000, '}');
  const std::string plain = GameText("[INFO]\n[ROOM]\n" + deep + "\n[END]\n");
  OpenGameText(e, plain);
  for (const bool dry : {false, true}) {
    reports.messages.clear();
    e.reader.TextPos = static_cast<int32_t>(plain.find('{'));
    e.interpreter.CheckingSyntax = dry;
    if (dry) {
      e.interpreter.RunDry();
    } else {
      e.interpreter.CommandInterpreter();
    }
    EXPECT_EQ(reports.messages, std::vector<std::string>{"Too deep nesting."});
    EXPECT_EQ(reports.places[0], kCi);
    // The blocks that could be read close with their braces; the rest stands behind them.
    EXPECT_EQ(e.reader.TextPos, static_cast<int32_t>(plain.find('}') + Interpreter::kMaxNesting));
    EXPECT_EQ(fake.TakeOutput(), "");
  }
}

// An observer is told of the commands carried out and the conditions evaluated, by position, and
// of nothing that is passed over under DryRun.
TEST(Interpreter, AnObserverSeesWhatIsCarriedOutOnly) {
  struct Seen : ScriptObserver {
    void CommandRuns(int32_t position) override { commands.push_back(position); }
    void ConditionTaken(int32_t position, bool holds) override {
      conditions.emplace_back(position, holds);
    }
    std::vector<int32_t> commands;
    std::vector<std::pair<int32_t, bool>> conditions;
  };
  FakePc fake;
  Engine e{fake.pc};
  TempDir dir;  // the game text file is written there
  const std::string script = "{ I (A) M (x) E ; L B = 1 }";
  const std::string plain = GameText(kBefore + script + kAfter);
  OpenGameText(e, plain);
  e.variables.ResetVariables();
  const auto at = [&](const std::string& part) {
    return static_cast<int32_t>(plain.find(kBefore) + kBefore.size() + script.find(part));
  };
  Seen seen;
  e.interpreter.observer = &seen;
  e.reader.SetTextPos(at("{"));
  e.interpreter.CommandInterpreter();
  // The block, the I command, its else branch ";" and the L; not the M passed over.
  EXPECT_EQ(seen.commands, (std::vector<int32_t>{at("{"), at("I"), at(";"), at("L")}));
  EXPECT_EQ(seen.conditions, (std::vector<std::pair<int32_t, bool>>{{at("(A)"), false}}));

  Seen dry;
  e.interpreter.observer = &dry;
  e.reader.SetTextPos(at("{"));
  e.interpreter.RunDry();
  EXPECT_TRUE(dry.commands.empty());
  EXPECT_TRUE(dry.conditions.empty());
}

}  // namespace
}  // namespace vellumor
