#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"

namespace vellumor {
namespace {

using testing::Encipher;
using testing::FakePc;
using testing::RecordedReports;
using testing::TempDir;
using testing::UseGameText;
using Reports = std::vector<std::string>;

constexpr uint8_t kKey[4] = {0x21, 0xE7, 0x08, 0x9C};

struct Matching {
  // A game text with `sections` behind its first line; EqualWordsPos found when there is one.
  explicit Matching(const std::string& sections) {
    UseGameText(e, Encipher("TEXTFILE00000000\r\n" + sections, kKey));
    e.layout.EqualWordsPos = e.layout.FindSection("[EQUALWORDS]");
    e.reader.SetTextPos(0);
  }

  void SetCmd(const std::string& text) {
    Matcher& m = e.matcher;
    std::copy(text.begin(), text.end(), m.Cmd.begin());
    m.Cmd[text.size()] = kEndOfText;
    m.CmdLength = static_cast<uint16_t>(text.size() + 1);
  }
  // Cmd up to its end mark, which must be its last byte and within Cmd.
  std::string CmdText() const {
    const Matcher& m = e.matcher;
    EXPECT_GE(m.CmdLength, 1);
    EXPECT_LE(m.CmdLength, 255);
    if (m.CmdLength < 1 || m.CmdLength > 255) return "<bad length>";
    EXPECT_EQ(m.Cmd[m.CmdLength - 1], kEndOfText);
    return std::string(m.Cmd.begin(), m.Cmd.begin() + m.CmdLength - 1);
  }

  TempDir dir;
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
};

TEST(Matcher, MakeCmdJoinsTheWordsWithSingleBlanks) {
  struct Case {
    std::string line;
    std::string cmd;
  } cases[] = {
      {"", ""},
      {"look", "look"},
      {"  go   north ", "go north"},
      {"Take The LAMP", "Take The LAMP"},
      {std::string(71, 'x') + "y", std::string(71, 'x') + "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Matching m("");
    m.fake.front_end.keys = c.line + "\r";
    m.e.editor.EditLine();
    m.e.matcher.MakeCmd();
    EXPECT_EQ(m.CmdText(), c.cmd);
    EXPECT_EQ(m.e.matcher.CmdLength, c.cmd.size() + 1);
  }
}

TEST(Matcher, MakeCmdStaysWithinCmdForAFullLine) {
  // 128 one-letter words fill all 255 positions of the line: only a screen wider than any
  // BIOS mode could show it, yet Cmd must keep its end mark.
  Matching m("");
  Editor& ed = m.e.editor;
  ed.CmdLine.fill(' ');
  ed.WordCount = 128;
  for (int i = 0; i < 128; ++i) {
    ed.CmdLine[2 * i] = 'a';
    ed.WordStart[i] = static_cast<uint16_t>(2 * i);
    ed.WordLen[i] = 1;
  }
  m.e.matcher.MakeCmd();
  std::string words = "a";
  for (int i = 1; i < 127; ++i) words += " a";
  EXPECT_EQ(m.CmdText(), words);
}

TEST(Matcher, EqualWords) {
  const std::string kNorth = "[EQUALWORDS]\r\nNORTH=N=GO NORTH;\r\n";
  const std::string k200(200, 'W');
  std::string n_run;
  while (n_run.size() < 254) n_run += "N ";
  n_run.resize(254);
  struct Case {
    std::string sections;
    std::string cmd;
    std::string result;
  } cases[] = {
      {kNorth, "n", "NORTH"},
      {kNorth, "go north", "NORTH"},
      {kNorth, "northern", "northern"},
      {kNorth, "go n", "NORTH"},  // the first alternative, then the second
      {kNorth, "n n", "NORTH NORTH"},
      {kNorth, "go northn", "go northn"},
      {kNorth, "", ""},
      {"[EQUALWORDS]\r\nSAVE=S;\r\nBAR=FOO;\r\n", "s foo", "SAVE foo"},
      {"[EQUALWORDS]\r\nSAVE=S;\r\n", "save s", "save s"},
      {"[EQUALWORDS]\r\nX=S;\r\n", "LOAD s", "LOAD s"},
      {"[EQUALWORDS]\r\nX=S;\r\n", "del s", "del s"},
      {"[EQUALWORDS]\r\nX=SAVE;\r\n", "save", "X"},  // no name behind it
      {"[EQUALWORDS]\r\nX=DEL;\r\n", "del", "X"},
      {"[EQUALWORDS]\r\nX=S;\r\n", "saves s", "saves X"},
      // SAVE and DEL with nothing but their blank behind them are not protected.
      {"[EQUALWORDS]\r\n=THE;\r\nSAVE=SV;\r\nX=SAVE;\r\n", "sv the", "X "},
      {"[EQUALWORDS]\r\n=THE;\r\nDEL=DL;\r\nX=DEL;\r\n", "dl the", "X "},
      {"[EQUALWORDS]\r\nTAKE=PICK UP;\r\n", "pick up lamp", "TAKE lamp"},
      {"[EQUALWORDS]\r\nTAKE=PICK UP;\r\n", "pick the up", "pick the up"},
      {"[EQUALWORDS]\r\n=THE;\r\n", "take the key", "take  key"},
      {"[EQUALWORDS]\r\n=THE;\r\n", "the key", " key"},
      {"[EQUALWORDS]\r\nTAKE=GRAB;\r\nGET=TAKE;\r\n", "grab", "GET"},  // chained
      {"[EQUALWORDS]\r\nGET=TAKE;\r\nTAKE=GRAB;\r\n", "grab", "TAKE"},
      {"[EQUALWORDS]\r\n   North  =  n ;\r\n", "N", "North"},               // blanks around items
      {"[EQUALWORDS]\r\nGO\r\n\tNORTH=GN=G\r\nN;\r\n", "g n", "GO NORTH"},  // line breaks
      {"[EQUALWORDS]\r\nA=B;C=D;\r\n[X]\r\nE=F;", "b d f", "A C f"},
      {"[EQUALWORDS]\r\nEXAMINE=X=L AT;[FIRSTDO]\r\n", "l at x", "EXAMINE EXAMINE"},
      {"[EQUALWORDS]\r\n\xc9TAGE=\xe9tage;\r\n", "\xc9TAGE", "\xc9TAGE"},  // no accents folded
      // A replacement that holds its own alternative grows Cmd up to its last byte.
      {"[EQUALWORDS]\r\nN N=N;\r\n", "n", n_run},
      {"[EQUALWORDS]\r\n" + k200 + "=X;\r\n", "x x", k200 + " " + std::string(53, 'W')},
      {"[EQUALWORDS]\r\nY=" + std::string(300, 'A') + ";\r\n", "a", "a"},  // too long to match
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sections + " / " + c.cmd);
    Matching m(c.sections);
    m.SetCmd(c.cmd);
    m.e.reader.SetTextPos(5);
    m.e.matcher.EqualWords();
    EXPECT_EQ(m.CmdText(), c.result);
    EXPECT_EQ(m.e.reader.GetTextPos(), 5);
    EXPECT_EQ(m.reports.messages, Reports{});
  }
}

TEST(Matcher, EqualWordsWithoutSectionChangesNothing) {
  Matching m("[FIRSTDO]\r\nN=NORTH;\r\n");
  EXPECT_EQ(m.e.layout.EqualWordsPos, 0);
  m.SetCmd("n");
  m.e.matcher.EqualWords();
  EXPECT_EQ(m.CmdText(), "n");
}

TEST(Matcher, EqualWordsReportsAnOpenItem) {
  struct Case {
    std::string sections;
    std::string cmd;
    std::string result;
    int reports;
  } cases[] = {
      // The '[' ends the alternative; the next section's text is read as more alternatives.
      {"[EQUALWORDS]\r\nFOO=BAR\r\n[NEXT]\r\nZ=Q;\r\n", "bar", "FOO", 1},
      {"[EQUALWORDS]\r\nFOO=BAR\r\n[NEXT]\r\nZ=Q;\r\n", "next] z", "FOO", 1},
      {"[EQUALWORDS]\r\nFOO=BAR\r\n[NEXT]\r\nZ=Q;\r\n", "q", "FOO", 1},
      // At the end of the file the section ends with one report.
      {"[EQUALWORDS]\r\nFOO=BAR", "bar", "FOO", 1},
      {"[EQUALWORDS]\r\nFOO=BAR=", "bar", "FOO", 1},
      {"[EQUALWORDS]\r\nFOO", "foo", "foo", 1},
      {"[EQUALWORDS]\r\nFOO=BAR;\r\nBAZ", "bar", "FOO", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sections + " / " + c.cmd);
    Matching m(c.sections);
    m.SetCmd(c.cmd);
    m.e.matcher.EqualWords();
    EXPECT_EQ(m.CmdText(), c.result);
    EXPECT_EQ(m.reports.messages, Reports(c.reports, "Unexpected end of part."));
    EXPECT_EQ(m.reports.places, Reports(c.reports, "void EqualWords()"));
  }
}

TEST(Matcher, EqualWordsAgainLeavesWhatTheFirstScanLeftAndReportsAgain) {
  Matching m("[EQUALWORDS]\r\nNORTH=N=GO NORTH;\r\nLAMP=THE LAMP;\r\n[NEXT]\r\n");
  std::vector<std::string> left;
  for (int i = 0; i < 2; ++i) {
    m.SetCmd("go n the lamp");
    m.e.strings.ClearStr();
    m.e.strings.ClearStr2();
    m.e.reader.LastChar = 'x';
    m.e.matcher.EqualWords();
    const Strings& s = m.e.strings;
    left.push_back(m.CmdText() + "|" + std::string(s.Str.begin(), s.Str.begin() + s.StrLen) + "|" +
                   std::string(s.Str2.begin(), s.Str2.begin() + s.Str2Len) + "|" +
                   std::to_string(m.e.reader.LastChar));
  }
  // The scan ends on the "[" of the next section.
  EXPECT_EQ(left[0], "NORTH LAMP|THE LAMP|LAMP|" + std::to_string('['));
  EXPECT_EQ(left[1], left[0]);
  // Another command after them is rewritten as an engine that never scanned before does it.
  auto rewrite = [](Matching& with, const std::string& cmd) {
    with.SetCmd(cmd);
    with.e.matcher.EqualWords();
    const Strings& s = with.e.strings;
    return with.CmdText() + "|" + std::string(s.Str.begin(), s.Str.begin() + s.StrLen) + "|" +
           std::string(s.Str2.begin(), s.Str2.begin() + s.Str2Len) + "|" +
           std::to_string(with.e.reader.LastChar);
  };
  Matching fresh("[EQUALWORDS]\r\nNORTH=N=GO NORTH;\r\nLAMP=THE LAMP;\r\n[NEXT]\r\n");
  for (const char* cmd : {"go north", "take the lamp", "n"}) {
    EXPECT_EQ(rewrite(m, cmd), rewrite(fresh, cmd)) << cmd;
    Matching first("[EQUALWORDS]\r\nNORTH=N=GO NORTH;\r\nLAMP=THE LAMP;\r\n[NEXT]\r\n");
    EXPECT_EQ(rewrite(m, cmd), rewrite(first, cmd)) << cmd;
  }
  EXPECT_EQ(rewrite(m, "take the lamp").substr(0, 9), "take LAMP");

  Matching open("[EQUALWORDS]\r\nFOO=BAR");
  for (int i = 0; i < 2; ++i) {
    open.SetCmd("bar");
    open.e.matcher.EqualWords();
    EXPECT_EQ(open.CmdText(), "FOO");
  }
  EXPECT_EQ(open.reports.messages, Reports(2, "Unexpected end of part."));
}

// The section [FIRSTDO] holding `lines`, TextPos on its first line; the scripts show texts, so
// what was printed tells which pattern ran.
struct Patterns : Matching {
  explicit Patterns(const std::string& lines) : Matching("[FIRSTDO]\r\n" + lines) {
    e.reader.SetTextPos(e.layout.FindSection("[FIRSTDO]"));
    e.services.LinesLeft = 1000;
    fake.TakeOutput();
  }
  uint16_t Run(const std::string& cmd) {
    SetCmd(cmd);
    return e.matcher.CompCmd();
  }
};

TEST(Matcher, CompCmd) {
  const std::string kWhole = "LOOK,L: M (a)\r\n[END]\r\n";
  const std::string kPrefixBlank = "LOOK .: M (a)\r\n[END]\r\n";
  const std::string kPrefix = "LOOK.: M (a)\r\n[END]\r\n";
  const std::string kLines = "TAKE: M (t)\r\nLOOK: M (l)\r\n: M (e)\r\n.: M (any)\r\n[END]";
  struct Case {
    std::string lines;
    std::string cmd;
    uint16_t result;
    std::string printed;  // the texts of the scripts that ran
  } cases[] = {
      {kWhole, "look", 0, "a \n"},
      {kWhole, "L", 0, "a \n"},
      {kWhole, "look around", 1, ""},
      {kWhole, "", 1, ""},
      {kPrefixBlank, "look around", 0, "a \n"},
      {kPrefixBlank, "look", 1, ""},
      {kPrefix, "look", 0, "a \n"},
      {kPrefix, "lookout", 0, "a \n"},
      {kPrefix, "look around", 0, "a \n"},
      {kPrefix, "loo", 1, ""},
      {kLines, "look", 0, "l \n"},
      {kLines, "take", 0, "t \n"},
      {kLines, "", 0, "e \n"},                        // the empty pattern
      {kLines, "jump", 0, "any \n"},                  // a lone dot
      {"LOOK :M (a)", "Look", 0, "a \n"},             // a trailing blank is taken off
      {"TAKE,\r\n  LOOK: M (a)", "look", 0, "a \n"},  // blanks before a pattern
      {"A[B;C: M (a)", "a[b;c", 0, "a \n"},           // '[' and ';' belong to a pattern
      {"\xc9T\xc9: M (a)", "\xe9t\xe9", 1, ""},       // accents are not folded
      {"LOOK: M (a)", "look", 0, "a \n"},             // the end of the file behind the script
      // A blank behind the dot separates; the ':' then is an empty pattern of its own.
      {"XYZ. : M (a)", "", 0, "a \n"},
      {"XYZ. : M (a)", "look", 1, ""},
      {"XYZ. : M (a)", "xyz", 0, "a \n"},
      // A matching pattern skips the rest of its line.
      {"LOOK,TAKE.: M (a)", "look", 0, "a \n"},
      // C as the last command lets later lines try the command too.
      {"LOOK: { M (a) C }\r\nLOOK.: M (b)\r\nLOOK: M (c)\r\n", "look", 0, "a \nb \n"},
      {"LOOK: { M (a) C }\r\nTAKE: M (x)\r\n[END]", "look", 1, "a \n"},
      {"LOOK: { C M (a) }\r\nLOOK: M (b)\r\n", "look", 0, "a \n"},
      {"LOOK: C\r\nTAKE: M (x)\r\nLOOK: M (b)", "look", 0, "b \n"},
      // A script passed over leaves GoOn set for the next line.
      {"TAKE: { M (x) C }\r\nLOOK: M (b)", "look", 0, "b \n"},
      {"[END]", "look", 1, ""},
      {"", "look", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines + " / " + c.cmd);
    Patterns p(c.lines);
    EXPECT_EQ(p.Run(c.cmd), c.result);
    EXPECT_EQ(p.fake.TakeOutput(), c.printed);
    EXPECT_EQ(p.reports.messages, Reports{});
  }
}

TEST(Matcher, CompCmdWithoutSection) {
  Patterns p("LOOK: M (a)");
  p.e.reader.SetTextPos(0);
  EXPECT_EQ(p.Run("look"), 1);
  EXPECT_EQ(p.fake.TakeOutput(), "");
  EXPECT_EQ(p.e.reader.GetTextPos(), 0);
}

TEST(Matcher, CompCmdReports) {
  struct Case {
    std::string lines;
    std::string cmd;
    uint16_t result;
    Reports places;
    Reports messages;
  } cases[] = {
      {"TAKE: M (x)\r\nLOOK", "take", 0, {}, {}},
      {"TAKE: M (x)\r\nLOOK", "jump", 1, {"Byte CompCmd()"}, {"Unexpected end of file"}},
      // A pattern cut by the end of the file still matches; its script is missing.
      {"LOOK",
       "look",
       0,
       {"Byte CompCmd()", "byte CompCmd()", "void CommandInterpreter()",
        "void CommandInterpreter()"},
       {"Unexpected end of file", "Unexpected end of part.", "Unexpected end of file.",
        "Bad command."}},
      {"LOOK,L\r\n[END]\r\n",
       "look",
       0,
       {"byte CompCmd()", "void CommandInterpreter()"},
       {"Unexpected end of part.", "Bad command."}},
      // A '[' belongs to a pattern, so the rest of the file is read as one.
      {"LOOK,L\r\n[END]\r\n", "take", 1, {"Byte CompCmd()"}, {"Unexpected end of file"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines + " / " + c.cmd);
    Patterns p(c.lines);
    EXPECT_EQ(p.Run(c.cmd), c.result);
    EXPECT_EQ(p.reports.places, c.places);
    EXPECT_EQ(p.reports.messages, c.messages);
  }
}

// The sections as the play loop tries them, with the command as the player typed it.
TEST(Matcher, TypedCommandsThroughSynonymsAndPatterns) {
  Matching m(
      "[EQUALWORDS]\r\nLOOK=L=EXAMINE ROOM;\r\nTAKE=GET=PICK UP;\r\n"
      "[FIRSTDO]\r\nTAKE.: { M (first) C }\r\n[LASTDO]\r\nLOOK: M (look)\r\n"
      "TAKE LAMP: M (lamp)\r\n.: M (what)\r\n");
  m.e.layout.FirstDoPos = m.e.layout.FindSection("[FIRSTDO]");
  m.e.layout.LastDoPos = m.e.layout.FindSection("[LASTDO]");
  m.e.services.LinesLeft = 1000;
  struct Case {
    std::string typed;
    std::string cmd;
    std::string printed;
  } cases[] = {
      {"  examine   room\r", "LOOK", "look \n"},
      {"pick up lamp\r", "TAKE lamp", "first \nlamp \n"},
      {"get\r", "TAKE", "first \nwhat \n"},
      {"\r", "", "what \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    m.fake.front_end.keys = c.typed;
    m.e.editor.EditLine();
    m.fake.TakeOutput();
    m.e.matcher.MakeCmd();
    m.e.matcher.EqualWords();
    EXPECT_EQ(m.CmdText(), c.cmd);
    for (const int32_t section : {m.e.layout.FirstDoPos, m.e.layout.LastDoPos}) {
      m.e.reader.SetTextPos(section);
      if (m.e.matcher.CompCmd() == 0) break;
    }
    EXPECT_EQ(m.fake.TakeOutput(), c.printed);
  }
}

}  // namespace
}  // namespace vellumor
