#include "platform/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/host_services/write_all.h"
#include "platform/pc/code_pages.h"
#include "platform/pc/dos_keys.h"
#include "platform/pc/text_screen.h"
#include "platform/raw_terminal/cursor_moves.h"

namespace vellumor {
namespace {

// The kitty keyboard protocol's flags: disambiguate, report releases, report alternate keys,
// report every key as a sequence (so that Shift alone is reported), report the text typed.
constexpr const char* kKittyPush = "\x1b[>31u\x1b[?u";
constexpr const char* kKittyPop = "\x1b[<u";

void AppendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

// What a cell shows on the terminal: byte 0 is a blank, and the soft hyphen of 852, which
// terminals may show as nothing, is a hyphen, as the VGA font draws it.
char32_t Shown(uint16_t code_page, uint8_t byte) {
  const char32_t code_point = CodePageToUnicode(code_page, byte);
  if (code_point == 0) return U' ';
  if (code_point == 0xAD) return U'-';
  return code_point;
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(TerminalOptions options)
    : options_(options), decoder_(options.code_page), raw_(options.input_fd, options.output_fd) {
#ifdef TIOCLINUX
  char shift_query = 6;  // TIOCL_GETSHIFTSTATE: answered only by the Linux console
  linux_console_ = ioctl(options_.input_fd, TIOCLINUX, &shift_query) == 0;
#endif
  TakeOver();
}

TerminalFrontEnd::~TerminalFrontEnd() {
  screen_ = nullptr;  // the screen may be gone already: only an explicit Release copies it
  Release();
}

// The last screen's lines, from the first to the last that holds anything: the alternate screen
// goes away at the end, and the player should still read the game's last words, as on DOS.
std::string TerminalFrontEnd::LastScreenText() const {
  if (screen_ == nullptr || TooSmall(*screen_)) return "";
  return ScreenTextInUtf8(*screen_, options_.code_page);
}

void TerminalFrontEnd::Release() {
  if (released_) return;
  released_ = true;
  const std::string last_screen = taken_over_ ? LastScreenText() : "";
  std::string errors;
  errors.swap(kept_errors_);  // they follow the last screen
  HandBack(true);
  WriteAll(last_screen);
  vellumor::WriteAll(2, errors);
}

bool TerminalFrontEnd::KeepError(std::string_view text) {
  if (!taken_over_ || !isatty(2)) return false;
  kept_errors_.append(text);
  return true;
}

void TerminalFrontEnd::TakeOver() {
  if (taken_over_) return;
  // What puts the terminal back comes first, so that it stands ready for a signal.
  std::string leave = "\x1b[r";
  if (!linux_console_) leave += kKittyPop;
  leave += "\x1b[?1049l\x1b[?25h";
  std::string enter = "\x1b[?1049h\x1b[H\x1b[2J";
  if (!linux_console_) enter += kKittyPush;
  if (!raw_.Enter(enter, leave)) return;
  taken_over_ = true;
  shown_.clear();
  term_row_ = term_column_ = -1;
  ReadTerminalSize();
}

void TerminalFrontEnd::HandBack(bool for_good) {
  if (!taken_over_) return;
  taken_over_ = false;
  // At the very end, what the player typed ahead (and any late answer of the terminal) is
  // dropped rather than left for the shell to run.
  raw_.Leave(for_good);
  vellumor::WriteAll(2, kept_errors_);
  kept_errors_.clear();
}

void TerminalFrontEnd::BeforeChild() {
  HandBack(false);
}

void TerminalFrontEnd::AfterChild() {
  TakeOver();
  if (screen_ != nullptr) Draw(*screen_, 0);
}

void TerminalFrontEnd::WriteAll(const std::string& bytes) {
  vellumor::WriteAll(options_.output_fd, bytes);
}

void TerminalFrontEnd::ReadTerminalSize() {
  raw_.Size(terminal_columns_, terminal_rows_);
}

bool TerminalFrontEnd::TooSmall(const TextScreen& screen) const {
  return terminal_columns_ < screen.Columns() || terminal_rows_ < screen.Rows();
}

bool TerminalFrontEnd::ResizePending() {
  return raw_.TakeWake();
}

void TerminalFrontEnd::HandleResize() {
  ReadTerminalSize();
  shown_.clear();
  if (screen_ != nullptr) Draw(*screen_, 0);
}

void TerminalFrontEnd::Draw(const TextScreen& screen, int bells) {
  if (!taken_over_) return;
  screen_ = &screen;
  std::string out;
  if (bells > 0) out += '\a';
  const int columns = screen.Columns();
  const int rows = screen.Rows();
  if (TooSmall(screen)) {
    const std::string lines[] = {
        "This game needs a terminal of " + std::to_string(columns) + " x " + std::to_string(rows) +
            " characters.",
        "This one has " + std::to_string(terminal_columns_) + " x " +
            std::to_string(terminal_rows_) + ": please make it larger.",
    };
    out += "\x1b[H\x1b[2J";
    for (int i = 0; i < 2 && i < terminal_rows_; ++i) {
      AppendCursorTo(out, i, 0);
      out += lines[i].substr(0, static_cast<size_t>(terminal_columns_));
    }
    shown_.clear();
    term_row_ = term_column_ = -1;
    WriteAll(out);
    return;
  }

  const size_t count = static_cast<size_t>(columns) * rows;
  std::vector<char32_t> want(count);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      want[static_cast<size_t>(row) * columns + column] =
          Shown(options_.code_page, screen.Cell(column, row));
    }
  }
  const uint64_t scrolls = screen.ScrollCount() - shown_scrolls_;
  shown_scrolls_ = screen.ScrollCount();
  std::string cells;
  if (shown_.size() != count || shown_columns_ != columns) {
    cells += "\x1b[H\x1b[2J";
    shown_.assign(count, U' ');
    shown_columns_ = columns;
    term_row_ = term_column_ = 0;
  }
  // Three ways to the new screen: from what the terminal shows, from it scrolled as the BIOS
  // scrolled it, and from a cleared screen. The shortest is sent.
  const std::vector<char32_t> before = shown_;
  Drawing best = DrawCells(std::move(shown_), want, columns, rows, cells);
  if (best.cells.empty() && best.term_row == screen.CursorRow() &&
      best.term_column == screen.CursorColumn()) {
    // Nothing changed.
  } else {
    if (scrolls > 0 && scrolls < static_cast<uint64_t>(rows)) {
      const auto k = static_cast<ptrdiff_t>(scrolls) * columns;
      std::vector<char32_t> scrolled(before.begin() + k, before.end());
      scrolled.resize(count, U' ');
      std::string scroll = cells + "\x1b[1;" + std::to_string(rows) + "r";
      AppendCursorTo(scroll, rows - 1, 0);
      scroll.append(static_cast<size_t>(scrolls), '\n');
      scroll += "\x1b[r";  // which puts the cursor at the top left
      Drawing by_scroll = DrawCells(std::move(scrolled), want, columns, rows, scroll, 0, 0);
      if (by_scroll.cells.size() < best.cells.size()) best = std::move(by_scroll);
    }
    Drawing by_clear =
        DrawCells(std::vector<char32_t>(count, U' '), want, columns, rows, cells + "\x1b[2J");
    if (by_clear.cells.size() < best.cells.size()) best = std::move(by_clear);
  }
  shown_ = std::move(best.shown);
  cells = std::move(best.cells);
  term_row_ = best.term_row;
  term_column_ = best.term_column;
  const RewriteCells rewrite = [&](int row, int from, int to, std::string& written) {
    for (int column = from; column < to; ++column) {
      AppendUtf8(written, shown_[static_cast<size_t>(row) * columns + column]);
    }
    return true;
  };
  std::string cursor;
  AppendShortestMove(cursor, term_row_, term_column_, screen.CursorRow(), screen.CursorColumn(),
                     rewrite);
  term_row_ = screen.CursorRow();
  term_column_ = screen.CursorColumn();
  // The cursor is hidden while it travels over a larger drawing, so that it does not flicker.
  if (cells.size() > 16) {
    out += "\x1b[?25l" + cells + cursor + "\x1b[?25h";
  } else {
    out += cells + cursor;
  }
  if (!out.empty()) WriteAll(out);
}

TerminalFrontEnd::Drawing TerminalFrontEnd::DrawCells(std::vector<char32_t> shown,
                                                      const std::vector<char32_t>& want,
                                                      int columns, int rows, std::string prefix,
                                                      int term_row, int term_column) const {
  Drawing drawing{std::move(shown), std::move(prefix), term_row, term_column};
  std::vector<char32_t>& now = drawing.shown;
  std::string& out = drawing.cells;
  // Cells on the way to the next change may be written again as they stand when that is
  // shorter than a move: only cells already right lie between the cursor and the next change.
  const RewriteCells rewrite = [&](int row, int from, int to, std::string& written) {
    for (int column = from; column < to; ++column) {
      AppendUtf8(written, now[static_cast<size_t>(row) * columns + column]);
    }
    return true;
  };
  auto move_to = [&](int row, int column) {
    AppendShortestMove(out, drawing.term_row, drawing.term_column, row, column, rewrite);
    drawing.term_row = row;
    drawing.term_column = column;
  };
  for (int row = 0; row < rows; ++row) {
    const char32_t* wanted = &want[static_cast<size_t>(row) * columns];
    char32_t* cell = &now[static_cast<size_t>(row) * columns];
    int last_text = columns - 1;  // the row is blank behind it
    while (last_text >= 0 && wanted[last_text] == U' ') --last_text;
    for (int column = 0; column < columns; ++column) {
      if (cell[column] == wanted[column]) continue;
      if (column > last_text) {
        // Only blanks from here on: erase the rest of the row when that is shorter.
        const auto left =
            std::count_if(cell + column, cell + columns, [](char32_t c) { return c != U' '; });
        if (left >= 3) {
          move_to(row, column);
          out += "\x1b[K";
          std::fill(cell + column, cell + columns, U' ');
          break;
        }
      }
      move_to(row, column);
      AppendUtf8(out, wanted[column]);
      cell[column] = wanted[column];
      ++drawing.term_column;
      // In the last column the terminal waits to wrap: only a fresh position is certain.
      if (drawing.term_column >= terminal_columns_) drawing.term_row = drawing.term_column = -1;
    }
  }
  return drawing;
}

void TerminalFrontEnd::ShowOutput(std::string_view bytes, const TextScreen& screen) {
  if (!taken_over_) return;
  if (ResizePending()) {
    // As in a key wait: the terminal may have moved or dropped what it showed.
    ReadTerminalSize();
    shown_.clear();
  }
  Draw(screen, static_cast<int>(std::count(bytes.begin(), bytes.end(), '\a')));
}

void TerminalFrontEnd::VideoModeChanged(int, const TextScreen& screen) {
  shown_.clear();
  Draw(screen, 0);
}

void TerminalFrontEnd::DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) {
  options_.code_page = code_page;
  decoder_.SetCodePage(code_page);
  // The cells keep their bytes; only those whose letter differs in the new page are drawn.
  Draw(screen, 0);
}

TerminalFrontEnd::Input TerminalFrontEnd::ReadInput(int timeout_ms) {
  pollfd fds[2] = {{options_.input_fd, POLLIN, 0}, {raw_.WakeFd(), POLLIN, 0}};
  const nfds_t count = raw_.WakeFd() >= 0 ? 2 : 1;
  const int ready = poll(fds, count, timeout_ms);
  if (ready < 0) return errno == EINTR ? Input::Interrupted : Input::Gone;
  if (ready == 0) return Input::Nothing;
  if (count == 2 && (fds[1].revents & POLLIN) && ResizePending()) HandleResize();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[512];
    const ssize_t n = ::read(options_.input_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Input::Interrupted;
    if (n <= 0) {
      terminal_gone_ = true;
      return Input::Gone;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    CollectKeys();
    return Input::Data;
  }
  return Input::Interrupted;  // only the size changed
}

void TerminalFrontEnd::CollectKeys() {
  InputEvent event;
  while (decoder_.Next(event)) {
    if (event.kind == InputEvent::Kind::Refused) {
      WriteAll("\a");
    } else {
      keys_.push_back(event.key);
    }
  }
}

Key TerminalFrontEnd::WaitKey() {
  for (;;) {
    if (!keys_.empty()) {
      const bool small = screen_ != nullptr && TooSmall(*screen_);
      if (!small) {
        const Key key = keys_.front();
        keys_.erase(keys_.begin());
        return key;
      }
      // While the notice stands the program waits, except for a break.
      const auto brk = std::find_if(keys_.begin(), keys_.end(), [](const Key& k) {
        return k.character == dos_keys::kCharBreak;
      });
      if (brk != keys_.end()) {
        keys_.clear();
        return Key{Key::Kind::Pressed, 3, 0};
      }
    }
    if (terminal_gone_ || !taken_over_) return Key{Key::Kind::EndOfInput};
    const bool pending = decoder_.Pending();
    const Input input = ReadInput(pending ? kLoneEscapeWaitMs : -1);
    if (input == Input::Gone) return Key{Key::Kind::EndOfInput};
    if (input == Input::Nothing && pending) {
      decoder_.Timeout();
      CollectKeys();
    }
  }
}

Key TerminalFrontEnd::WaitKeyFor(KeyWait wait) {
  return type_through_.Give(wait, [this] { return WaitKey(); });
}

bool TerminalFrontEnd::PollKey(Key& key) {
  if (!taken_over_) return false;
  while (ReadInput(0) == Input::Data) {
  }
  if (type_through_.Holding()) return false;
  // Keys wait for a screen that can be seen, as in WaitKey.
  if (keys_.empty() || (screen_ != nullptr && TooSmall(*screen_))) return false;
  key = keys_.front();
  keys_.erase(keys_.begin());
  return true;
}

uint8_t TerminalFrontEnd::ShiftFlags() {
  if (options_.shift_held) return 3;
#ifdef TIOCLINUX
  if (linux_console_) {
    char state = 6;  // TIOCL_GETSHIFTSTATE
    if (ioctl(options_.input_fd, TIOCLINUX, &state) != 0) return 0;
    // The keymap's Shift (bit 0), or its left (4) and right (5) Shift.
    const auto bits = static_cast<uint8_t>(state);
    uint8_t flags = 0;
    if (bits & 0x20) flags |= 1;
    if (bits & 0x10) flags |= 2;
    if ((bits & 1) && flags == 0) flags = 2;
    return flags;
  }
#endif
  if (!taken_over_) return 0;
  // The kitty keyboard protocol reports Shift among the keys: read what has come so far.
  while (ReadInput(0) == Input::Data) {
  }
  return decoder_.KittyActive() ? decoder_.ShiftFlags() : 0;
}

void TerminalFrontEnd::Tone(int hz, int duration_ms) {
  // The error beep is the terminal's bell; a terminal has no other sounds.
  if (hz == 200 && taken_over_) WriteAll("\a");
  Delay(duration_ms);
}

void TerminalFrontEnd::Delay(int duration_ms) {
  if (duration_ms <= 0) return;
  timespec left{duration_ms / 1000, static_cast<long>(duration_ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace vellumor
