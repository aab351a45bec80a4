// The shortest bytes that move a terminal's cursor, for front ends that draw only what changed.
#pragma once

#include <functional>
#include <string>

namespace vellumor {

// Writes the cells [from_column, to_column) of `row` as the terminal shows them already (so
// that writing them again only moves the cursor); false when they are not known.
using RewriteCells = std::function<bool(int row, int from_column, int to_column, std::string&)>;

// Appends to `out` the shortest way from (from_row, from_column) to (row, column), 0-based: an
// absolute position, or steps up and down (line feeds, which never scroll here since the cursor
// goes to a row below), a carriage return, back spaces, steps forward, or the cells on the way
// written again. A negative `from_row` is a cursor whose place is not known. The terminal must
// not translate line feeds (raw mode without output processing) and must be past any pending
// wrap at the last column.
void AppendShortestMove(std::string& out, int from_row, int from_column, int row, int column,
                        const RewriteCells& rewrite = nullptr);

}  // namespace vellumor
