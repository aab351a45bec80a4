// The shortest cursor moves: each way of moving wins where it is the shortest.
#include "platform/raw_terminal/cursor_moves.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumor {
namespace {

TEST(CursorMoves, TheShortestWayWins) {
  const struct {
    int from_row, from_column, row, column;
    bool rewrite;  // the cells on the way may be written again ("." each)
    const char* moves;
  } cases[] = {
      {3, 4, 3, 4, false, ""},
      {-1, -1, 0, 0, false, "\x1b[H"},
      {-1, -1, 2, 4, false, "\x1b[3;5H"},
      {-1, -1, 6, 0, false, "\x1b[7H"},
      {5, 10, 5, 11, false, "\x1b[C"},
      {5, 10, 5, 11, true, "."},
      {5, 10, 5, 13, true, "..."},
      {5, 10, 5, 30, true, "\x1b[20C"},
      {5, 10, 5, 8, false, "\b\b"},
      {5, 10, 5, 0, false, "\r"},
      {5, 70, 5, 2, true, "\r.."},
      {5, 10, 6, 0, false, "\n\r"},
      {5, 10, 7, 10, false, "\n\n"},
      {5, 10, 4, 10, false, "\x1b[A"},
      {0, 0, 20, 0, false, "\x1b[21H"},
      {0, 0, 20, 5, false, "\x1b[21;6H"},
      {5, 10, 12, 10, false, "\x1b[7B"},
  };
  const RewriteCells dots = [](int, int from, int to, std::string& out) {
    out.append(static_cast<size_t>(to - from), '.');
    return true;
  };
  for (const auto& c : cases) {
    std::string out;
    AppendShortestMove(out, c.from_row, c.from_column, c.row, c.column,
                       c.rewrite ? dots : RewriteCells());
    EXPECT_EQ(out, c.moves) << c.from_row << "," << c.from_column << " to " << c.row << ","
                            << c.column;
  }
}

TEST(CursorMoves, TabsToTheStopsOnTheWayWhereTheyAreShorter) {
  const struct {
    int from_row, from_column, row, column;
    bool rewrite;
    const char* moves;
  } cases[] = {
      {5, 9, 5, 16, false, "\t"},
      {5, 50, 5, 72, false, "\t\t\t"},
      {5, 9, 5, 20, false, "\x1b[11C"},  // a tab and four steps are no shorter
      {5, 9, 5, 22, false, "\t\t\b\b"},  // past the cell and back
      {5, 9, 5, 31, false, "\t\t\t\b"},
      {5, 9, 5, 11, true, ".."},  // written again
      {5, 70, 6, 8, false, "\n\r\t"},
      {5, 75, 5, 78, false, "\x1b[3C"},  // the tab would stop at the last column, not past it
  };
  const RewriteCells dots = [](int, int from, int to, std::string& out) {
    out.append(static_cast<size_t>(to - from), '.');
    return true;
  };
  for (const auto& c : cases) {
    std::string out;
    AppendShortestMove(out, c.from_row, c.from_column, c.row, c.column,
                       c.rewrite ? dots : RewriteCells(), TabStops{8, 80});
    EXPECT_EQ(out, c.moves) << c.from_row << "," << c.from_column << " to " << c.row << ","
                            << c.column;
  }
}

}  // namespace
}  // namespace vellumor
