// The shortest bytes that move a terminal's cursor, for front ends that draw only what changed.
#pragma once

#include <functional>
#include <string>

namespace vellumor {

// Writes the cells [from_column, to_column) of `row` as the terminal shows them already (so
// that writing them again only moves the cursor); false when they are not known.
using RewriteCells = std::function<bool(int row, int from_column, int to_column, std::string&)>;

// The tab stops of a terminal of `columns` columns: every `width` columns, as terminals set
// them and curses takes them to be (a tab stops at the last column at the latest); a width of
// 0: moves use no tabs.
struct TabStops {
  int width = 0;
  int columns = 0;
};

// Appends to `out` the shortest way from (from_row, from_column) to (row, column), 0-based: an
// absolute position, or steps up and down (line feeds, which never scroll here since the cursor
// goes to a row below), a carriage return, back spaces, steps forward, or the cells on the way
// written again. A negative `from_row` is a cursor whose place is not known. The terminal must
// not translate line feeds (raw mode without output processing) and must be past any pending
// wrap at the last column. With `tabs`, a tab moves to the next tab stop on the way.
void AppendShortestMove(std::string& out, int from_row, int from_column, int row, int column,
                        const RewriteCells& rewrite = nullptr, const TabStops& tabs = {});

}  // namespace vellumor
