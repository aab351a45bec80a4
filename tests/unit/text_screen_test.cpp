// The text screen's rules, case by case, with the screens written out by hand. Each case runs on
// the engine's TextScreen and on the tests' own Teletype, so neither can drift from the rules
// without a failing row here.
#include "platform/pc/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/teletype.h"

namespace vellumor {
namespace {

using testing::Teletype;

struct ScreenCase {
  const char* name;
  std::string bytes;
  std::string text;  // the rows of a 10 x 3 screen, joined by "\n", trailing blanks dropped
  int column;
  int row;
  int bells = 0;
  int scrolls = 0;
};

const std::vector<ScreenCase> kCases = {
    {"glyphs", "abc", "abc", 3, 0},
    {"line feed starts the next row at column 0", "ab\ncd", "ab\ncd", 2, 1},
    {"return goes to column 0 of the same row", "abcd\rX", "Xbcd", 1, 0},
    {"CR LF is one new line", "ab\r\ncd", "ab\ncd", 2, 1},
    {"backspace goes one back and erases nothing", "abc\b\bX", "aXc", 2, 0},
    {"backspace at column 0 stays in the row", "ab\n\b\bX", "ab\nX", 1, 1},
    {"backspace after a wrap stays in the new row", "0123456789\bX", "0123456789\nX", 1, 1},
    {"\\b \\b erases the last glyph", "ab\b \b", "a", 1, 0},
    {"bell moves nothing", "a\ab\a", "ab", 2, 0, 2},
    {"tab from column 0 goes to 8", "\tX", "        X", 9, 0},
    {"tab from column 3 goes to 8", "abc\tX", "abc     X", 9, 0},
    {"tab from a stop goes to the next stop", "12345678\tX", "12345678\nX", 1, 1},
    {"tab overwrites with blanks", "abcdefgh\r\tX", "        X", 9, 0},
    {"tab past the last stop ends at the next row's start", "123456789\tX", "123456789\nX", 1, 1},
    {"the last column wraps", "0123456789ab", "0123456789\nab", 2, 1},
    {"a line feed after a full row leaves one row empty", "0123456789\nX", "0123456789\n\nX", 1, 2},
    {"below the last row the screen scrolls", "1\n2\n3\n4", "2\n3\n4", 1, 2, 0, 1},
    {"wrapping on the last row scrolls", "1\n2\n0123456789X", "2\n0123456789\nX", 1, 2, 0, 1},
    {"scrolls past a whole screen keep the rows in order", "1\n2\n3\n4\n5\n6\n7\n8", "6\n7\n8", 1,
     2, 0, 5},
    {"a row written after many scrolls lands on the cursor's row",
     "1\n2\n3\n4\n5\rX\n\n0123456789ab", "\n0123456789\nab", 2, 2, 0, 5},
    {"line feeds clear the screen by scrolling", "abc\n\n\n\n", "", 0, 2, 0, 2},
    {"every other byte is a glyph", "\x01\x1A\x19\xDB", "\x01\x1A\x19\xDB", 4, 0},
    {"a zero byte is a glyph", std::string("a\0b", 3), std::string("a\0b", 3), 3, 0},
};

class TextScreenRules : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(TextScreenRules, TextScreenFollowsTheRule) {
  const ScreenCase& c = GetParam();
  SCOPED_TRACE(c.name);
  TextScreen screen(10, 3);
  const int bells = screen.Write(c.bytes);
  EXPECT_EQ(screen.Text(), c.text);
  EXPECT_EQ(screen.CursorColumn(), c.column);
  EXPECT_EQ(screen.CursorRow(), c.row);
  EXPECT_EQ(bells, c.bells);
  EXPECT_EQ(screen.ScrollCount(), static_cast<uint64_t>(c.scrolls));
}

TEST_P(TextScreenRules, TestTeletypeFollowsTheRule) {
  const ScreenCase& c = GetParam();
  SCOPED_TRACE(c.name);
  Teletype screen(10, 3);
  screen.Write(c.bytes);
  EXPECT_EQ(screen.Text(), c.text);
  EXPECT_EQ(screen.CursorColumn(), c.column);
  EXPECT_EQ(screen.CursorRow(), c.row);
  EXPECT_EQ(screen.Bells(), c.bells);
  EXPECT_EQ(screen.Scrolls(), c.scrolls);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextScreenRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ScreenCase>& param) {
                           return "Case" + std::to_string(param.index);
                         });

TEST(TextScreen, ATabOnANarrowRowEndsAtTheRowsEnd) {
  // 12 columns: the stop at 16 lies beyond the row, so the tab ends where the row wraps.
  TextScreen screen(12, 2);
  screen.Write("abcdefghi\tX");
  EXPECT_EQ(screen.Text(), "abcdefghi\nX");
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(TextScreen, RowTextAndCellsShowTheGrid) {
  TextScreen screen(10, 3);
  screen.Write("a c  \n\n  x");
  EXPECT_EQ(screen.RowText(0), "a c");
  EXPECT_EQ(screen.RowText(1), "");
  EXPECT_EQ(screen.RowText(2), "  x");
  EXPECT_EQ(screen.Cell(1, 0), ' ');
  EXPECT_EQ(screen.Cell(2, 2), 'x');
  EXPECT_EQ(screen.Cell(9, 2), ' ');
}

TEST(TextScreen, ResetClearsAndTakesTheNewSize) {
  TextScreen screen(10, 3);
  screen.Write("abc\ndef\nghi\njkl");  // scrolled once
  screen.Reset(40, 25);
  EXPECT_EQ(screen.Columns(), 40);
  EXPECT_EQ(screen.Rows(), 25);
  EXPECT_EQ(screen.Text(), "");
  EXPECT_EQ(screen.CursorColumn(), 0);
  EXPECT_EQ(screen.CursorRow(), 0);
  screen.Write(std::string(41, 'x'));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.RowText(0), std::string(40, 'x'));
  EXPECT_EQ(screen.RowText(1), "x");
}

TEST(TextScreen, TheStartScreenIs80By25) {
  TextScreen screen;
  EXPECT_EQ(screen.Columns(), 80);
  EXPECT_EQ(screen.Rows(), 25);
  screen.Write(std::string(24, '\n') + "last");
  EXPECT_EQ(screen.ScrollCount(), 0u);
  screen.Write("\n");
  EXPECT_EQ(screen.ScrollCount(), 1u);
  EXPECT_EQ(screen.RowText(23), "last");
}

}  // namespace
}  // namespace vellumor
