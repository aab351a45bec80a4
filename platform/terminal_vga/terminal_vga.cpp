#include "platform/terminal_vga/terminal_vga.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>

#include "platform/dos_keys.h"
#include "platform/program_end.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/vga_palette.h"
#include "platform/write_all.h"

namespace vellumor {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kNothingDrawn = 0xFFFFFFFF;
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

uint32_t Pack(int r, int g, int b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

bool IsBlack(const uint8_t* frame, int x, int y) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return true;
  const Rgb& c = VgaPalette()[frame[y * kWidth + x]];
  return c.r == 0 && c.g == 0 && c.b == 0;
}

// A lit pixel with nothing lit around it: a star, say, that would be lost among the black.
bool IsLonePoint(const uint8_t* frame, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx != 0 || dy != 0) && !IsBlack(frame, x + dx, y + dy)) return false;
    }
  }
  return true;
}

// The colour of one sub-pixel of an output grid of `out_width` x `out_height`: the average of
// the frame buffer's pixels under it, which keeps the shape of what is drawn at any size; but a
// lone point there (a star) shows in its own colour rather than fade into the black around it.
uint32_t Sample(const uint8_t* frame, int x, int y, int out_width, int out_height) {
  const auto& palette = VgaPalette();
  const int x0 = x * kWidth / out_width;
  const int x1 = std::min(kWidth, std::max(x0 + 1, (x + 1) * kWidth / out_width));
  const int y0 = y * kHeight / out_height;
  const int y1 = std::min(kHeight, std::max(y0 + 1, (y + 1) * kHeight / out_height));
  int r = 0, g = 0, b = 0, n = 0;
  for (int sy = y0; sy < y1; ++sy) {
    for (int sx = x0; sx < x1; ++sx) {
      const Rgb& c = palette[frame[sy * kWidth + sx]];
      if (!IsBlack(frame, sx, sy) && IsLonePoint(frame, sx, sy)) return Pack(c.r, c.g, c.b);
      r += c.r;
      g += c.g;
      b += c.b;
      ++n;
    }
  }
  if (n == 0) return 0;
  return Pack(r / n, g / n, b / n);
}

// The index of `rgb` among the 240 colours that terminals with 256 colours share (the 6 x 6 x 6
// cube from 16, the greys from 232); -1 when it is not one of them.
int StandardIndex(uint32_t rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int value) {
    for (int i = 0; i < 6; ++i) {
      if (kLevels[i] == value) return i;
    }
    return -1;
  };
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  const int lr = level(r), lg = level(g), lb = level(b);
  if (lr >= 0 && lg >= 0 && lb >= 0) return 16 + 36 * lr + 6 * lg + lb;
  if (r == g && g == b && r >= 8 && r <= 238 && (r - 8) % 10 == 0) return 232 + (r - 8) / 10;
  return -1;
}

// One colour of a select graphic rendition, without its introducer and final byte: by its
// index where the 256-colour form names it exactly (shorter), else in 24 bits.
void AppendColour(std::string& out, const char* kind, uint32_t rgb) {
  char code[32];
  const int index = StandardIndex(rgb);
  if (index >= 0) {
    std::snprintf(code, sizeof code, "%s;5;%d", kind, index);
  } else {
    std::snprintf(code, sizeof code, "%s;2;%u;%u;%u", kind, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF,
                  rgb & 0xFF);
  }
  out += code;
}

}  // namespace

TerminalVgaFrontEnd::TerminalVgaFrontEnd(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd), raw_(input_fd, output_fd) {}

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
    drawn_.assign(static_cast<size_t>(columns) * rows * 2, kNothingDrawn);
    out += "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
    foreground_ = kNothingDrawn;
    background_ = 0;
    cursor_row_ = cursor_column_ = -1;
  }
  const Layout layout = Fit(columns, rows);
  std::vector<uint32_t> frame(static_cast<size_t>(layout.width) * layout.height * 2);
  for (int cy = 0; cy < layout.height; ++cy) {
    for (int cx = 0; cx < layout.width; ++cx) {
      uint32_t* cell = &frame[(static_cast<size_t>(cy) * layout.width + cx) * 2];
      cell[0] = Sample(frame_buffer, cx, cy * 2, layout.width, layout.height * 2);
      cell[1] = Sample(frame_buffer, cx, cy * 2 + 1, layout.width, layout.height * 2);
    }
  }
  auto drawn_cell = [&](int cy, int cx) {
    return &drawn_[(static_cast<size_t>(layout.top + cy) * columns + layout.left + cx) * 2];
  };
  auto frame_cell = [&](int cy, int cx) {
    return &frame[(static_cast<size_t>(cy) * layout.width + cx) * 2];
  };
  // On the way to the next change, cells drawn already in the background colour are written
  // again as blanks when that is shorter than a move.
  const RewriteCells rewrite = [&](int row, int from, int to, std::string& written) {
    for (int column = from; column < to; ++column) {
      const uint32_t* cell = drawn_cell(row - layout.top, column - layout.left);
      if (column < layout.left || cell[0] != background_ || cell[1] != background_) return false;
      written += ' ';
    }
    return true;
  };
  for (int cy = 0; cy < layout.height; ++cy) {
    for (int cx = 0; cx < layout.width; ++cx) {
      const uint32_t* want = frame_cell(cy, cx);
      uint32_t* cell = drawn_cell(cy, cx);
      if (cell[0] == want[0] && cell[1] == want[1]) continue;
      const int row = layout.top + cy, column = layout.left + cx;
      AppendShortestMove(out, cursor_row_, cursor_column_, row, column, rewrite);
      AppendCell(out, want[0], want[1]);
      cell[0] = want[0];
      cell[1] = want[1];
      cursor_row_ = row;
      cursor_column_ = column + 1;
      // In the last column the terminal waits to wrap: only a fresh position is certain.
      if (cursor_column_ >= columns) cursor_row_ = cursor_column_ = -1;
    }
  }
  if (!out.empty()) WriteAll(out);
}

// One cell of two pixels (`top` over `bottom`), with as few colour changes as it takes: the
// colours that the terminal has set already are used where they fit, a blank or a full block
// where both pixels have one colour. Black is kept as the background where it is one of the
// two, so that the cells it leaves behind are blanks.
void TerminalVgaFrontEnd::AppendCell(std::string& out, uint32_t top, uint32_t bottom) {
  constexpr const char* kUpperHalf = "\xe2\x96\x80";
  constexpr const char* kLowerHalf = "\xe2\x96\x84";
  constexpr const char* kFullBlock = "\xe2\x96\x88";
  constexpr uint32_t kBlack = 0;
  if (top == bottom) {
    if (top == background_) {
      out += ' ';
    } else if (top == foreground_) {
      out += kFullBlock;
    } else if (top == kBlack) {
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
  if (new_foreground) AppendColour(out, "38", foreground);
  if (new_foreground && new_background) out += ';';
  if (new_background) AppendColour(out, "48", background);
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
