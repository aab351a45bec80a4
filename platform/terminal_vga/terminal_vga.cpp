#include "platform/terminal_vga/terminal_vga.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "platform/pc.h"
#include "platform/vga_palette.h"

namespace vellumor {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kNothingDrawn = 0xFFFFFFFF;
// How long a lone Esc waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 30;

constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[48;2;0;0;0m\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

// Ctrl-C comes as a byte in raw mode; SIGINT is one that another program sends.
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// A signal handler can reach no object: what it needs to put the terminal back lives here, set
// before the terminal is changed and cleared after it is put back.
struct SignalRestore {
  volatile sig_atomic_t active = 0;
  int input_fd = 0;
  int output_fd = 1;
  termios saved{};
  bool saved_valid = false;
  struct sigaction previous[std::size(kFatalSignals)] = {};
};
SignalRestore g_restore;

// A way out that the program did not choose: restore, then let the signal do what it does.
void RestoreAndReraise(int signal_number) {
  if (g_restore.active) {
    g_restore.active = 0;
    [[maybe_unused]] const ssize_t n =
        ::write(g_restore.output_fd, kLeaveSequence, sizeof kLeaveSequence - 1);
    if (g_restore.saved_valid) tcsetattr(g_restore.input_fd, TCSANOW, &g_restore.saved);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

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
    : input_fd_(input_fd), output_fd_(output_fd) {}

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
  saved_valid_ = tcgetattr(input_fd_, &saved_) == 0;
  g_restore.input_fd = input_fd_;
  g_restore.output_fd = output_fd_;
  g_restore.saved = saved_;
  g_restore.saved_valid = saved_valid_;
  g_restore.active = 1;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = RestoreAndReraise;
    sigemptyset(&action.sa_mask);
    sigaction(kFatalSignals[i], &action, &g_restore.previous[i]);
  }
  if (saved_valid_) {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input_fd_, TCSANOW, &raw);
  }
  // Alternate screen, no cursor, black.
  WriteAll(kEnterSequence);
  in_graphics_ = true;
  columns_ = rows_ = 0;
  drawn_.clear();
}

void TerminalVgaFrontEnd::LeaveGraphics() {
  if (!in_graphics_) return;
  in_graphics_ = false;
  WriteAll(kLeaveSequence);
  if (saved_valid_) {
    // Keys typed during the screen belong to it; none reaches the next program.
    tcflush(input_fd_, TCIFLUSH);
    tcsetattr(input_fd_, TCSANOW, &saved_);
  }
  g_restore.active = 0;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &g_restore.previous[i], nullptr);
  }
  pending_input_.clear();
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
  winsize size{};
  int columns = 80, rows = 24;
  if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
  std::string out;
  if (columns != columns_ || rows != rows_) {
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
  for (;;) {
    const ssize_t n = ::read(input_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) input_open_ = false;
    if (n <= 0) break;
    pending_input_.append(buffer, static_cast<size_t>(n));
    if (n < static_cast<ssize_t>(sizeof buffer)) break;
  }
  while (!pending_input_.empty()) {
    const auto byte = static_cast<uint8_t>(pending_input_[0]);
    if (byte == 3) {
      // Ctrl-C: the break that ends the program; the terminal is restored on the way out.
      pending_input_.clear();
      throw ProgramEnd{130};
    }
    if (byte != 27) {
      port60_.PushKeystroke(ScanCodeOfCharacter(byte));
      pending_input_.erase(0, 1);
      continue;
    }
    if (pending_input_.size() == 1) {
      pollfd wait{input_fd_, POLLIN, 0};
      if (input_open_ && poll(&wait, 1, kEscapeWaitMs) > 0) return TakeInput();
      port60_.PushKeystroke(kScanEsc);
      pending_input_.clear();
      return;
    }
    const char second = pending_input_[1];
    if (second != '[' && second != 'O') {
      port60_.PushKeystroke(kScanEsc);
      pending_input_.erase(0, 1);
      continue;
    }
    // An escape sequence of a cursor or function key: up to its final byte.
    size_t end = 2;
    while (end < pending_input_.size() &&
           !(pending_input_[end] >= 0x40 && pending_input_[end] <= 0x7E)) {
      ++end;
    }
    if (end >= pending_input_.size()) {
      pollfd wait{input_fd_, POLLIN, 0};
      if (input_open_ && poll(&wait, 1, kEscapeWaitMs) > 0) return TakeInput();
      pending_input_.clear();
      return;
    }
    static constexpr struct {
      char final;
      uint8_t scan_code;
    } kFinals[] = {{'A', 0x48}, {'B', 0x50}, {'C', 0x4D}, {'D', 0x4B}, {'H', 0x47},
                   {'F', 0x4F}, {'P', 0x3B}, {'Q', 0x3C}, {'R', 0x3D}, {'S', 0x3E}};
    uint8_t scan_code = 0x39;
    for (const auto& f : kFinals) {
      if (pending_input_[end] == f.final) scan_code = f.scan_code;
    }
    port60_.PushKeystroke(scan_code);
    pending_input_.erase(0, end + 1);
  }
}

void TerminalVgaFrontEnd::Delay(int duration_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(duration_ms);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd wait{input_fd_, POLLIN, 0};
    const int ready = poll(&wait, input_open_ ? 1 : 0, static_cast<int>(left));
    if (ready > 0) TakeInput();
  }
}

}  // namespace vellumor
