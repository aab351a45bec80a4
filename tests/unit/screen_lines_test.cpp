// Reader mode's text: rows as UTF-8 lines, written once, the waits' marks and the player's input
// kept apart; the keys a typed line stands for.
#include "platform/lines/screen_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lines/line_keys.h"

namespace vellumor {
namespace {

// Bytes written, then optionally a wait, then more bytes; the lines that came of it.
struct Case {
  const char* name;
  std::string before;
  // When empty, Rendered() makes no AtWait() call, so before and after run on as one stretch of
  // output.
  std::optional<KeyWait> wait;
  std::string after;
  std::string lines;
};

// The wait has to fall between the two writes: what stands at the cursor before it can be a mark,
// and what follows starts with the echo of the input. Passing true puts that input into the text.
// Finish() closes a row that no line feed has ended, so "end" comes out as "end\n".
std::string Rendered(const Case& c, uint16_t code_page = 437) {
  ScreenLines lines(code_page, true);
  lines.Write(c.before);
  if (c.wait) lines.AtWait(*c.wait);
  lines.Write(c.after);
  lines.Finish();
  return lines.TakeText();
}

// The command line editor's start on a fresh row: a carriage return, 72 blanks, 72 backspaces,
// and the prompt with the cursor on it.
std::string PromptRow() {
  // The blanks and backspaces take the cursor to column 72 and back to 0, and the last backspace
  // puts it on the ">". The first typed character therefore overwrites the prompt, and the "> " in
  // the expected lines cannot come from the row itself.
  return "\r" + std::string(72, ' ') + std::string(72, '\b') + ">\b";
}

TEST(ScreenLines, RowsBecomeLinesWrittenOnce) {
  // Rows wrap at 80 columns, so "name" after 80 "=" starts a new row without a line feed. The
  // bell's literal is split because "\x07b" would be read as one escape, and the low bytes are
  // given a length of 6 because the zero byte would otherwise end the string.
  const Case cases[] = {
      {"a row", "abc\n", {}, "", "abc\n"},
      {"trailing blanks cut", "abc   \n", {}, "", "abc\n"},
      {"a row of exactly 80 columns is not glued to the next",
       std::string(80, '=') + "name\n",
       {},
       "",
       std::string(80, '=') + "\nname\n"},
      {"empty rows at the start are not written", "\n\n\nx\n", {}, "", "x\n"},
      {"a cleared screen is one empty line",
       "a\n" + std::string(26, '\n') + "b\n",
       {},
       "",
       "a\n\nb\n"},
      {"a redraw that changes nothing", "abc\rabc\n", {}, "", "abc\n"},
      {"a row rewritten before it is left", "abc\rxy\n", {}, "", "xyc\n"},
      {"the last row without a line feed", "end", {}, "", "end\n"},
      {"a tab to the next stop", "a\tb\n", {}, "", "a       b\n"},
      {"a bell is no text",
       "a\x07"
       "b\n",
       {},
       "",
       "ab\n"},
      {"glyphs of the low bytes, byte 0 as a blank",
       std::string("\x01 \x00x\x7F\n", 6),
       {},
       "",
       "\u263A  x\u2302\n"},
      {"the pause dot is no text", "Taken. \n.\b", KeyWait::Pause, "x\b \b" + std::string(26, '\n'),
       "Taken.\n\n"},
      {"a pause on a row of text", "Taken. .\b", KeyWait::Pause, "x\b \b\n", "Taken.\n"},
      {"the more arrow, then the text over it", "one\n\x19\b", KeyWait::More, "\x0d\b \btwo\n",
       "one\ntwo\n"},
      {"the command typed at the prompt", "Hall\n\n" + PromptRow(), KeyWait::Command,
       "take lamp\r\n\n\n", "Hall\n\n> take lamp\n\n"},
      {"an empty command", PromptRow(), KeyWait::Command, " \b\r\n", ">\n"},
      {"the answer to a question", "\nAbort, Continue?", KeyWait::Choice, "c\n",
       "Abort, Continue?\n> c\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rendered(c), c.lines) << c.name;
}

// The keys leave "ta" after the rubbed-out x, then "tak", and the "e" written after the carriage
// return makes it "eak". None of these states may appear, since a row is written as it stands when
// it is left.
TEST(ScreenLines, TheEditorsRedrawingIsNotWritten) {
  ScreenLines lines(437, true);
  lines.Write(PromptRow());
  // Every key of the line is a wait of its own; the editor redraws the row around them.
  for (const char* typed : {"t", "a", "x", "\b \b", "k\r", "e"}) {
    lines.AtWait(KeyWait::Command);
    lines.Write(typed);
  }
  // Four letters and 68 blanks fill the 72 columns, and the backspaces return to column 0. Enter
  // thus comes with the cursor in front of the word, which must still be written whole.
  lines.Write("\r" + std::string("take") + std::string(68, ' ') + std::string(72, '\b'));
  lines.AtWait(KeyWait::Command);
  lines.Write("\r\n\n\nTaken.\n");
  EXPECT_EQ(lines.TakeText(), "> take\n\nTaken.\n");
}

TEST(ScreenLines, InputIsLeftOutWhereTheTerminalEchoesIt) {
  // With false the row holding "look" is dropped, while the empty rows after it still give their
  // one empty line.
  ScreenLines lines(437, false);
  lines.Write("Hall\n" + PromptRow());
  lines.AtWait(KeyWait::Command);
  lines.Write("look\r\n\n\nA hall.\n");
  EXPECT_EQ(lines.TakeText(), "Hall\n\nA hall.\n");
}

TEST(ScreenLines, LettersOfTheCodePage) {
  // Only the bytes written matter here: Rendered() does not read the name or the expected lines,
  // so both stay empty.
  EXPECT_EQ(Rendered(Case{"", "Hv\xD8zdov \x9F\n", {}, "", ""}, 852), "Hvězdov č\n");
  EXPECT_EQ(Rendered(Case{"", "Hv\x88zdov \x87\n", {}, "", ""}, 867), "Hvězdov č\n");
}

TEST(ScreenLines, AModeChangeClearsTheScreen) {
  ScreenLines lines(437, true);
  lines.Write("text");
  // The clear ends the unfinished row "text" and adds one empty line. From here rows wrap at 40
  // columns, which the 40 "=" followed by "next" prove.
  lines.Cleared(40, 25);
  lines.Write(std::string(40, '=') + "next\n");
  EXPECT_EQ(lines.TakeText(), "text\n\n" + std::string(40, '=') + "\nnext\n");
  EXPECT_EQ(lines.Screen().Columns(), 40);
}

TEST(ScreenLines, WaitsAreSaidInWords) {
  for (KeyWait wait :
       {KeyWait::Key, KeyWait::Pause, KeyWait::More, KeyWait::Command, KeyWait::Choice}) {
    const std::string_view text = ScreenLines::WaitText(wait);
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
  }
  EXPECT_NE(ScreenLines::WaitText(KeyWait::Pause), ScreenLines::WaitText(KeyWait::Command));
}

std::vector<std::pair<int, int>> KeysOf(const LineKeys& keys) {
  std::vector<std::pair<int, int>> out;
  for (const Key& key : keys.keys) out.emplace_back(key.character, key.scan_code);
  return out;
}

TEST(LineKeys, ACommandLineIsTypedAndEntered) {
  // The carriage return at the end must not add an Enter of its own: the five keys hold just one.
  // F1 has character 0 and is known by its scan code, 59.
  const auto keys = KeysForLine("go {F1}\r", KeyWait::Command, 437);
  ASSERT_TRUE(keys);
  const std::vector<std::pair<int, int>> expected = {
      {'g', 0}, {'o', 0}, {' ', 0}, {0, 59}, {13, 0x1C}};
  EXPECT_EQ(KeysOf(*keys), expected);
  const auto entered = KeysForLine("x{Enter}", KeyWait::Command, 437);
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->keys.size(), 2u) << "no second Enter";
}

TEST(LineKeys, AtAKeyWaitTheLineIsOneKey) {
  // An empty line stands for Enter. Of a longer line only the first key counts, so "continue"
  // gives c, and a name in braces such as {Up} is taken as one key.
  struct KeyCase {
    const char* line;
    int character;
    int scan_code;
  } cases[] = {
      {"", 13, 0x1C}, {"c", 'c', 0}, {"continue", 'c', 0}, {"{Up}x", 0, 72}, {"{Esc}", 27, 1}};
  for (const auto& c : cases) {
    const auto keys = KeysForLine(c.line, KeyWait::Pause, 437);
    ASSERT_TRUE(keys) << c.line;
    ASSERT_EQ(keys->keys.size(), 1u) << c.line;
    EXPECT_EQ(keys->keys[0].character, c.character) << c.line;
    EXPECT_EQ(keys->keys[0].scan_code, c.scan_code) << c.line;
  }
}

TEST(LineKeys, LettersOfTheCodePageShiftAndErrors) {
  const auto czech = KeysForLine("č", KeyWait::Command, 852);
  ASSERT_TRUE(czech);
  EXPECT_EQ(czech->keys[0].character, 0x9F);
  // Code page 852 has no "à". The letter is handed back in refused, and the rest of the line is
  // still typed.
  const auto refused = KeysForLine("aàb", KeyWait::Command, 852);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->refused, "à");
  EXPECT_EQ(refused->keys.size(), 3u);  // a, b, Enter
  const auto shifted = KeysForLine("save {Shift}x", KeyWait::Command, 437);
  ASSERT_TRUE(shifted);
  // Five characters, "save" and a blank, come before {Shift}.
  EXPECT_EQ(shifted->shift_from, 5u);
  KeyTextError error;
  // An unknown key name yields no keys at all, and the message names it.
  EXPECT_FALSE(KeysForLine("{F13}", KeyWait::Command, 437, &error));
  EXPECT_NE(error.message.find("F13"), std::string::npos);
  const auto text = KeysForText("ab", 437);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->keys.size(), 2u) << "keys as they stand: no Enter";
}

// Unlike the written lines, InputText() keeps a typed blank at the end. After "EXAMINE " the
// cursor is in column 8 and eight characters come back; after "look at" and three backspaces it is
// in column 4, yet all seven do.
TEST(ScreenLines, TheInputOnTheCommandRowAsItStandsWithItsBlanks) {
  struct InputCase {
    const char* name;
    std::string typed;  // after the prompt row
    std::string input;
  } const cases[] = {
      {"the prompt alone", "", ">"},
      {"a function key's text and its blank", "\rEXAMINE ", "EXAMINE "},
      {"text behind the cursor counts", "\rlook at\b\b\b", "look at"},
  };
  for (const InputCase& c : cases) {
    ScreenLines lines(437, true);
    lines.Write("A hall.\n\n" + PromptRow());
    lines.AtWait(KeyWait::Command);
    lines.Write(c.typed);
    EXPECT_EQ(lines.InputText(), c.input) << c.name;
    // Typing alone enters nothing. The line feed that leaves the row counts the input, even when
    // only the prompt stands there.
    EXPECT_EQ(lines.InputsEntered(), 0u);
    lines.Write("\n");
    EXPECT_EQ(lines.InputsEntered(), 1u) << c.name;
  }
}

}  // namespace
}  // namespace vellumor
