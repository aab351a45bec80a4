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
    m.Cmd[text.size()] = 26;
    m.CmdLength = static_cast<uint16_t>(text.size() + 1);
  }
  // Cmd up to its end mark, which must be its last byte and within Cmd.
  std::string CmdText() const {
    const Matcher& m = e.matcher;
    EXPECT_GE(m.CmdLength, 1);
    EXPECT_LE(m.CmdLength, 255);
    if (m.CmdLength < 1 || m.CmdLength > 255) return "<bad length>";
    EXPECT_EQ(m.Cmd[m.CmdLength - 1], 26);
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

}  // namespace
}  // namespace vellumor
