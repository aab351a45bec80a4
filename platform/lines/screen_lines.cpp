#include "platform/lines/screen_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/code_pages.h"

namespace vellumor {

namespace {

// The letters of a UTF-8 text, each a column of the screen.
size_t Utf8Columns(const std::string& text) {
  size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

}  // namespace

ScreenLines::ScreenLines(uint16_t code_page, bool show_input)
    : rows_(static_cast<size_t>(screen_.Rows())), code_page_(code_page), show_input_(show_input) {}

std::string_view ScreenLines::WaitText(KeyWait wait) {
  switch (wait) {
    case KeyWait::Pause:
      return "[Press Enter to go on.]";
    case KeyWait::More:
      return "[More follows: press Enter.]";
    case KeyWait::Command:
      return "[Type a command.]";
    case KeyWait::Choice:
      return "[Type the letter of your answer.]";
    case KeyWait::Key:
      break;
  }
  return "[Press a key.]";
}

std::string ScreenLines::RowUtf8(int row, int from, int to, int blank_column) const {
  const int start = std::max(from, 0);
  int end = std::min(to, screen_.Columns());
  const uint8_t* cells = screen_.RowCells(row);
  auto byte_at = [&](int column) { return column == blank_column ? uint8_t{' '} : cells[column]; };
  // Trailing blanks are cut: only the cells up to the last that shows something are converted.
  // Most rows left behind are empty (a cleared screen is some 25 of them): they are passed over
  // eight blanks at a time.
  constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
  while (end - start >= 8 && (blank_column < end - 8 || blank_column >= end)) {
    uint64_t eight = 0;
    std::memcpy(&eight, cells + end - 8, sizeof eight);
    if (eight != kEightBlanks) break;
    end -= 8;
  }
  while (end > start && (byte_at(end - 1) == ' ' || byte_at(end - 1) == 0)) --end;
  std::string line;
  line.reserve(static_cast<size_t>(std::max(end - start, 0)));
  for (int column = start; column < end; ++column) {
    // Printable ASCII is the same in every code page: a run of it goes in as it stands.
    int run = column;
    while (run < end && run != blank_column && cells[run] >= 0x20 && cells[run] < 0x7F) ++run;
    line.append(reinterpret_cast<const char*>(cells + column), static_cast<size_t>(run - column));
    if (run == end) break;
    const char32_t code_point = CodePageToUnicode(code_page_, byte_at(run));
    AppendUtf8(line, code_point == 0 ? U' ' : code_point);
    column = run;
  }
  return line;
}

void ScreenLines::AddLine(std::string_view utf8) {
  if (utf8.empty()) {
    if (last_line_empty_) return;
    text_ += '\n';
    last_line_empty_ = true;
    return;
  }
  text_.append(utf8);
  text_ += '\n';
  last_line_empty_ = false;
}

void ScreenLines::AddRowLine(const RowState& state, const std::string& shown) {
  // A row written at a wait and then continued: only what came after it is new.
  if (state.written && !state.written->empty() && shown.rfind(*state.written, 0) == 0) {
    std::string rest = shown.substr(state.written->size());
    rest.erase(0, rest.find_first_not_of(' '));
    AddLine(rest);
  } else {
    AddLine(shown);
  }
}

void ScreenLines::LeaveRow(int row, bool entered) {
  RowState& state = Row(row);
  const bool has_input = state.input_column >= 0;
  const std::string shown = RowUtf8(row, 0, has_input ? state.input_column : screen_.Columns());
  if (!(has_input && shown.empty()) && state.written != shown) AddRowLine(state, shown);
  if (has_input && entered) ++inputs_entered_;
  if (has_input && show_input_ && entered && !state.echoed) {
    const std::string input = RowUtf8(row, state.input_column, screen_.Columns());
    AddLine(input.empty() ? ">" : "> " + input);
  }
  state = RowState{};
}

void ScreenLines::Scrolled() {
  // The top row's state goes with it; its place in the ring is the new bottom row's.
  Row(0) = RowState{};
  top_row_ = (top_row_ + 1) % rows_.size();
}

void ScreenLines::Write(std::string_view bytes) {
  if (!bytes.empty()) finished_ = false;
  for (size_t i = 0; i < bytes.size();) {
    const int row = screen_.CursorRow();
    const uint64_t scrolls = screen_.ScrollCount();
    // A control byte alone, or glyphs up to the row's end: either leaves the row at most once.
    size_t run = 1;
    if (TextScreen::IsGlyph(static_cast<uint8_t>(bytes[i]))) {
      const size_t room = static_cast<size_t>(screen_.Columns() - screen_.CursorColumn());
      while (run < room && i + run < bytes.size() &&
             TextScreen::IsGlyph(static_cast<uint8_t>(bytes[i + run]))) {
        ++run;
      }
    }
    screen_.Write(bytes.substr(i, run));
    i += run;
    if (screen_.ScrollCount() != scrolls) {
      // The row the cursor left moved up with the rest of the screen.
      Scrolled();
      if (row > 0) LeaveRow(row - 1);
    } else if (screen_.CursorRow() != row) {
      LeaveRow(row);
    }
  }
}

void ScreenLines::Cleared(int columns, int rows) {
  WriteCursorRow();
  AddLine("");
  screen_.Reset(columns, rows);
  rows_.assign(static_cast<size_t>(screen_.Rows()), RowState{});
  top_row_ = 0;
}

void ScreenLines::AtWait(KeyWait wait) {
  const int row = screen_.CursorRow();
  const int column = screen_.CursorColumn();
  RowState& state = Row(row);
  const bool input = wait == KeyWait::Command || wait == KeyWait::Choice;
  if (input && (state.input_column < 0 || column < state.input_column)) {
    state.input_column = column;
    state.answer = wait == KeyWait::Choice;
  }
  // The pause dot and the "more" arrow stand under the cursor: marks of the wait, not text.
  const bool marked = wait == KeyWait::Pause || wait == KeyWait::More;
  const std::string shown =
      RowUtf8(row, 0, input ? state.input_column : screen_.Columns(), marked ? column : -1);
  if (shown.empty() || state.written == shown) return;
  AddRowLine(state, shown);
  state.written = shown;
}

void ScreenLines::Finish(bool with_cursor_row) {
  if (finished_) return;
  if (with_cursor_row) {
    WriteCursorRow();
  } else {
    Row(screen_.CursorRow()) = RowState{};
  }
  finished_ = true;
}

void ScreenLines::WriteCursorRow() {
  const int row = screen_.CursorRow();
  const RowState& state = Row(row);
  const bool blank = RowUtf8(row, 0, screen_.Columns()).empty();
  // A command line that was never entered is no command; an answer is given by its key.
  if (!blank || state.written) LeaveRow(row, state.answer);
}

std::string ScreenLines::InputText() const {
  const int row = screen_.CursorRow();
  const int from = Row(row).input_column;
  if (from < 0) return {};
  // Blanks before the cursor are typed too ("EXAMINE " and then the word).
  int to = screen_.CursorColumn();
  for (int column = from; column < screen_.Columns(); ++column) {
    const uint8_t byte = screen_.Cell(column, row);
    if (byte != ' ' && byte != 0) to = std::max(to, column + 1);
  }
  std::string text = RowUtf8(row, from, to);
  text.append(static_cast<size_t>(std::max(0, to - from)) - Utf8Columns(text), ' ');
  return text;
}

std::string ScreenLines::TakeText() {
  std::string text;
  text.swap(text_);
  return text;
}

}  // namespace vellumor
