#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"

namespace vellumor {
namespace {

using testing::FakePc;
using testing::RecordedReports;
using testing::TempDir;
using testing::UseGameText;
using Reports = std::vector<std::string>;

const std::string kVariables = "TEXTFILE00000000\r\n[VARIABLES]\r\nT=1\r\nF=0\r\n[X]\r\n";

// An engine with the variables T=1 and F=0, TextPos on `body`, and a screen `columns` wide.
struct Game {
  Game(const std::string& body, uint16_t columns = 80, uint16_t code_page = 437) {
    UseGameText(e, kVariables + body);
    e.layout.VariablesPos = static_cast<int32_t>(kVariables.find("[VARIABLES]") + 11);
    e.variables.ResetVariables();
    e.reader.SetTextPos(static_cast<int32_t>(kVariables.size()));
    e.services.Columns = columns;
    e.services.LinesLeft = 1000;
    e.settings.CodePage = code_page;
  }
  // Str up to its end mark, which must be its last byte.
  std::string StrText() const {
    const auto& s = e.strings;
    EXPECT_GT(s.StrLen, 0);
    EXPECT_EQ(s.Str[s.StrLen - 1], kEndOfText);
    return std::string(s.Str.begin(), s.Str.begin() + s.StrLen - 1);
  }

  TempDir dir;
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
};

TEST(Texts, ShowText) {
  const std::string kTooLong = "Too long word.";
  const std::string w100 = std::string(60, 'a') + std::string(40, 'b');
  struct Case {
    std::string text;
    uint16_t columns;
    std::string str;     // Str after reading, without its end mark
    std::string screen;  // the bytes printed
    int lines;           // lines counted by CountLine
    Reports reports;
    char next = '#';  // the character read after the text
  } cases[] = {
      {"()", 80, "", "\n", 1, {}},
      {"(  one   two  )", 80, "one two ", "one two \n", 1, {}},
      {"(one\r\n\ttwo)", 80, "one two", "one two \n", 1, {}},
      // A word ending in the last column gets no blank and no line feed; its line still counts.
      {"(abcdefghij klm)", 10, "abcdefghij klm", "abcdefghijklm \n", 2, {}},
      {"(abcd efghi)", 10, "abcd efghi", "abcd efghi", 1, {}},  // fills its last line exactly
      {"(abc defghijk)", 10, "abc defghijk", "abc \ndefghijk \n", 2, {}},
      {"(\\2ab)", 80, "\\2ab", "  ab \n", 1, {}},  // a break at the start: only its indent
      {"(A\\3B)", 80, "A\\3B", "A \n   B \n", 2, {}},
      {"(A\\0 B)", 80, "A\\0 B", "A \nB \n", 2, {}},  // the blank after a break is swallowed
      {"(A\\0\\0B)", 80, "A\\0\\0B", "A \n\nB \n", 3, {}},
      // An empty word between two breaks prints nothing and leaves the line break standing.
      {"(A\\0 \\0B)", 80, "A\\0 \\0B", "A \n\nB \n", 3, {}},
      {"(abcdefghij\\2x)", 10, "abcdefghij\\2x", "abcdefghij  x \n", 1, {}},
      {"(" + w100 + ")",
       80,
       w100,
       "\n" + w100.substr(0, 80) + w100.substr(80) + " \n",
       3,
       {kTooLong}},
      {"(x " + w100 + ")",
       80,
       "x " + w100,
       "x \n" + w100.substr(0, 80) + w100.substr(80) + " \n",
       3,
       {kTooLong}},
      {"(ab)", 0, "ab", "\nab", 3, {kTooLong}},  // no columns at all: printed as with one
      {"(\\Lx\\r)", 80, "(x)", "(x) \n", 1, {}},
      {"(a \\?(T)(yes) b)", 80, "a yes b", "a yes b \n", 1, {}},
      {"(a \\?(F)(no) b)", 80, "a  b", "a b \n", 1, {}},
      {"(a\\?(T)( b))", 80, "a b", "a b \n", 1, {}},  // a blank inside a passage stays
      {"(\\?(T)( b))", 80, "b", "b \n", 1, {}},       // ... except at the start of Str
      {"(\\? (T && T) \r\n (x\\?(T)(y)z))", 80, "xyz", "xyz \n", 1, {}},
      {"(\\?(T)(x\\?(F)(y)z))", 80, "xz", "xz \n", 1, {}},
      {"(a\\?(F)(p\\L(q\\?(T)(r))s\\R)b)", 80, "ab", "ab \n", 1, {}},
      // Errors, and how reading goes on after each.
      {"abc)", 80, "bc", "bc \n", 1, {"Bad text specification (no initial '(')."}},
      {"(a(b]c{d}e[f)", 80, "abcdef", "abcdef \n", 1, Reports(5, "Bad character.")},
      {"(a\\xb)", 80, "ab", "ab \n", 1, {"Bad control character."}},
      {"(a\\)b)", 80, "a", "a \n", 1, {"Bad control character."}, 'b'},
      {"(abc", 80, "abc#", "abc# \n", 1, {"Unexpected end of file."}, kEndOfText},
      {"(a\\?(F)(b[c)d)", 80, "ac", "ac \n", 1, {"Unexpected end of part."}, 'd'},
      {"(a\\?(F)(bc",
       80,
       "a",
       "a \n",
       1,
       {"Unexpected end of part.", "Unexpected end of file."},
       kEndOfText},
      // Each passage that holds ends for itself, at the end of the file as at a "\\)".
      {"(a\\?(T)(bc", 80, "abc#", "abc# \n", 1, Reports(2, "Unexpected end of file."), kEndOfText},
      {"(a\\?(T)(b\\)c)d)", 80, "abc", "abc \n", 1, {"Bad control character."}, 'd'},
      // A passage without its "(": the skip counts from the next parenthesis on, a held passage
      // refuses it.
      {"(a\\?(F)x(b)c)",
       80,
       "a#",
       "a# \n",
       1,
       {"Bad text specification (no initial '(').", "Unexpected end of file."},
       kEndOfText},
      {"(a\\?(T)x(b)c)",
       80,
       "abc",
       "abc \n",
       1,
       {"Bad text specification (no initial '(').", "Bad character."}},
  };
  for (const Case& c : cases) {
    Game g(c.text + "#", c.columns);
    g.e.texts.ShowText();
    EXPECT_EQ(g.StrText(), c.str) << c.text;
    EXPECT_EQ(g.fake.Output(), c.screen) << c.text;
    EXPECT_EQ(1000 - g.e.services.LinesLeft, c.lines) << c.text;
    EXPECT_EQ(g.reports.messages, c.reports) << c.text;
    EXPECT_EQ(g.e.reader.GetChar(), c.next) << c.text;
  }
}

TEST(Texts, AccentMarksOfTheThreeCodePages) {
  const std::string acute_letters = "aeiouyAEIOUY";
  const std::string caron_letters = "cdenrstuzCDENRSTUZ";
  struct Case {
    uint16_t code_page;
    std::string acute;
    std::string caron;
  } cases[] = {
      {437, "\xA0\x82\xA1\xA2\xA3yA\x90IOUY", caron_letters},
      {852, "\xA0\x82\xA1\xA2\xA3\xEC\xB5\x90\xD6\xE0\xE9\xED",
       "\x9F\xD4\xD8\xE5\xFD\xE7\x9C\x85\xA7\xAC\xD2\xB7\xD5\xFC\xE6\x9B\xDE\xA6"},
      {867, "\xA0\x82\xA1\xA2\xA3\x98\x8F\x90\x8B\x95\x97\x9D",
       "\x87\x83\x88\xA4\xA9\xA8\x9F\x96\x91\x80\x85\x89\xA5\x9E\x9B\x86\xA6\x92"},
  };
  for (const Case& c : cases) {
    std::string acute_text = "(";
    for (char letter : acute_letters) acute_text += std::string(1, letter) + "`";
    std::string caron_text = "(";
    for (char letter : caron_letters) caron_text += std::string(1, letter) + "~";
    // Letters not listed, a mark after a blank, a second mark and a mark at the start change
    // nothing; a mark acts on whatever byte stands last, a parenthesis of \L included.
    const std::string others = "(`b`q~ ~a``\\L`)";
    Game g(acute_text + ")" + caron_text + ")" + others, 80, c.code_page);
    g.e.strings.ClearStr();
    g.e.texts.ReadText();
    EXPECT_EQ(g.StrText(), c.acute) << c.code_page;
    g.e.strings.ClearStr();
    g.e.texts.ReadText();
    EXPECT_EQ(g.StrText(), c.caron) << c.code_page;
    g.e.strings.ClearStr();
    g.e.texts.ReadText();
    EXPECT_EQ(g.StrText(), "bq \xA0(") << c.code_page;
    EXPECT_TRUE(g.reports.messages.empty());
  }
}

TEST(Texts, ReadTextAppendsToStr) {
  Game g("(one)(two)");
  g.e.strings.ClearStr();
  g.e.texts.ReadText();
  g.e.texts.ReadText();
  EXPECT_EQ(std::string(g.e.strings.Str.begin(), g.e.strings.Str.begin() + g.e.strings.StrLen),
            "one\x1atwo\x1a");
}

TEST(Texts, ADryRunReadsAndReportsButPrintsNothing) {
  Game g("(a[b) #");
  g.e.interpreter.DryRun = 1;
  g.e.texts.ShowText();
  EXPECT_EQ(g.fake.Output(), "");
  EXPECT_EQ(g.reports.messages, Reports{"Bad character."});
  EXPECT_EQ(g.e.reader.GetNonBlank(), '#');
}

TEST(Texts, PrintTextPagesThroughCountLine) {
  // Three lines on a screen of 3 rows: the third line waits for a key.
  Game g("(aaaa bbbb cccc)", 5);
  g.e.services.Rows = 3;
  g.e.services.LinesLeft = 1;
  g.fake.front_end.keys = "x";
  g.e.texts.ShowText();
  EXPECT_EQ(g.fake.front_end.keys, "");
  EXPECT_NE(g.fake.Output().find("\x19\b"), std::string::npos);
}

}  // namespace
}  // namespace vellumor
