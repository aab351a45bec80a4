#include "platform/terminal_vga/terminal_vga.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>

#include "platform/program_end.h"
#include "platform/vga_palette.h"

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

// The average colour of the frame buffer's pixels under one sub-pixel of an output grid of
// `out_width` x `out_height`.
uint32_t Sample(const uint8_t* frame, int x, int y, int out_width, int out_height) {
  const auto& palette = VgaPalette();
  const int x0 = x * kWidth / out_width;
  const int x1 = std::max(x0 + 1, (x + 1) * kWidth / out_width);
  const int y0 = y * kHeight / out_height;
  const int y1 = std::max(y0 + 1, (y + 1) * kHeight / out_height);
  int r = 0, g = 0, b = 0, n = 0;
  for (int sy = y0; sy < y1 && sy < kHeight; ++sy) {
    for (int sx = x0; sx < x1 && sx < kWidth; ++sx) {
      const Rgb& c = palette[frame[sy * kWidth + sx]];
      r += c.r;
      g += c.g;
      b += c.b;
      ++n;
    }
  }
  if (n == 0) return 0;
  return Pack(r / n, g / n, b / n);
}

void AppendColour(std::string& out, const char* kind, uint32_t rgb) {
  char code[32];
  std::snprintf(code, sizeof code, "\x1b[%s;2;%u;%u;%um", kind, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF,
                rgb & 0xFF);
  out += code;
}

}  // namespace

TerminalVgaFrontEnd::TerminalVgaFrontEnd(int input_fd, int output_fd)
    : input_fd_(input_fd), output_fd_(output_fd), raw_(input_fd, output_fd) {}

TerminalVgaFrontEnd::~TerminalVgaFrontEnd() {
  LeaveGraphics();
}

void TerminalVgaFrontEnd::WriteAll(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(output_fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void TerminalVgaFrontEnd::EnterGraphics() {
  if (in_graphics_) return;
  // Alternate screen, no cursor, black. Without terminal settings (output to a terminal, input
  // from elsewhere) the picture is drawn all the same.
  if (!raw_.Enter(kEnterSequence, kLeaveSequence)) WriteAll(kEnterSequence);
  in_graphics_ = true;
  columns_ = rows_ = 0;
  drawn_.clear();
}

void TerminalVgaFrontEnd::LeaveGraphics() {
  if (!in_graphics_) return;
  in_graphics_ = false;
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
    LeaveGraphics();
  }
}

void TerminalVgaFrontEnd::ShowFrame(const uint8_t* frame_buffer) {
  if (!in_graphics_) return;
  int columns = 80, rows = 24;
  raw_.Size(columns, rows);
  std::string out;
  // After a suspension the terminal shows the shell's screen: everything is drawn anew.
  if (columns != columns_ || rows != rows_ || raw_.TakeWake()) {
    columns_ = columns;
    rows_ = rows;
    drawn_.assign(static_cast<size_t>(columns) * rows * 2, kNothingDrawn);
    out += "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
  }
  const Layout layout = Fit(columns, rows);
  uint32_t foreground = kNothingDrawn, background = kNothingDrawn;
  int cursor_row = -1, cursor_column = -1;
  for (int cy = 0; cy < layout.height; ++cy) {
    for (int cx = 0; cx < layout.width; ++cx) {
      const uint32_t top = Sample(frame_buffer, cx, cy * 2, layout.width, layout.height * 2);
      const uint32_t bottom = Sample(frame_buffer, cx, cy * 2 + 1, layout.width, layout.height * 2);
      const int row = layout.top + cy, column = layout.left + cx;
      uint32_t* cell = &drawn_[(static_cast<size_t>(row) * columns + column) * 2];
      if (cell[0] == top && cell[1] == bottom) continue;
      cell[0] = top;
      cell[1] = bottom;
      if (row != cursor_row || column != cursor_column) {
        char move[32];
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
        out += move;
      }
      if (bottom != background) AppendColour(out, "48", background = bottom);
      if (top == bottom) {
        out += ' ';
      } else {
        if (top != foreground) AppendColour(out, "38", foreground = top);
        out += "\xe2\x96\x80";  // upper half block
      }
      cursor_row = row;
      cursor_column = column + 1;
    }
  }
  if (!out.empty()) WriteAll(out);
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
    if (key.character == 3) {
      // Ctrl-C: the break that ends the program; the terminal is restored on the way out.
      throw ProgramEnd{130};
    }
    port60_.PushKeystroke(key.character != 0 ? ScanCodeOfCharacter(key.character) : key.scan_code);
  }
}

void TerminalVgaFrontEnd::Delay(int duration_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(duration_ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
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
