// The lines of the web page's live region: where the screen breaks them, in UTF-8, and a line
// still being written handed over in parts without repeating a word.
#include "platform/web/live_lines.h"

#include <gtest/gtest.h>

namespace vellumor {
namespace {

using Lines = std::vector<std::string>;

TEST(LiveLines, LinesEndWhereTheScreenBreaksThem) {
  struct Case {
    const char* name;
    std::string bytes;
    int columns;
    Lines lines;
    std::string unfinished;
  };
  const Case cases[] = {
      {"line ends, blank lines and trailing blanks dropped",
       "One  \r\n\r\nTwo\n",
       80,
       {"One", "Two"},
       ""},
      {"a full row goes on to the next", "abcdefghij", 4, {"abcd", "efgh"}, "ij"},
      {"a word cut by the row's end", "and a road", 6, {"and a"}, "road"},
      {"carriage return writes over", "xx\rab", 80, {}, "ab"},
      {"backspace, blank, backspace takes a letter back", "lookk\b \b", 80, {}, "look"},
      {"backspace alone only moves the cursor", "lookk\b", 80, {}, "lookk"},
      {"tabs to the next multiple of 8", "a\tb", 80, {}, "a       b"},
      {"bells are not text", "\aoops\a", 80, {}, "oops"},
      // The demo's accents in 852: e with caron (D8h).
      {"the code page's letters in UTF-8", "Hv\xD8zdov\n", 80, {"Hv\xC4\x9Bzdov"}, ""},
  };
  for (const Case& c : cases) {
    LiveLines live;
    EXPECT_EQ(live.Write(c.bytes, 852, c.columns), c.lines) << c.name;
    EXPECT_EQ(live.TakeUnfinished(), c.unfinished) << c.name;
  }
}

TEST(LiveLines, APromptAndTheTypingAreHandedOverOnce) {
  LiveLines live;
  EXPECT_EQ(live.Write("\n> ", 437, 80), Lines{});
  EXPECT_EQ(live.TakeUnfinished(), ">");
  EXPECT_EQ(live.TakeUnfinished(), "");
  // The echo of the typed command, a letter taken back, then Enter: only the rest is new.
  EXPECT_EQ(live.Write("lookx\b \b", 437, 80), Lines{});
  EXPECT_EQ(live.Write("\n", 437, 80), Lines{"look"});
  // The prompt drawn again over itself, as the line editor does, then a recalled command.
  live.Write("> ", 437, 80);
  EXPECT_EQ(live.TakeUnfinished(), ">");
  EXPECT_EQ(
      live.Write("\r" + std::string(79, ' ') + std::string(79, '\b') + "> take lamp\n", 437, 80),
      Lines{"take lamp"});
}

}  // namespace
}  // namespace vellumor
