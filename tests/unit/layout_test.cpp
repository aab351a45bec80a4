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

TEST(Layout, Searches) {
  const std::string k33(33, 'K');
  const std::string k34(34, 'K');
  enum class Search { Section, Key };
  struct Case {
    const char* what;
    std::string text;  // the file, from position 0
    int32_t start;     // TextPos before the search
    Search search;
    std::string target;
    int32_t found;  // the result: TextPos just behind the match, or 0
    int32_t after;  // TextPos afterwards
  } cases[] = {
      {"lower case", "TEXT[info]x", 0, Search::Section, "[INFO]", 10, 10},
      {"mixed case key", "TEXT Name=x", 0, Search::Key, "NAME=", 10, 10},
      {"a blank inside", "TEXT[ INFO]x", 0, Search::Section, "[INFO]", 0, 13},
      {"only letters fold", "TEXT[\xE1]", 0, Search::Section, "[\xC1]", 0, 8},
      {"first occurrence, inside a text", "TEXTM ([LASTDO]) [LASTDO]", 0, Search::Section,
       "[LASTDO]", 15, 15},
      {"from TextPos on", "TEXTM ([LASTDO]) [LASTDO]", 8, Search::Section, "[LASTDO]", 25, 25},
      {"a longer key's end", "TEXT[I]\nNICKNAME=a NAME=b", 7, Search::Key, "NAME=", 17, 17},
      {"a key stops at [", "TEXT[I]\nA=1\n[J]\nNAME=b", 7, Search::Key, "NAME=", 0, 13},
      {"a section does not", "TEXT[I]\nA=1\n[J]\nNAME=b", 7, Search::Section, "NAME=", 21, 21},
      {"the end of the file", "TEXT[I]", 0, Search::Section, "[J]", 0, 8},
      {"an inner end mark", "TEXT\x1a[I]", 0, Search::Section, "[I]", 0, 5},
      {"33 characters", "TEXT " + k33 + " ", 0, Search::Key, k33, 38, 38},
      {"34 characters", "TEXT " + k34 + " ", 0, Search::Key, k34, 0, 41},
      {"runs of blanks read as one", "TEXTA  \r\n B", 0, Search::Key, "A B", 11, 11},
      {"a line end alone", "TEXTA\r\nB", 0, Search::Key, "A B", 8, 8},
      {"two blanks never match", "TEXTA  B", 0, Search::Key, "A  B", 0, 9},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FakePc fake;
    RecordedReports reports;
    Engine e{fake.pc, &reports};
    UseGameText(e, c.text);
    e.reader.SetTextPos(c.start);
    const int32_t found =
        c.search == Search::Section ? e.layout.FindSection(c.target) : e.layout.FindKey(c.target);
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_EQ(e.reader.GetTextPos(), c.after) << c.what;
    EXPECT_TRUE(reports.messages.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vellumor
