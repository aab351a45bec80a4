#include "platform/terminal_vga/terminal_vga.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>

#include "platform/host_services/write_all.h"
#include "platform/pc/dos_keys.h"
#include "platform/pc/font8x8.h"
#include "platform/pc/program_end.h"
#include "platform/pc/text_screen.h"
#include "platform/raw_terminal/cursor_moves.h"

namespace vellumor {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// Mode 13h's text grid, in cells of 8 x 8 pixels.
constexpr int kTextColumns = 40;
constexpr int kTextRows = 25;
constexpr int kGlyphSize = 8;
constexpr uint32_t kNothingDrawn = 0xFFFFFFFF;
constexpr int kTabWidth = 8;
// A cell whose look is not known (the screen has just been cleared, perhaps not to black).
constexpr CellLook kNotKnown{0, kNothingDrawn, kNothingDrawn};
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

struct Layout {
  int left = 0;  // first cell column, 0-based
  int top = 0;
  int width = 1;   // cells
  int height = 1;  // cells; two pixel rows each
};

// The picture fills 4:3 of the screen; a cell is about twice as high as wide, so a half cell
// is square and width : 2 x height = 4 : 3.
Layout Fit(int columns, int rows) {
  Layout layout;
  layout.width = std::max(1, std::min(columns, rows * 8 / 3));
  layout.height = std::max(1, std::min(rows, (layout.width * 3 + 4) / 8));
  layout.left = (columns - layout.width) / 2;
  layout.top = (rows - layout.height) / 2;
  return layout;
}

}  // namespace

TerminalVgaFrontEnd::TerminalVgaFrontEnd(int input_fd, int output_fd, PointColours point_colours)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      point_colours_(point_colours),
      raw_(input_fd, output_fd) {}

TerminalVgaFrontEnd::~TerminalVgaFrontEnd() {
  LeaveGraphics();
}

void TerminalVgaFrontEnd::WriteAll(std::string_view bytes) {
  vellumor::WriteAll(output_fd_, bytes);
}

void TerminalVgaFrontEnd::EnterGraphics() {
  if (in_graphics_) return;
  // Alternate screen, no cursor, black. Without terminal settings (output to a terminal, input
  // from elsewhere) the picture is drawn all the same.
  if (!raw_.Enter(kEnterSequence, kLeaveSequence)) WriteAll(kEnterSequence);
  in_graphics_ = true;
  columns_ = rows_ = 0;
  drawn_.clear();
  drawn_at_.reset();
  waiting_.clear();
}

void TerminalVgaFrontEnd::LeaveGraphics() {
  if (!in_graphics_) return;
  in_graphics_ = false;
  waiting_.clear();
  // Keys typed during the screen belong to it; none reaches the next program.
  if (raw_.Active()) {
    raw_.Leave(true);
  } else {
    WriteAll(kLeaveSequence);
  }
  decoder_ = KeyDecoder();
}

void TerminalVgaFrontEnd::VideoModeChanged(int mode, const TextScreen&) {
  if (mode == 0x13) {
    EnterGraphics();
  } else {
    // The screen's last picture is shown before it goes, as every other.
    DrawWaiting();
    LeaveGraphics();
  }
}

void TerminalVgaFrontEnd::ShowOutput(std::string_view, const TextScreen& screen) {
  text_.clear();
  if (screen.Columns() != kTextColumns || screen.Rows() != kTextRows) return;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) text_.push_back(screen.Cell(column, row));
  }
}

// Each text row on a terminal row of its own, its letters side by side from where the row's
// first one stands: a terminal cell is narrower than a glyph, so the rows keep their place and
// their indents (scaled) and are read as text. The glyphs' pixels are left out of the picture
// around them; a letter takes the colour its glyph has now (the fade dims it with the rest).
bool TerminalVgaFrontEnd::PlaceText(const uint8_t* frame_buffer, int left, int top, int width,
                                    int height) {
  if (text_.empty() || width < kTextColumns || height < kTextRows) return false;
  text_looks_.assign(drawn_.size(), kNotKnown);
  picture_.assign(frame_buffer, frame_buffer + kWidth * kHeight);
  for (int row = 0; row < kTextRows; ++row) {
    const uint8_t* letters = &text_[static_cast<size_t>(row) * kTextColumns];
    const int first = static_cast<int>(
        std::find_if(letters, letters + kTextColumns, [](uint8_t c) { return c != ' '; }) -
        letters);
    const int cell_row = top + (row * kGlyphSize + kGlyphSize / 2) * height / kHeight;
    const int first_cell = left + (first * width + kTextColumns / 2) / kTextColumns;
    for (int column = first; column < kTextColumns; ++column) {
      const uint8_t code = letters[column];
      if (code <= ' ' || code > '~') continue;  // blanks, and glyphs a terminal lacks as such
      const uint8_t* bits = Glyph8x8(code);
      uint8_t colour = 0;
      for (int y = 0; y < kGlyphSize; ++y) {
        for (int x = 0; x < kGlyphSize; ++x) {
          if (((bits[y] >> (7 - x)) & 1) == 0) continue;
          uint8_t& pixel = picture_[(row * kGlyphSize + y) * kWidth + column * kGlyphSize + x];
          if (colour == 0) colour = pixel;
          pixel = 0;
        }
      }
      text_looks_[static_cast<size_t>(cell_row) * columns_ + first_cell + column - first] =
          LookOfText(static_cast<char>(code), colour);
    }
  }
  return true;
}

void TerminalVgaFrontEnd::DrawWaiting() {
  if (waiting_.empty() || !in_graphics_) return;
  std::vector<uint8_t> frame;
  frame.swap(waiting_);
  DrawFrame(frame.data(), Clock::now());
  waiting_.swap(frame);
  waiting_.clear();  // kept for its capacity
}

void TerminalVgaFrontEnd::ShowFrame(const uint8_t* frame_buffer) {
  if (!in_graphics_) return;
  // A terminal shows some 30 pictures a second: a frame that comes sooner after the last one
  // drawn waits for its turn, in Delay, and is drawn then unless a newer one replaced it.
  const auto now = Clock::now();
  if (drawn_at_ && now < *drawn_at_ + kFrameInterval) {
    waiting_.assign(frame_buffer, frame_buffer + kWidth * kHeight);
    return;
  }
  waiting_.clear();
  DrawFrame(frame_buffer, now);
}

void TerminalVgaFrontEnd::DrawFrame(const uint8_t* frame_buffer, Clock::time_point now) {
  drawn_at_ = now;
  int columns = 80, rows = 24;
  raw_.Size(columns, rows);
  std::string out;
  // After a suspension the terminal shows the shell's screen: everything is drawn anew.
  if (columns != columns_ || rows != rows_ || raw_.TakeWake()) {
    columns_ = columns;
    rows_ = rows;
    drawn_.assign(static_cast<size_t>(columns) * rows, kNotKnown);
    out += "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
    foreground_ = kNothingDrawn;
    background_ = kBlack;
    cursor_row_ = cursor_column_ = -1;
  }
  const Layout layout = Fit(columns, rows);
  auto drawn_cell = [&](int row, int column) -> CellLook& {
    return drawn_[static_cast<size_t>(row) * columns + column];
  };
  // On the way to the next change, cells that the colours set now draw as they are (blanks on
  // black, points in the current colour) are written again when that is shorter than a move.
  const RewriteCells rewrite = [&](int row, int from, int to, std::string& written) {
    for (int column = from; column < to; ++column) {
      const CellLook& cell = drawn_cell(row, column);
      if (cell == kNotKnown || !AppendUnchanged(written, cell, foreground_, background_)) {
        return false;
      }
    }
    return true;
  };
  const bool text = PlaceText(frame_buffer, layout.left, layout.top, layout.width, layout.height);
  const uint8_t* picture = text ? picture_.data() : frame_buffer;
  for (int cy = 0; cy < layout.height; ++cy) {
    for (int cx = 0; cx < layout.width; ++cx) {
      const int row = layout.top + cy, column = layout.left + cx;
      const CellLook* letter =
          text ? &text_looks_[static_cast<size_t>(row) * columns + column] : nullptr;
      const CellLook want =
          letter != nullptr && *letter != kNotKnown
              ? *letter
              : LookOfCell(picture, cx, cy, layout.width, layout.height, point_colours_);
      CellLook& cell = drawn_cell(row, column);
      if (cell == want) continue;
      AppendShortestMove(out, cursor_row_, cursor_column_, row, column, rewrite,
                         TabStops{kTabWidth, columns});
      AppendCell(out, want);
      cell = want;
      cursor_row_ = row;
      cursor_column_ = column + 1;
      // In the last column the terminal waits to wrap: only a fresh position is certain.
      if (cursor_column_ >= columns) cursor_row_ = cursor_column_ = -1;
    }
  }
  if (!out.empty()) WriteAll(out);
}

// One cell with as few colour changes as it takes: the colours that the terminal has set
// already are used where they fit, a blank or a full block where both halves have one colour.
// Black is kept as the background where it is one of the two, so that the cells it leaves
// behind are blanks.
void TerminalVgaFrontEnd::AppendCell(std::string& out, const CellLook& look) {
  if (AppendUnchanged(out, look, foreground_, background_)) return;
  if (look.glyph != 0) {
    AppendColours(out, look.top, kBlack);
    out += look.glyph;
    return;
  }
  const uint32_t top = look.top, bottom = look.bottom;
  if (top == bottom) {
    if (top == kBlack) {
      AppendColours(out, foreground_, kBlack);
      out += ' ';
    } else {
      AppendColours(out, top, background_);
      out += kFullBlock;
    }
    return;
  }
  // The upper half in the foreground, or the lower: whichever needs fewer colours set; on a
  // tie, the one that leaves black (or what is there) as the background.
  auto changes = [&](uint32_t foreground, uint32_t background) {
    return (foreground != foreground_) + (background != background_);
  };
  const int upper = changes(top, bottom);
  const int lower = changes(bottom, top);
  const bool use_upper = upper != lower ? upper < lower : top != kBlack;
  if (use_upper) {
    AppendColours(out, top, bottom);
    out += kUpperHalf;
  } else {
    AppendColours(out, bottom, top);
    out += kLowerHalf;
  }
}

void TerminalVgaFrontEnd::AppendColours(std::string& out, uint32_t foreground,
                                        uint32_t background) {
  const bool new_foreground = foreground != foreground_;
  const bool new_background = background != background_;
  if (!new_foreground && !new_background) return;
  out += "\x1b[";
  if (new_foreground) AppendColour(out, true, foreground);
  if (new_foreground && new_background) out += ';';
  if (new_background) AppendColour(out, false, background);
  out += 'm';
  foreground_ = foreground;
  background_ = background;
}

void TerminalVgaFrontEnd::TakeInput() {
  char buffer[256];
  const ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
  if (n < 0) return;  // interrupted, or nothing after all
  if (n == 0) {
    input_open_ = false;
    return;
  }
  decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  TakeKeys();
}

void TerminalVgaFrontEnd::TakeKeys() {
  InputEvent event;
  while (decoder_.Next(event)) {
    if (event.kind != InputEvent::Kind::Key) continue;
    const Key& key = event.key;
    if (key.character == dos_keys::kCharBreak) {
      // Ctrl-C: the break that ends the program; the terminal is restored on the way out.
      throw ProgramEnd{130};
    }
    port60_.PushKeystroke(key.character != 0 ? ScanCodeOfCharacter(key.character) : key.scan_code);
  }
}

void TerminalVgaFrontEnd::Delay(int duration_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(duration_ms);
  for (;;) {
    auto now = Clock::now();
    if (!waiting_.empty() && now >= *drawn_at_ + kFrameInterval) {
      DrawWaiting();
      now = Clock::now();
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (left <= 0) break;
    if (!waiting_.empty()) {
      // Up to the waiting frame's turn, rounded up so as not to wake just before it.
      const auto turn = *drawn_at_ + kFrameInterval - now;
      left = std::min(left, std::chrono::ceil<std::chrono::milliseconds>(turn).count());
    }
    // A lone Esc waits for the rest of its sequence as long as in the game's terminal.
    const bool pending = decoder_.Pending();
    const int timeout_ms =
        pending ? std::min<int>(static_cast<int>(left), kLoneEscapeWaitMs) : static_cast<int>(left);
    pollfd wait{input_fd_, POLLIN, 0};
    const int ready = poll(&wait, input_open_ ? 1 : 0, timeout_ms);
    if (ready > 0) {
      TakeInput();
    } else if (ready == 0 && pending) {
      decoder_.Timeout();
      TakeKeys();
    }
  }
}

}  // namespace vellumor
