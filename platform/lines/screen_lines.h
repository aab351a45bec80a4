// Reader mode's text: what appears on the text screen, written once in reading order as UTF-8
// lines. A renderer over the same screen model as every front end: it takes the bytes the
// program writes, keeps its own TextScreen of them, and writes a row when the cursor leaves it.
//
// Each row becomes one line without its trailing blanks, so rows of exactly the screen's width
// never run into the next; runs of empty lines (a cleared screen, the blank lines around the
// prompt) become one empty line. A row is written again only when it changed, so redraws that
// change nothing, cursor moves and the command line editor's own redrawing are not written. At a
// wait the row under the cursor is written as far as it shows (the pause dot and the "more" arrow
// are the wait's own marks and left out); what the player types on a row at a command or an
// answer is the player's input, written as "> TEXT" when the row is left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/front_end.h"
#include "platform/pc/text_screen.h"

namespace vellumor {

class ScreenLines {
 public:
  // With `show_input`, the player's input on the screen is written as "> TEXT" lines; a front
  // end whose input the terminal echoes already leaves it out.
  explicit ScreenLines(uint16_t code_page = 437, bool show_input = true);

  // Bytes in the program's code page, as the BIOS teletype takes them.
  void Write(std::string_view bytes);
  // A mode change cleared the screen to `columns` x `rows`.
  void Cleared(int columns, int rows);
  // The program prints in `code_page` from now on.
  void SetCodePage(uint16_t code_page) { code_page_ = code_page; }
  // The program waits for a key of `wait`: the row under the cursor is written as far as it
  // shows.
  void AtWait(KeyWait wait);
  // The player's input on the row under the cursor as it stands, up to the cursor or its last
  // letter, whichever comes later.
  std::string InputText() const;
  // The player's input on the row under the cursor was written already: it is not written again
  // when the row is left.
  void InputEchoed() { Row(screen_.CursorRow()).echoed = true; }
  // The program ended: the row under the cursor is written as far as it goes, unless
  // `with_cursor_row` is false (then it is dropped).
  void Finish(bool with_cursor_row = true);
  // A line of the front end's own (a wait said in words, a note), with the same folding of
  // empty lines.
  void AddLine(std::string_view utf8);

  // The lines written since the last call, each ended by "\n".
  std::string TakeText();
  const TextScreen& Screen() const { return screen_; }
  // Row `row` of the screen as UTF-8, without its trailing blanks.
  std::string RowText(int row) const { return RowUtf8(row, 0, screen_.Columns()); }
  uint16_t CodePage() const { return code_page_; }
  // How many rows holding the player's input were left, their input entered, so far.
  uint64_t InputsEntered() const { return inputs_entered_; }

  // The words that say a wait, as reader mode writes them on a line of their own.
  static std::string_view WaitText(KeyWait wait);

 private:
  struct RowState {
    std::optional<std::string> written;  // what was written of the row so far
    int input_column = -1;               // where the player's input starts on it, or -1
    bool answer = false;                 // the input is the key of an answer, not a command
    bool echoed = false;                 // the input was written already
  };

  // The UTF-8 text of `row` from `from` to `to` (columns), trailing blanks removed.
  std::string RowUtf8(int row, int from, int to, int blank_column = -1) const;
  // Writes `shown`, the row's text now, or what of it is new behind what was written of it.
  void AddRowLine(const RowState& state, const std::string& shown);
  // The cursor left `row`; `entered` when the player's input on it was entered.
  void LeaveRow(int row, bool entered = true);
  // The row under the cursor as far as it goes, as if the cursor left it.
  void WriteCursorRow();
  void Scrolled();

  TextScreen screen_;
  // The state of each row of the screen: a ring, as the screen's rows are, so that a scroll
  // moves `top_row_` instead of every row's state.
  RowState& Row(int row) { return rows_[(top_row_ + static_cast<size_t>(row)) % rows_.size()]; }
  const RowState& Row(int row) const {
    return rows_[(top_row_ + static_cast<size_t>(row)) % rows_.size()];
  }
  std::vector<RowState> rows_;
  size_t top_row_ = 0;
  uint16_t code_page_;
  bool show_input_;
  bool finished_ = false;
  uint64_t inputs_entered_ = 0;
  bool last_line_empty_ = true;  // no empty line before the first text
  std::string text_;
};

}  // namespace vellumor
