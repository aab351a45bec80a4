/*
 * Builds candidate escape sequences for a cursor move and keeps the one with the fewest bytes.
 * AppendShortestMove weighs an absolute position against a vertical move followed by a horizontal
 * one; Horizontal and Forward make the same kind of choice among steps, back spaces, tabs,
 * rewritten cells and a return to column 0. Comparisons are strict, so on a tie the candidate
 * built first stays.
 */
#include "platform/raw_terminal/cursor_moves.h"

namespace vellumor {
namespace {

// The terminal counts from 1 and takes a missing number as 1: (4, 0) becomes ESC [5H and (4, 9)
// becomes ESC [5;10H.
std::string Absolute(int row, int column) {
  if (row == 0 && column == 0) return "\x1b[H";
  std::string out = "\x1b[" + std::to_string(row + 1);
  if (column > 0) out += ";" + std::to_string(column + 1);
  return out + "H";
}

// `count` must be at least 1. A count of 1 is left out, which makes the sequence three bytes long.
std::string Steps(int count, char final_byte) {
  return "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + final_byte;
}

std::string Vertical(int from_row, int row) {
  if (row > from_row) {
    const int down = row - from_row;
    // Three line feeds are shorter than the four bytes of ESC [3B; from four rows on they save
    // nothing.
    return down <= 3 ? std::string(static_cast<size_t>(down), '\n') : Steps(down, 'B');
  }
  if (row < from_row) return Steps(from_row - row, 'A');
  return "";
}

// Forward along `row` from `from_column` to `column`: steps, the cells on the way written
// again, or tabs to the stops on the way and the rest from the last.
std::string Forward(int row, int from_column, int column, const RewriteCells& rewrite,
                    const TabStops& tabs) {
  if (column == from_column) return "";
  std::string best = Steps(column - from_column, 'C');
  std::string written;
  if (rewrite && rewrite(row, from_column, column, written) && written.size() < best.size()) {
    best = written;
  }
  if (tabs.width > 0) {
    // With a width of 8, column 5 gives stop 8, and column 8 gives 16.
    const int stop = (from_column / tabs.width + 1) * tabs.width;
    std::string tabbed = "\t";
    if (stop <= column) {
      // Each recursion starts at a stop further right and never beyond `column`, so it ends.
      tabbed += Forward(row, stop, column, rewrite, tabs);
    } else if (stop < tabs.columns && stop - column <= 3) {
      // Past the cell and back.
      tabbed.append(static_cast<size_t>(stop - column), '\b');
    } else {
      tabbed.clear();
    }
    if (!tabbed.empty() && tabbed.size() < best.size()) best = tabbed;
  }
  return best;
}

// Along `row` from `from_column` to `column`.
std::string Horizontal(int row, int from_column, int column, const RewriteCells& rewrite,
                       const TabStops& tabs) {
  if (column == from_column) return "";
  std::string best;
  if (column > from_column) {
    best = Forward(row, from_column, column, rewrite, tabs);
  } else {
    const int back = from_column - column;
    best = back <= 3 ? std::string(static_cast<size_t>(back), '\b') : Steps(back, 'D');
  }
  if (from_column > 0) {
    // From the start of the row.
    const std::string from_start = "\r" + Forward(row, 0, column, rewrite, tabs);
    // From column 40 to 0 a lone carriage return beats the five bytes of ESC [40D.
    if (from_start.size() < best.size()) best = from_start;
  }
  return best;
}

}  // namespace

void AppendShortestMove(std::string& out, int from_row, int from_column, int row, int column,
                        const RewriteCells& rewrite, const TabStops& tabs) {
  if (from_row == row && from_column == column) return;
  // The absolute form works from anywhere, so it is the fallback when the cursor's place is not
  // known.
  std::string best = Absolute(row, column);
  if (from_row >= 0 && from_column >= 0) {
    // The vertical part comes first, so the cells written again are those of the target row.
    const std::string relative =
        Vertical(from_row, row) + Horizontal(row, from_column, column, rewrite, tabs);
    if (relative.size() < best.size()) best = relative;
  }
  out += best;
}

}  // namespace vellumor
