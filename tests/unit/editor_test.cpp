#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

constexpr uint8_t kKey[4] = {0x5A, 0x13, 0xC4, 0x7E};

// An extended key: 0, then its scan code.
std::string Ext(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}
const std::string kLeft = Ext(dos_keys::kLeft), kRight = Ext(dos_keys::kRight),
                  kHome = Ext(dos_keys::kHome), kEnd = Ext(dos_keys::kEnd),
                  kIns = Ext(dos_keys::kIns), kDel = Ext(dos_keys::kDel), kUp = Ext(dos_keys::kUp),
                  kDown = Ext(dos_keys::kDown);

// What the editor prints for an extended key before it acts on it: the echo of both bytes, each
// erased.
std::string ExtEcho(int scan_code) {
  return std::string(1, '\0') + "\b \b" + static_cast<char>(scan_code) + "\b \b";
}

// The bytes of a redraw of `line` (padded to `width`) with the cursor at `cursor`.
std::string Redraw(const std::string& line, int cursor, int width = 72) {
  std::string padded = line;
  padded.resize(width, ' ');
  return "\r" + padded + std::string(width - cursor, '\b');
}

const std::string kPrompt = ">\b";

struct Editing {
  explicit Editing(uint16_t columns = 80) {
    e.settings.SoundOn = 1;
    if (columns == 40) {
      fake.pc.SetVideoMode(1);
      e.services.InitVideo();
    }
    e.services.Columns = columns;
  }

  // Makes a game text of `plain` (which begins with "TEXT") current and finds its [FKEYS].
  void UseText(const std::string& plain) {
    UseGameText(e, Encipher(plain, kKey));
    e.layout.FKeysPos = e.layout.FindSection("[FKEYS]");
    e.reader.SetTextPos(0);
  }

  // Runs EditLine on `keys`. True when the line was entered; false when the keys ran out while
  // the editor waited for the next one.
  bool Run(const std::string& keys) {
    fake.front_end.keys = keys;
    fake.front_end.tones.clear();
    fake.TakeOutput();
    try {
      e.editor.EditLine();
      return true;
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 130);
      return false;
    }
  }

  // The line without its trailing blanks.
  std::string Line() const {
    std::string line(e.editor.CmdLine.begin(), e.editor.CmdLine.end());
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  std::string HistoryLine(int i) const {
    const auto& h = e.editor.History[i];
    std::string line(h.begin(), h.end());
    if (h[0] == 0) return line == std::string(255, '\0') ? "<free>" : "<broken>";
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  int Beeps() const {
    int n = 0;
    for (const auto& tone : fake.front_end.tones) n += tone == std::pair<int, int>(200, 15);
    return n;
  }
  bool Swept() const {
    const auto& t = fake.front_end.tones;
    return t.size() >= 125 && t[t.size() - 125] == std::pair<int, int>(800, 1) &&
           t.back() == std::pair<int, int>(304, 1);
  }
  // The first `width` cells of the cursor's screen row.
  std::string ScreenLine(int width) const {
    std::string row = fake.pc.Screen().RowText(fake.pc.Screen().CursorRow());
    row.resize(std::max<size_t>(row.size(), width), ' ');
    return row.substr(0, width);
  }

  TempDir dir;
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};
};

TEST(Editor, EveryKeyOfTheTables) {
  const std::string a71(71, 'a');
  const std::string a70(70, 'a');
  struct Case {
    const char* name;
    std::string setup;  // keys before the one under test
    std::string key;
    std::string printed;  // bytes printed from the key on, up to the next key wait
    std::string line;
    int cursor;
    int beeps;
  } cases[] = {
      {"char", "", "x", "x", "x", 1, 0},
      {"char overwrites", "abc" + kHome, "X", "X", "Xbc", 1, 0},
      {"blank on an empty line hides the prompt", "", " ", " ", "", 1, 0},
      {"byte 255", "", "\xff", "\xff", "\xff", 1, 0},
      {"char on the last position", a71, "b", "b" + Redraw(a71 + "b", 71), a71 + "b", 71, 1},
      {"char again on the last position", a71 + "b", "c", "c" + Redraw(a71 + "c", 71), a71 + "c",
       71, 1},
      {"backspace at 0", "", "\b", "\b" + kPrompt, "", 0, 1},
      {"backspace", "ab", "\b", "\b \b", "a", 1, 0},
      {"backspace keeps the right part", "abc" + kLeft + kLeft, "\b", "\b \b", " bc", 0, 0},
      {"backspace on the last position", a71 + "b", "\b", "\b \b  \b\b", a70, 70, 0},
      {"esc", "ab", "\x1b", "\x1b" + Redraw("", 0) + kPrompt, "", 0, 0},
      {"control byte 1", "ab", "\x01", "\x01" + Redraw("ab", 2), "ab", 2, 0},
      {"tab", "ab", "\t", "\t" + Redraw("ab", 2), "ab", 2, 0},
      {"control byte 31", "", "\x1f", "\x1f" + Redraw("", 0) + kPrompt, "", 0, 0},
      {"left", "ab", kLeft, ExtEcho(dos_keys::kLeft) + " \b\b", "ab", 1, 0},
      {"left at 0", "ab" + kHome, kLeft, ExtEcho(dos_keys::kLeft) + "a\b\b", "ab", 0, 1},
      {"left at 0 on an empty line", "", kLeft, ExtEcho(dos_keys::kLeft) + " \b\b" + kPrompt, "", 0,
       1},
      {"right", "ab" + kHome, kRight, ExtEcho(dos_keys::kRight) + "a", "ab", 1, 0},
      {"right on the last position", a71 + "b", kRight,
       ExtEcho(dos_keys::kRight) + Redraw(a71 + "b", 71), a71 + "b", 71, 1},
      {"home", "ab", kHome, ExtEcho(dos_keys::kHome) + " \r", "ab", 0, 0},
      {"end", "ab" + kHome, kEnd, ExtEcho(dos_keys::kEnd) + Redraw("ab", 2), "ab", 2, 0},
      {"end on blanks", "   ", kEnd, ExtEcho(dos_keys::kEnd) + Redraw("", 0) + kPrompt, "", 0, 0},
      {"end with the last position filled", a71 + "b" + kHome, kEnd,
       ExtEcho(dos_keys::kEnd) + Redraw(a71 + "b", 71), a71 + "b", 71, 0},
      {"ins", "abc" + kHome, kIns, ExtEcho(dos_keys::kIns) + Redraw(" abc", 0), " abc", 0, 0},
      {"ins loses the last position", a71 + "b" + kHome, kIns,
       ExtEcho(dos_keys::kIns) + Redraw(" " + a71, 0), " " + a71, 0, 0},
      {"ins on the last position", a71 + "b", kIns, ExtEcho(dos_keys::kIns) + Redraw(a71, 71), a71,
       71, 0},
      {"del", "abc" + kHome, kDel, ExtEcho(dos_keys::kDel) + Redraw("bc", 0), "bc", 0, 0},
      {"del on the last position", a71 + "b", kDel, ExtEcho(dos_keys::kDel) + Redraw(a71, 71), a71,
       71, 0},
      {"up with an empty history", "ab", kUp, ExtEcho(dos_keys::kUp) + Redraw("ab", 2), "ab", 2, 1},
      {"down on the empty line", "ab", kDown, ExtEcho(dos_keys::kDown) + Redraw("ab", 2), "ab", 2,
       1},
      {"function key without [FKEYS]", "ab", Ext(dos_keys::kF1),
       ExtEcho(dos_keys::kF1) + Redraw("ab", 2), "ab", 2, 0},
      {"unknown scan code", "ab", Ext(1), ExtEcho(1) + Redraw("ab", 2), "ab", 2, 0},
      {"Ctrl-@ (scan code 3) is no break", "ab", Ext(dos_keys::kCtrlAt),
       ExtEcho(dos_keys::kCtrlAt) + Redraw("ab", 2), "ab", 2, 0},
      {"scan code 255", "ab", Ext(255), ExtEcho(255) + Redraw("ab", 2), "ab", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Editing before;
    ASSERT_FALSE(before.Run(c.setup));
    const std::string prefix = before.fake.Output();
    const int beeps_before = before.Beeps();

    Editing after;
    ASSERT_FALSE(after.Run(c.setup + c.key));
    const std::string out = after.fake.Output();
    ASSERT_EQ(out.substr(0, prefix.size()), prefix);
    EXPECT_EQ(out.substr(prefix.size()), c.printed);
    EXPECT_EQ(after.Line(), c.line);
    EXPECT_EQ(after.e.editor.CursorPos, c.cursor);
    EXPECT_EQ(after.Beeps() - beeps_before, c.beeps);
    // What the player sees is the line, with the cursor on CursorPos.
    std::string shown = c.line.empty() && c.cursor == 0 ? ">" : c.line;
    shown.resize(72, ' ');
    EXPECT_EQ(after.ScreenLine(72), shown);
    EXPECT_EQ(after.fake.pc.Screen().CursorColumn(), c.cursor);
  }
}

TEST(Editor, StartsWithARedrawAndThePrompt) {
  Editing ed;
  EXPECT_FALSE(ed.Run(""));
  EXPECT_EQ(ed.fake.Output(), Redraw("", 0) + kPrompt);
  EXPECT_EQ(ed.e.editor.HistoryIndex, 16);
}

TEST(Editor, FortyColumnsLeaveThirtyTwoPositions) {
  const std::string a31(31, 'a');
  Editing ed(40);
  EXPECT_FALSE(ed.Run(a31 + "bc"));
  EXPECT_EQ(ed.Line(), a31 + "c");
  EXPECT_EQ(ed.e.editor.CursorPos, 31);
  EXPECT_EQ(ed.Beeps(), 2);
  EXPECT_TRUE(ed.fake.Output().ends_with("c" + Redraw(a31 + "c", 31, 32)));

  Editing end(40);
  EXPECT_FALSE(end.Run(a31 + "b" + kHome + kEnd));
  EXPECT_EQ(end.e.editor.CursorPos, 31);
}

TEST(Editor, EnteringALine) {
  for (const std::string enter : {"\r", "\n"}) {
    Editing ed;
    EXPECT_TRUE(ed.Run("  go   north " + enter));
    EXPECT_TRUE(ed.Swept());
    EXPECT_EQ(ed.e.editor.WordCount, 2);
    EXPECT_EQ(ed.e.editor.WordStart[0], 2);
    EXPECT_EQ(ed.e.editor.WordLen[0], 2);
    EXPECT_EQ(ed.e.editor.WordStart[1], 7);
    EXPECT_EQ(ed.e.editor.WordLen[1], 5);
    EXPECT_EQ(ed.HistoryLine(15), "  go   north");
    // Nothing is printed behind the echo of the key.
    EXPECT_TRUE(ed.fake.Output().ends_with("north " + enter));
    ed.e.matcher.MakeCmd();
    EXPECT_EQ(std::string(ed.e.matcher.Cmd.begin(), ed.e.matcher.Cmd.begin() + 9), "go north\x1a");
    EXPECT_EQ(ed.e.matcher.CmdLength, 9);
  }
}

TEST(Editor, EnteringBlanksLeavesTheHistory) {
  Editing ed;
  EXPECT_TRUE(ed.Run("look\r"));
  EXPECT_TRUE(ed.Run("   \r"));
  EXPECT_EQ(ed.e.editor.WordCount, 0);
  EXPECT_EQ(ed.HistoryLine(15), "look");
  EXPECT_EQ(ed.HistoryLine(14), "<free>");
  EXPECT_TRUE(ed.fake.Output().ends_with("   \r"));
  // On an empty line the prompt is taken away.
  EXPECT_TRUE(ed.Run("\r"));
  EXPECT_TRUE(ed.fake.Output().ends_with(kPrompt + "\r \b"));
  EXPECT_TRUE(ed.Swept());
  ed.e.matcher.MakeCmd();
  EXPECT_EQ(ed.e.matcher.CmdLength, 1);
  EXPECT_EQ(ed.e.matcher.Cmd[0], kEndOfText);
}

TEST(Editor, HistoryDropsAnEqualLineIgnoringCase) {
  Editing ed;
  auto put = [&](int i, const std::string& text) {
    auto& line = ed.e.editor.History[i];
    line.fill(' ');
    std::copy(text.begin(), text.end(), line.begin());
  };
  put(12, "LOOK");
  put(13, "a");
  put(14, "b");
  put(15, "c");
  EXPECT_TRUE(ed.Run("look\r"));
  EXPECT_EQ(ed.HistoryLine(11), "<free>");
  EXPECT_EQ(ed.HistoryLine(12), "a");
  EXPECT_EQ(ed.HistoryLine(13), "b");
  EXPECT_EQ(ed.HistoryLine(14), "c");
  EXPECT_EQ(ed.HistoryLine(15), "look");
  // Accented letters are not folded: "É" differs from "é".
  EXPECT_TRUE(ed.Run("\x90\r"));
  EXPECT_TRUE(ed.Run("\x82\r"));
  EXPECT_EQ(ed.HistoryLine(14), "\x90");
  EXPECT_EQ(ed.HistoryLine(15), "\x82");
}

TEST(Editor, TheSeventeenthLineDropsTheOldest) {
  Editing ed;
  for (int i = 1; i <= 17; ++i) ASSERT_TRUE(ed.Run("line" + std::to_string(i) + "\r"));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ed.HistoryLine(i), "line" + std::to_string(i + 2));
}

TEST(Editor, HistoryWalk) {
  Editing ed;
  ASSERT_TRUE(ed.Run("old\r"));
  ASSERT_TRUE(ed.Run("new\r"));
  struct Step {
    std::string keys;  // all keys from the start of the line
    std::string line;
    int index;
    int beeps;
  } steps[] = {
      {"typed" + kUp, "new", 15, 0},
      {"typed" + kUp + kUp, "old", 14, 0},
      {"typed" + kUp + kUp + kUp, "old", 14, 1},  // the next line is free
      {"typed" + kUp + kUp + kDown, "new", 15, 0},
      {"typed" + kUp + kDown, "", 16, 0},  // what was typed is not kept
      {"typed" + kUp + kDown + kDown, "", 16, 1},
      {"typed" + kUp + "\x1b", "", 15, 0},  // Esc keeps the index
      {"typed" + kUp + "\x1b" + kUp, "old", 14, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.keys);
    ASSERT_FALSE(ed.Run(s.keys));
    EXPECT_EQ(ed.Line(), s.line);
    EXPECT_EQ(ed.e.editor.HistoryIndex, s.index);
    EXPECT_EQ(ed.e.editor.CursorPos, static_cast<int>(s.line.size()));
    EXPECT_EQ(ed.Beeps(), s.beeps);
  }
  // Up prints the line at once, with the cursor at its end.
  ASSERT_FALSE(ed.Run(kUp));
  EXPECT_TRUE(ed.fake.Output().ends_with(ExtEcho(dos_keys::kUp) + Redraw("new", 3)));
}

TEST(Editor, UpAtTheOldestLineRedrawsWithoutABeep) {
  Editing ed;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(ed.Run("l" + std::to_string(i) + "\r"));
  std::string keys;
  for (int i = 0; i < 16; ++i) keys += kUp;
  ASSERT_FALSE(ed.Run(keys));
  EXPECT_EQ(ed.e.editor.HistoryIndex, 0);
  const std::string before = ed.fake.Output();
  ASSERT_FALSE(ed.Run(keys + kUp));
  EXPECT_EQ(ed.Line(), "l0");
  EXPECT_EQ(ed.Beeps(), 0);
  EXPECT_EQ(ed.fake.Output().substr(before.size()), ExtEcho(dos_keys::kUp) + Redraw("l0", 2));
}

TEST(Editor, LoadHistoryLineBlanksTheHiddenPart) {
  Editing ed(40);
  ed.e.editor.History[15].fill('x');
  ed.e.editor.LoadHistoryLine(15);
  EXPECT_EQ(ed.Line(), std::string(32, 'x'));
  ed.e.editor.LoadHistoryLine(16);
  EXPECT_EQ(ed.Line(), "");
  // A line stored at 80 columns comes back at its end position on a narrower screen.
  ASSERT_FALSE(ed.Run("\x1b" + kUp));
  EXPECT_EQ(ed.e.editor.CursorPos, 31);
}

const std::string kFKeys =
    "TEXT\r\n[FKEYS]\r\n"
    "F1=look;F2=go north!\r\n"
    "F3=!\r\n"
    "F4=open\r\n   door;\r\n"
    "F5=123456789012345678901234567890;\r\n"
    "F6=1234567890123456789012345678901;\r\n"
    "F10= take  all;\r\n"
    "F11=Inv!F12=score;\r\n"
    "F9=ab\r\n"
    "[END]\r\nF7=elsewhere;\r\n";

TEST(Editor, FunctionKeys) {
  const std::string d30 = "123456789012345678901234567890";
  struct Case {
    int scan_code;
    std::string line;
    bool entered;
    Reports reports;
    int cursor = -1;  // behind the line when -1
  } cases[] = {
      {dos_keys::kF1, "look", false, {}},
      {dos_keys::kF2, "go north", true, {}},
      {dos_keys::kF3, "", true, {}},
      {dos_keys::kF4, "open door", false, {}},
      {dos_keys::kF5, d30, false, {}},
      {dos_keys::kF6, d30 + "1", false, {"Too long text."}},
      {dos_keys::kF10, " take all", false, {}},
      {dos_keys::kF11, "Inv", true, {}},
      {dos_keys::kF12, "score", false, {}},
      // The line break before the next section is read as a blank.
      {dos_keys::kF9, "ab", false, {"Unexpected end of part."}, 3},
      {dos_keys::kF7, "typed", false, {}},  // F7 is in another section
      {dos_keys::kF8, "typed", false, {}},  // F8 has no entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scan_code);
    Editing ed;
    ed.UseText(kFKeys);
    ed.e.reader.SetTextPos(7);
    EXPECT_EQ(ed.Run("typed" + Ext(c.scan_code)), c.entered);
    EXPECT_EQ(ed.Line(), c.line);
    EXPECT_EQ(ed.reports.messages, c.reports);
    for (const auto& place : ed.reports.places) EXPECT_EQ(place, "voif FKey(byte)");
    EXPECT_EQ(ed.e.reader.GetTextPos(), 7);
    if (c.entered) {
      EXPECT_EQ(ed.HistoryLine(15), c.line.empty() ? "<free>" : c.line);
      EXPECT_TRUE(ed.Swept());
      continue;
    }
    const int cursor = c.cursor < 0 ? static_cast<int>(c.line.size()) : c.cursor;
    EXPECT_EQ(ed.e.editor.CursorPos, cursor);
    if (c.line == "typed") {
      EXPECT_TRUE(ed.fake.Output().ends_with(ExtEcho(c.scan_code) + Redraw("typed", 5)));
    } else {
      // The screen line is wiped, the text printed, then the line redrawn.
      std::string text = c.line;
      text.resize(cursor, ' ');
      EXPECT_TRUE(ed.fake.Output().ends_with(ExtEcho(c.scan_code) + "\r" + std::string(79, ' ') +
                                             "\r" + text + Redraw(c.line, cursor)));
    }
  }
}

TEST(Editor, FunctionKeyTextsGoOnBeingEdited) {
  Editing ed;
  ed.UseText(kFKeys);
  // A key without entry after a key that entered its line does not enter it.
  EXPECT_TRUE(ed.Run(Ext(dos_keys::kF2)));
  EXPECT_EQ(ed.e.editor.FKeyEnter, 1);
  EXPECT_FALSE(ed.Run(Ext(dos_keys::kF8)));
  EXPECT_EQ(ed.e.editor.FKeyEnter, 0);
  EXPECT_TRUE(ed.Run(Ext(dos_keys::kF1) + " around\r"));
  EXPECT_EQ(ed.HistoryLine(15), "look around");
  // Without an [FKEYS] section nothing changes.
  ed.e.layout.FKeysPos = 0;
  EXPECT_FALSE(ed.Run("x" + Ext(dos_keys::kF2)));
  EXPECT_EQ(ed.Line(), "x");
  EXPECT_EQ(ed.e.editor.FKeyEnter, 0);
}

TEST(Editor, PromptOnlyOnABlankLineWithTheCursorInTheFirstColumn) {
  Editing ed;
  ASSERT_FALSE(ed.Run("a\b" + kRight + kLeft));
  // Redraw, prompt, "a", backspace: prompt again; Right moves off column 0, Left comes back.
  EXPECT_EQ(ed.fake.Output(), Redraw("", 0) + kPrompt + "a\b \b" + kPrompt +
                                  ExtEcho(dos_keys::kRight) + " " + ExtEcho(dos_keys::kLeft) +
                                  " \b\b" + kPrompt);
}

// Random editing: whatever the keys, the screen shows the line with the cursor on CursorPos,
// CursorPos stays on the editable part and the hidden part of the line stays blank.
TEST(Editor, TheScreenFollowsTheLine) {
  std::mt19937 random(5);
  const std::string alphabet = "ab \b\x1b\x01\x07\t\x1f\xe9";
  const int scans[] = {dos_keys::kLeft,
                       dos_keys::kRight,
                       dos_keys::kHome,
                       dos_keys::kEnd,
                       dos_keys::kIns,
                       dos_keys::kDel,
                       dos_keys::kUp,
                       dos_keys::kDown,
                       dos_keys::kF1,
                       dos_keys::kF4,
                       dos_keys::kF6,
                       dos_keys::kF8,
                       dos_keys::kF9,
                       1,
                       200};
  for (const uint16_t columns : std::initializer_list<uint16_t>{80, 40}) {
    const int width = columns - 8;
    Editing ed(columns);
    ed.UseText(kFKeys);
    ASSERT_TRUE(ed.Run("hist one\r"));
    ASSERT_TRUE(ed.Run("hist two\r"));
    for (int run = 0; run < 200; ++run) {
      std::string keys;
      const int n = static_cast<int>(random() % 120);
      for (int i = 0; i < n; ++i) {
        if (random() % 3 == 0) {
          keys += Ext(scans[random() % std::size(scans)]);
        } else {
          keys += alphabet[random() % alphabet.size()];
        }
      }
      SCOPED_TRACE(run);
      ASSERT_FALSE(ed.Run(keys));
      const auto& line = ed.e.editor.CmdLine;
      const int cursor = ed.e.editor.CursorPos;
      ASSERT_GE(cursor, 0);
      ASSERT_LT(cursor, width);
      for (int i = width; i < 255; ++i) ASSERT_EQ(line[i], ' ');
      std::string shown(line.begin(), line.begin() + width);
      if (cursor == 0 && ed.Line().empty()) shown[0] = '>';
      EXPECT_EQ(ed.ScreenLine(width), shown);
      EXPECT_EQ(ed.fake.pc.Screen().CursorColumn(), cursor);
    }
  }
}

// Every byte 1 to 255 (but the break, 3) and every scan code, in order and mixed, on screens of
// any width, through the editor, the making and rewriting of the command and its matching.
TEST(Editor, AnyKeysOnAnyScreenStayWithinTheLine) {
  const std::string text = kFKeys.substr(0, kFKeys.find("[END]")) + "F8=" + std::string(40, 'z') +
                           "!\r\n" + "[EQUALWORDS]\r\nN N=N;\r\n" + std::string(200, 'W') +
                           "=X=Z;\r\n=;\r\n[FIRSTDO]\r\nN N.: { M (n) C }\r\n" +
                           std::string(300, 'W') + ",.:M (w)\r\nZ,:C\r\n[END]\r\nF7=x;";
  std::string keys;
  for (int b = 1; b < 256; ++b) {
    if (b != 3) keys += static_cast<char>(b);
  }
  for (int scan = 0; scan < 256; ++scan) keys += Ext(scan);
  keys += std::string(300, 'n') + "\r" + std::string(300, ' ') + "\r";
  std::mt19937 random(11);
  for (int i = 0; i < 6000; ++i) {
    const int b = static_cast<int>(random() % 256);
    if (b == 0) {
      keys += Ext(static_cast<int>(random() % 256));
    } else if (b != 3) {
      keys += static_cast<char>(b);
    }
  }
  for (const uint16_t columns :
       std::initializer_list<uint16_t>{80, 40, 0, 8, 9, 10, 48, 255, 300, 65535}) {
    SCOPED_TRACE(columns);
    Editing ed(columns == 40 ? 40 : 80);
    ed.e.services.Columns = columns;
    ed.UseText(text);
    ed.e.layout.EqualWordsPos = ed.e.layout.FindSection("[EQUALWORDS]");
    ed.e.layout.FirstDoPos = ed.e.layout.FindSection("[FIRSTDO]");
    ed.e.services.LinesLeft = 30000;
    ed.fake.front_end.keys = keys;
    const int width = std::clamp<int>(columns - 8, 1, 255);
    int lines = 0;
    try {
      for (;;) {
        ed.e.editor.EditLine();
        ++lines;
        ASSERT_GE(ed.e.editor.CursorPos, 0);
        ASSERT_LT(ed.e.editor.CursorPos, width);
        ASSERT_LE(ed.e.editor.WordCount, 128);
        Matcher& m = ed.e.matcher;
        m.MakeCmd();
        m.EqualWords();
        ASSERT_GE(m.CmdLength, 1);
        ASSERT_LE(m.CmdLength, 255);
        ASSERT_EQ(m.Cmd[m.CmdLength - 1], kEndOfText);
        ed.e.reader.SetTextPos(ed.e.layout.FirstDoPos);
        ASSERT_EQ(m.CompCmd(), 0);
      }
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 130);
    }
    EXPECT_TRUE(ed.fake.front_end.keys.empty());
    EXPECT_GT(lines, 20);
  }
}

}  // namespace
}  // namespace vellumor
